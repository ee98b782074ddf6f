#include "panel/skin_bitmap.h"

#include <cstddef>
#include <cstdint>
#include <map>

#include "panel/png_decode.h"
#include "ui/window.h"

namespace skin {
namespace {

bool ReadPicture(HMODULE module, UINT pictureId, DibPixels& picture) {
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(pictureId), L"PNG");
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  return data && DecodePng(data, SizeofResource(module, resource), picture);
}

// A 32-bit section, the pixel format of today's displays: it needs no screen
// context to be made (each one a request to the window system under Wine),
// and copies to the screen without a conversion. The fourth byte stays 0;
// nothing draws these bitmaps with their alpha.
HBITMAP MakeBitmap(const DibPixels& picture) {
  if (picture.bits.empty()) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = picture.height;  // bottom-up, as the rows of picture
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  const std::size_t stride = DibStride(picture.width);
  auto* pixel = static_cast<std::uint8_t*>(bits);
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.bits.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < picture.width; ++x, pixel += 4) {
      pixel[0] = row[3 * x];
      pixel[1] = row[3 * x + 1];
      pixel[2] = row[3 * x + 2];
      pixel[3] = 0;
    }
  }
  return bitmap;
}

// The bitmaps by picture number; one that could not be made stays null, so
// that it is not decoded again on every paint. Lives as long as tw: the
// bitmaps go with the process.
std::map<UINT, HBITMAP>& Kept() {
  static auto* kept = new std::map<UINT, HBITMAP>();
  return *kept;
}

}  // namespace

HBITMAP Picture(UINT pictureId) {
  std::map<UINT, HBITMAP>& kept = Kept();
  auto found = kept.find(pictureId);
  if (found != kept.end()) return found->second;
  // The decoded pixels are needed only until the bitmap holds them.
  DibPixels picture;
  HBITMAP bitmap = ReadPicture(ui::Instance(), pictureId, picture) ? MakeBitmap(picture) : nullptr;
  kept.emplace(pictureId, bitmap);
  return bitmap;
}

void ForgetPictures() {
  std::map<UINT, HBITMAP>& kept = Kept();
  for (const auto& entry : kept)
    if (entry.second) DeleteObject(entry.second);
  kept.clear();
}

HBITMAP DecodePicture(HMODULE module, UINT pictureId) {
  DibPixels picture;
  return ReadPicture(module, pictureId, picture) ? MakeBitmap(picture) : nullptr;
}

}  // namespace skin
