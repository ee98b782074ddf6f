// The control panel's look: its colours (from panel/skin_palette.h), fonts and
// brushes (made once at start-up and kept for the life of the program) and the
// drawing helpers that the main window and the pages share. Where the pieces
// sit: panel/skin_layout.h.
#pragma once
#include <windows.h>

#include "panel/skin_layout.h"
#include "panel/skin_palette.h"

namespace skin {

constexpr COLORREF ToColorRef(palette::Rgb c) { return RGB(c.red, c.green, c.blue); }

constexpr COLORREF kAvailableColour = ToColorRef(palette::kAvailable);
constexpr COLORREF kUsedColour = ToColorRef(palette::kUsed);
constexpr COLORREF kCacheColour = ToColorRef(palette::kCache);
constexpr COLORREF kMainTextColour = ToColorRef(palette::kMainText);
constexpr COLORREF kHeadingColour = ToColorRef(palette::kHeading);
constexpr COLORREF kPageTextColour = ToColorRef(palette::kPageText);
constexpr COLORREF kMainBrushColour = ToColorRef(palette::kMainBack);
constexpr COLORREF kOptionBrushColour = ToColorRef(palette::kPage);  // behind radio buttons and check boxes
constexpr COLORREF kSliderBrushColour = ToColorRef(palette::kSliderBack);

struct Resources {
  HFONT heading = nullptr;             // "Arial" -13 bold: page headings
  HFONT small = nullptr;               // "Trebuchet MS" -11 normal
  HFONT smallBold = nullptr;           // "Trebuchet MS" -11 bold
  HFONT underlinedBold = nullptr;      // "Trebuchet MS" -12 bold underlined
  HFONT mediumBold = nullptr;          // "Trebuchet MS" -12 bold
  HBRUSH mainBrush = nullptr;          // kMainBrushColour
  HBRUSH optionBrush = nullptr;        // kOptionBrushColour
  HBRUSH sliderBrush = nullptr;        // kSliderBrushColour
  HBRUSH hollowBrush = nullptr;
};

// Made by the first call (at static initialisation); never freed.
const Resources& Get();

// Copies a skin picture (its kept bitmap, panel/skin_bitmap.h) into dc at
// (x, y), width x height, through a temporary memory context. Nothing is drawn
// when the picture cannot be loaded.
void DrawBitmap(HDC dc, UINT bitmapId, int x, int y, int width, int height);
// The same picture copied count times, stepping dx, dy, each copy over the
// ones before; a run one pixel apart is drawn with one stretch and one copy
// (panel/controls/repeat_plan.h), with the same pixels.
void DrawBitmapRepeated(HDC dc, UINT bitmapId, int x, int y, int width, int height, int count, int dx, int dy);
// A bitmap stretched to width x height (the page separator).
void DrawBitmapStretched(HDC dc, UINT bitmapId, int x, int y, int width, int height);

// Places the controls of a dialog made from template templateId where the
// template puts them, by layout placement (see panel/layout.h) of the script's
// numbers. A control the template gives no width or height is left alone: the
// window places it from panel/skin_layout.h.
void PlaceTemplateControls(HWND dialog, UINT templateId);

// A window moved to a place of panel/skin_layout.h, with repaint.
void MoveTo(HWND window, const skin_layout::Rect& place);

// A heading in the heading font and colour, left-aligned from the top.
void DrawHeading(HDC dc, const wchar_t* text, int left, int top, int right, int bottom);
// The settings pages' decoration: the picture at skin_layout::kPagePicture, the
// heading in (105, 35)-(400, 100) and the separator stretched to 400 x 1 at
// (105, 53).
void DrawPageSkin(HDC dc, UINT pictureId, const wchar_t* heading);
// The groove under a slider at y: 308 at x 106, 309 from x 109 to 469, 310 at 470.
void DrawSliderGroove(HDC dc, int y);

// The colours the settings pages give their controls: page text on a
// transparent background; the brush is the caller's choice.
HBRUSH PageControlColours(HDC dc, HBRUSH brush);

}  // namespace skin
