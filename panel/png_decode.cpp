#include "panel/png_decode.h"

#include <climits>
#include <cstring>

// stb_image, from the distribution's package: only its PNG reader, reading from
// memory, with no floating-point formats and no error texts.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_NO_THREAD_LOCALS  // the skin is decoded on the window thread only
#define STBI_MAX_DIMENSIONS 8192  // the skin's largest picture is 750 wide
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace skin {

bool DecodePng(const void* data, std::size_t size, DibPixels& out) {
  out = DibPixels{};
  if (!data || size == 0 || size > INT_MAX) return false;
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgb = stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &width, &height,
                                       &channels, 3);
  if (!rgb) return false;
  // Each side is at most 8192 pixels, so the padded rows stay far below the
  // limits of a size_t and of a bitmap.
  const std::size_t stride = DibStride(width);
  out.bits.assign(stride * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const stbi_uc* source = rgb + static_cast<std::size_t>(y) * width * 3;
    std::uint8_t* row = out.bits.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      row[3 * x] = source[3 * x + 2];
      row[3 * x + 1] = source[3 * x + 1];
      row[3 * x + 2] = source[3 * x];
    }
  }
  stbi_image_free(rgb);
  out.width = width;
  out.height = height;
  return true;
}

}  // namespace skin
