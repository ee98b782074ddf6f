// The control panel's look: its colours, fonts and brushes (made once at
// start-up and kept for the life of the program) and the drawing helpers that
// the main window and the pages share.
#pragma once
#include <windows.h>

namespace skin {

constexpr COLORREF kAvailableColour = RGB(63, 225, 81);
constexpr COLORREF kUsedColour = RGB(243, 45, 27);
constexpr COLORREF kCacheColour = RGB(250, 166, 39);
constexpr COLORREF kMainTextColour = RGB(27, 27, 171);  // main window and memory status page
constexpr COLORREF kHeadingColour = RGB(0, 55, 165);
constexpr COLORREF kPageTextColour = RGB(63, 72, 81);
constexpr COLORREF kMainBrushColour = RGB(241, 249, 254);
constexpr COLORREF kOptionBrushColour = RGB(250, 252, 254);  // behind radio buttons and check boxes
constexpr COLORREF kSliderBrushColour = RGB(236, 249, 255);

struct Resources {
  HFONT heading = nullptr;             // "Arial" -13 bold: page headings
  HFONT small = nullptr;               // "Trebuchet MS" -11 normal
  HFONT smallBold = nullptr;           // "Trebuchet MS" -11 bold
  HFONT underlinedBold = nullptr;      // "Trebuchet MS" -12 bold underlined
  HFONT mediumBold = nullptr;          // "Trebuchet MS" -12 bold
  HBRUSH mainBrush = nullptr;          // RGB(241,249,254)
  HBRUSH optionBrush = nullptr;        // RGB(250,252,254)
  HBRUSH sliderBrush = nullptr;        // RGB(236,249,255)
  HBRUSH hollowBrush = nullptr;
};

// Made by the first call (at static initialisation); never freed.
const Resources& Get();

// Copies a bitmap resource into dc at (x, y), width x height, through a
// temporary memory context. Nothing is drawn when the bitmap cannot be loaded.
void DrawBitmap(HDC dc, UINT bitmapId, int x, int y, int width, int height);
// The same picture copied count times, stepping dx, dy: the bitmap is loaded once.
void DrawBitmapRepeated(HDC dc, UINT bitmapId, int x, int y, int width, int height, int count, int dx, int dy);
// A bitmap stretched to width x height (the page separator).
void DrawBitmapStretched(HDC dc, UINT bitmapId, int x, int y, int width, int height);

// Layout placement of a control (see panel/layout.h), moved with repaint.
void PlaceControl(HWND control, double x, double y, double width, double height);
void PlaceDlgItem(HWND dialog, int id, double x, double y, double width, double height);
// A table of dialog items and their places, placed in order.
struct DlgItemPlace {
  int id;
  double x, y, width, height;
};
void PlaceDlgItems(HWND dialog, const DlgItemPlace* places, int count);
template <int N>
void PlaceDlgItems(HWND dialog, const DlgItemPlace (&places)[N]) {
  PlaceDlgItems(dialog, places, N);
}

// A heading in the heading font and colour, left-aligned from the top.
void DrawHeading(HDC dc, const wchar_t* text, int left, int top, int right, int bottom);
// The settings pages' decoration: the 60 x 60 picture at (30, 40), the heading in
// (105, 35)-(400, 100) and the separator stretched to 400 x 1 at (105, 53).
void DrawPageSkin(HDC dc, UINT pictureId, const wchar_t* heading);
// The groove under a slider at y: 308 at x 106, 309 from x 109 to 469, 310 at 470.
void DrawSliderGroove(HDC dc, int y);

// The colours the settings pages give their controls: page text on a
// transparent background; the brush is the caller's choice.
HBRUSH PageControlColours(HDC dc, HBRUSH brush);

}  // namespace skin
