// The skin's PNG decoder: every picture tw stores, drawn by tools/skin_art.py
// at build time, decodes to exactly the pixels of the same picture written as a
// 24-bit BMP (what tw stored before), and data that is not a whole PNG is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "panel/png_decode.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);  // the host is little-endian like the file
  return value;
}

TEST(SkinPng, EveryPictureDecodesToItsBitmapPixels) {
  int compared = 0;
  std::uintmax_t pngBytes = 0, bmpBytes = 0;
  for (const auto& entry : fs::directory_iterator(TW_TEST_ART_DIR)) {
    if (entry.path().extension() != ".bmp") continue;
    fs::path png = entry.path();
    png.replace_extension(".png");
    SCOPED_TRACE(png.filename().string());
    const std::vector<std::uint8_t> bmp = ReadFile(entry.path());
    const std::vector<std::uint8_t> compressed = ReadFile(png);
    ASSERT_GT(bmp.size(), 54u);
    ASSERT_FALSE(compressed.empty()) << "no PNG beside the bitmap";
    // BITMAPFILEHEADER: pixels at bfOffBits; BITMAPINFOHEADER: width, height (bottom-up), 24 bits.
    const std::uint32_t pixels = Le32(bmp, 10);
    const auto width = static_cast<std::int32_t>(Le32(bmp, 18)), height = static_cast<std::int32_t>(Le32(bmp, 22));
    ASSERT_EQ(bmp[28], 24);

    skin::DibPixels decoded;
    ASSERT_TRUE(skin::DecodePng(compressed.data(), compressed.size(), decoded));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    ASSERT_EQ(decoded.bits.size(), skin::DibStride(width) * height);
    ASSERT_EQ(bmp.size() - pixels, decoded.bits.size());
    EXPECT_TRUE(std::equal(decoded.bits.begin(), decoded.bits.end(), bmp.begin() + pixels)) << "pixels differ";
    pngBytes += compressed.size();
    bmpBytes += bmp.size();
    ++compared;
  }
  // tw's resource script names 60 pictures, from 1 x 1 pieces to the 750 x 80 banner.
  EXPECT_EQ(compared, 60);
  EXPECT_LT(pngBytes * 4, bmpBytes) << "stored as PNG the skin is a fraction of its bitmaps";
}

TEST(SkinPng, DataThatIsNotAWholePngIsRefused) {
  // The smallest picture of the skin, whole, then spoilt in the ways that matter.
  const std::vector<std::uint8_t> whole = ReadFile(fs::path(TW_TEST_ART_DIR) / "skin_266.png");
  ASSERT_GT(whole.size(), 33u);
  skin::DibPixels decoded;
  ASSERT_TRUE(skin::DecodePng(whole.data(), whole.size(), decoded));
  EXPECT_EQ(decoded.width, 2);
  EXPECT_EQ(decoded.height, 1);
  EXPECT_EQ(decoded.bits.size(), 8u) << "a row of two pixels is padded to eight bytes";

  std::vector<std::uint8_t> noImageData(whole.begin(), whole.begin() + 33);  // signature and header only
  const std::vector<std::uint8_t> banner = ReadFile(fs::path(TW_TEST_ART_DIR) / "skin_264.png");
  ASSERT_GT(banner.size(), 1000u);
  std::vector<std::uint8_t> truncated(banner.begin(), banner.begin() + banner.size() / 2);  // inside the image data
  std::vector<std::uint8_t> zeroWidth = whole;
  zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
  std::vector<std::uint8_t> huge = whole;
  huge[16] = 0x7F;  // 2 billion pixels wide
  std::vector<std::uint8_t> bitmap = ReadFile(fs::path(TW_TEST_ART_DIR) / "skin_266.bmp");
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& data;
  };
  const std::vector<std::uint8_t> empty;
  for (const Case& c : {Case{"empty", empty}, Case{"no image data", noImageData}, Case{"truncated", truncated},
                        Case{"zero width", zeroWidth}, Case{"too wide", huge}, Case{"a bitmap", bitmap}}) {
    SCOPED_TRACE(c.name);
    skin::DibPixels out;
    out.width = 5;
    out.bits.assign(3, 1);
    EXPECT_FALSE(skin::DecodePng(c.data.data(), c.data.size(), out));
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    EXPECT_TRUE(out.bits.empty());
  }
  EXPECT_FALSE(skin::DecodePng(nullptr, 10, decoded));
}

}  // namespace
