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

}  // namespace

HBITMAP LoadPicture(UINT pictureId) {
  // The decoded pictures by number. One that failed stays empty, so that it is
  // not decoded again on every paint. Used from the window thread only; never
  // freed, as it lives as long as tw.
  static auto* decoded = new std::map<UINT, DibPixels>();
  auto found = decoded->find(pictureId);
  if (found == decoded->end()) {
    found = decoded->emplace(pictureId, DibPixels{}).first;
    ReadPicture(ui::Instance(), pictureId, found->second);
  }
  return MakeBitmap(found->second);
}

HBITMAP DecodePicture(HMODULE module, UINT pictureId) {
  DibPixels picture;
  return ReadPicture(module, pictureId, picture) ? MakeBitmap(picture) : nullptr;
}

}  // namespace skin
