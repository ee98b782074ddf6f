#include "panel/skin.h"

#include "panel/layout.h"
#include "panel/skin_bitmap.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace skin {

namespace {

HFONT MakeFont(const wchar_t* face, int height, int weight, bool underline) {
  LOGFONTW font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  font.lfUnderline = underline ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = PROOF_QUALITY;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

Resources MakeResources() {
  Resources r;
  r.heading = MakeFont(L"Arial", -13, FW_BOLD, false);
  r.small = MakeFont(L"Trebuchet MS", -11, FW_NORMAL, false);
  r.smallBold = MakeFont(L"Trebuchet MS", -11, FW_BOLD, false);
  r.underlinedBold = MakeFont(L"Trebuchet MS", -12, FW_BOLD, true);
  r.mediumBold = MakeFont(L"Trebuchet MS", -12, FW_BOLD, false);
  r.mainBrush = CreateSolidBrush(kMainBrushColour);
  r.optionBrush = CreateSolidBrush(kOptionBrushColour);
  r.sliderBrush = CreateSolidBrush(kSliderBrushColour);
  r.hollowBrush = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  return r;
}

ui::Bitmap LoadSkinBitmap(UINT bitmapId) {
  return ui::Bitmap(LoadPicture(bitmapId));
}

}  // namespace

const Resources& Get() {
  static const Resources resources = MakeResources();
  return resources;
}

void DrawBitmap(HDC dc, UINT bitmapId, int x, int y, int width, int height) {
  DrawBitmapRepeated(dc, bitmapId, x, y, width, height, 1, 0, 0);
}

void DrawBitmapRepeated(HDC dc, UINT bitmapId, int x, int y, int width, int height, int count, int dx, int dy) {
  ui::Bitmap bitmap = LoadSkinBitmap(bitmapId);
  if (!bitmap) return;
  ui::MemoryDc memory(dc);
  if (!memory) return;
  ui::SelectGuard select(memory.Get(), bitmap.Get());
  for (int i = 0; i < count; ++i) BitBlt(dc, x + i * dx, y + i * dy, width, height, memory.Get(), 0, 0, SRCCOPY);
}

void DrawBitmapStretched(HDC dc, UINT bitmapId, int x, int y, int width, int height) {
  ui::Bitmap bitmap = LoadSkinBitmap(bitmapId);
  if (!bitmap) return;
  BITMAP info{};
  GetObjectW(bitmap.Get(), sizeof info, &info);
  ui::MemoryDc memory(dc);
  if (!memory) return;
  ui::SelectGuard select(memory.Get(), bitmap.Get());
  const int previous = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x, y, width, height, memory.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SetStretchBltMode(dc, previous);
}

void PlaceControl(HWND control, double x, double y, double width, double height) {
  if (!control) return;
  const PixelRect r = LayoutPlacement(x, y, width, height);
  MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
}

void PlaceDlgItem(HWND dialog, int id, double x, double y, double width, double height) {
  PlaceControl(GetDlgItem(dialog, id), x, y, width, height);
}

void PlaceDlgItems(HWND dialog, const DlgItemPlace* places, int count) {
  for (int i = 0; i < count; ++i)
    PlaceDlgItem(dialog, places[i].id, places[i].x, places[i].y, places[i].width, places[i].height);
}

void DrawHeading(HDC dc, const wchar_t* text, int left, int top, int right, int bottom) {
  ui::SelectGuard font(dc, Get().heading);
  const COLORREF colour = SetTextColor(dc, kHeadingColour);
  const int mode = SetBkMode(dc, TRANSPARENT);
  RECT rect{left, top, right, bottom};
  DrawTextW(dc, text, -1, &rect, DT_LEFT | DT_TOP);
  SetBkMode(dc, mode);
  SetTextColor(dc, colour);
}

void DrawPageSkin(HDC dc, UINT pictureId, const wchar_t* heading) {
  DrawBitmap(dc, pictureId, 30, 40, 60, 60);
  DrawHeading(dc, heading, 105, 35, 400, 100);
  DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 53, 400, 1);
}

void DrawSliderGroove(HDC dc, int y) {
  DrawBitmap(dc, IDB_GROOVE_LEFT, 106, y, 3, 25);
  DrawBitmapRepeated(dc, IDB_GROOVE_MIDDLE, 109, y, 1, 25, 469 - 109 + 1, 1, 0);
  DrawBitmap(dc, IDB_GROOVE_RIGHT, 470, y, 3, 25);
}

HBRUSH PageControlColours(HDC dc, HBRUSH brush) {
  SetTextColor(dc, kPageTextColour);
  SetBkMode(dc, TRANSPARENT);
  return brush;
}

}  // namespace skin
