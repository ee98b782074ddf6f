// The skin's pictures are stored in tw as PNG resources (a tenth of their size
// as bitmaps) and decoded at run time into the pixels a 24-bit bitmap holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skin {

// A picture as the bits of a 24-bit device-independent bitmap: rows bottom-up,
// blue, green, red per pixel, each row padded to a multiple of four bytes.
struct DibPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;
};

// Bytes of one row of a 24-bit bitmap width pixels wide.
constexpr std::size_t DibStride(int width) { return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3}; }

// Decodes a PNG (any colour type and depth the format allows; alpha is
// dropped) into out. False, with out left empty, for data that is not a whole,
// valid PNG or a picture too large for a bitmap.
bool DecodePng(const void* data, std::size_t size, DibPixels& out);

}  // namespace skin
