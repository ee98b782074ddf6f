#include "panel/skin.h"

#include <vector>

#include "panel/controls/repeat_plan.h"
#include "panel/dialog_template.h"
#include "panel/layout.h"
#include "panel/skin_bitmap.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace skin {

namespace {

HFONT MakeFont(const wchar_t* face, int height, int weight, bool underline) {
  LOGFONTW font{};
  // A negative height asks for character height without internal leading, so -13 gives an em
  // height of 13 units.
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
  // A stock object belongs to the system, unlike the brushes created above.
  r.hollowBrush = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  return r;
}

}  // namespace

const Resources& Get() {
  // Initialised once; a font or brush that could not be created stays null for later calls too.
  static const Resources resources = MakeResources();
  return resources;
}

void DrawBitmap(HDC dc, UINT bitmapId, int x, int y, int width, int height) {
  DrawBitmapRepeated(dc, bitmapId, x, y, width, height, 1, 0, 0);
}

void DrawBitmapRepeated(HDC dc, UINT bitmapId, int x, int y, int width, int height, int count, int dx, int dy) {
  HBITMAP bitmap = Picture(bitmapId);
  if (!bitmap) return;
  ui::MemoryDc memory(dc);
  if (!memory) return;
  ui::SelectGuard select(memory.Get(), bitmap);
  const RepeatPlan plan = PlanRepeat(x, y, width, height, count, dx, dy);
  if (!plan.stretched) {
    for (int i = 0; i < count; ++i) BitBlt(dc, x + i * dx, y + i * dy, width, height, memory.Get(), 0, 0, SRCCOPY);
    return;
  }
  // One source column (row) stretched: every pixel of the length is a copy of
  // it, whatever the stretch mode, and the other axis stays one to one.
  const int previous = SetStretchBltMode(dc, COLORONCOLOR);
  if (plan.vertical)
    StretchBlt(dc, x, y, width, plan.stretchLength, memory.Get(), 0, 0, width, 1, SRCCOPY);
  else
    StretchBlt(dc, x, y, plan.stretchLength, height, memory.Get(), 0, 0, 1, height, SRCCOPY);
  SetStretchBltMode(dc, previous);
  if (plan.restWidth > 0)
    BitBlt(dc, plan.restX, plan.restY, plan.restWidth, plan.restHeight, memory.Get(), plan.restSourceX, plan.restSourceY,
           SRCCOPY);
}

void DrawBitmapStretched(HDC dc, UINT bitmapId, int x, int y, int width, int height) {
  HBITMAP bitmap = Picture(bitmapId);
  if (!bitmap) return;
  BITMAP info{};
  // The whole picture is the source, so its real size is read from the bitmap; the caller gives
  // only the target size.
  GetObjectW(bitmap, sizeof info, &info);
  ui::MemoryDc memory(dc);
  if (!memory) return;
  ui::SelectGuard select(memory.Get(), bitmap);
  const int previous = SetStretchBltMode(dc, COLORONCOLOR);
  StretchBlt(dc, x, y, width, height, memory.Get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SetStretchBltMode(dc, previous);
}

void PlaceTemplateControls(HWND dialog, UINT templateId) {
  HRSRC found = FindResourceW(ui::Instance(), MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5) /* RT_DIALOG */);
  HGLOBAL loaded = found ? LoadResource(ui::Instance(), found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  std::vector<TemplateItem> items;
  // When the lookup failed, data is null and the test stops before SizeofResource sees a null
  // resource.
  if (!data || !ReadTemplateItems(data, SizeofResource(ui::Instance(), found), items)) return;
  for (const TemplateItem& item : items) {
    if (item.width <= 0 || item.height <= 0) continue;
    HWND control = GetDlgItem(dialog, item.id);
    if (!control) continue;
    const PixelRect r = LayoutPlacement(item.x, item.y, item.width, item.height);
    MoveWindow(control, r.x, r.y, r.width, r.height, TRUE);
  }
}

void MoveTo(HWND window, const skin_layout::Rect& place) {
  if (window) MoveWindow(window, place.x, place.y, place.width, place.height, TRUE);
}

void DrawHeading(HDC dc, const wchar_t* text, int left, int top, int right, int bottom) {
  ui::SelectGuard font(dc, Get().heading);
  const COLORREF colour = SetTextColor(dc, kHeadingColour);
  const int mode = SetBkMode(dc, TRANSPARENT);
  // Without DT_NOCLIP, text that runs past this rectangle is cut off.
  RECT rect{left, top, right, bottom};
  DrawTextW(dc, text, -1, &rect, DT_LEFT | DT_TOP);
  SetBkMode(dc, mode);
  SetTextColor(dc, colour);
}

void DrawPageSkin(HDC dc, UINT pictureId, const wchar_t* heading) {
  const skin_layout::Rect& picture = skin_layout::kPagePicture;
  DrawBitmap(dc, pictureId, picture.x, picture.y, picture.width, picture.height);
  DrawHeading(dc, heading, 105, 35, 400, 100);
  DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 53, 400, 1);
}

void DrawSliderGroove(HDC dc, int y) {
  DrawBitmap(dc, IDB_GROOVE_LEFT, 106, y, 3, 25);
  // 361 copies one pixel wide: the last lands at 109 + 360 = 469, so it meets the right cap at
  // 470, as the left cap (106 to 108) meets the first.
  DrawBitmapRepeated(dc, IDB_GROOVE_MIDDLE, 109, y, 1, 25, 469 - 109 + 1, 1, 0);
  DrawBitmap(dc, IDB_GROOVE_RIGHT, 470, y, 3, 25);
}

// The text colour and background mode stay set in dc after the return, unlike in DrawHeading.
HBRUSH PageControlColours(HDC dc, HBRUSH brush) {
  SetTextColor(dc, kPageTextColour);
  SetBkMode(dc, TRANSPARENT);
  return brush;
}

}  // namespace skin
