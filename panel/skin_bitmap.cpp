#include "panel/skin_bitmap.h"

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

HBITMAP MakeBitmap(const DibPixels& picture) {
  if (picture.bits.empty()) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = picture.height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  HBITMAP bitmap = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, picture.bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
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
