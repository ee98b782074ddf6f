/*
 * Clamps and stores the gauge's state in its setters, and composes the whole picture off screen
 * when WM_PAINT arrives. The setters skip the repaint request while m_hwnd is null, so values may
 * be set before a window exists. Paint turns m_range into a layout, then stacks field, solid bar
 * and bitmap pieces in that order before one copy to the window.
 */
#include "panel/controls/my_prog.h"

#include "panel/controls/skin_colour.h"
#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"

namespace {

struct StylePieces {
  UINT left, middle, right;
};

// Styles 1..5: blue, green, red, orange and olive pieces.
constexpr StylePieces kStyles[] = {
    {IDB_BAR_STYLE1_LEFT, IDB_BAR_STYLE1_MIDDLE, IDB_BAR_STYLE1_RIGHT},
    {IDB_BAR_STYLE2_LEFT, IDB_BAR_STYLE2_MIDDLE, IDB_BAR_STYLE2_RIGHT},
    {IDB_BAR_STYLE3_LEFT, IDB_BAR_STYLE3_MIDDLE, IDB_BAR_STYLE3_RIGHT},
    {IDB_BAR_STYLE4_LEFT, IDB_BAR_STYLE4_MIDDLE, IDB_BAR_STYLE4_RIGHT},
    {IDB_BAR_STYLE5_LEFT, IDB_BAR_STYLE5_MIDDLE, IDB_BAR_STYLE5_RIGHT},
};

// A channel whose sum would reach 256 stays put at that step: 100 becomes 151, then 202, while 180
// becomes 231 and stays there.
COLORREF TwiceLighter(COLORREF colour) { return Lighten(Lighten(colour)); }

// Draws a piece from its bitmap, count times side by side.
void DrawPiece(HDC dc, UINT bitmapId, int x, int y, int width, int count) {
  skin::DrawBitmapRepeated(dc, bitmapId, x, y, width, kProgPieceHeight, count, width, 0);
}

}  // namespace

CMyProg::CMyProg() : m_baseColour(GetSysColor(COLOR_HIGHLIGHT)), m_barColour(TwiceLighter(m_baseColour)) {}

void CMyProg::OnAttached() { StripExtendedStyles(); }

void CMyProg::StripExtendedStyles() {
  SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, 0);
  // Windows caches frame data, so the cleared style bits take effect only with SWP_FRAMECHANGED;
  // the other flags keep size, position, z-order and activation as they are.
  SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CMyProg::SetRange(int lower, int upper) {
  m_range.SetRange(lower, upper);
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CMyProg::SetPos(int position) {
  m_range.SetPosition(position);
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CMyProg::SetColour(COLORREF colour) {
  m_baseColour = colour;
  m_barColour = TwiceLighter(colour);
  // RDW_UPDATENOW repaints before this call returns, where SetRange and SetPos leave the painting
  // to a later WM_PAINT.
  if (m_hwnd) RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMyProg::Paint(HDC target) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  ui::MemoryDc memory(target);
  ui::Bitmap picture(CreateCompatibleBitmap(target, width, height));
  if (!memory || !picture) return;
  ui::SelectGuard selectPicture(memory.Get(), picture.Get());
  HDC dc = memory.Get();

  {
    ui::Pen framePen(CreatePen(PS_SOLID, 1, RGB(189, 201, 211)));
    ui::SelectGuard pen(dc, framePen.Get());
    ui::SelectGuard brush(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 0, 0, width, height);
  }
  RECT inner{1, 1, width - 1, height - 1};
  ui::Brush field(CreateSolidBrush(RGB(217, 223, 231)));
  FillRect(dc, &inner, field.Get());

  // For a 200-pixel client, range 0..100 and position 50, length is 100: left end at 0, middles at
  // 7..92, right end at 93.
  const ProgBarLayout bar = ComputeProgBar(0, width, m_range);
  if (bar.length > 0) {
    RECT filled{0, 0, bar.length, height};
    ui::Brush barBrush(CreateSolidBrush(m_barColour));
    FillRect(dc, &filled, barBrush.Get());
  }
  if (bar.drawn && BitmapStyle >= 1 && BitmapStyle <= 5) {
    const StylePieces& pieces = kStyles[BitmapStyle - 1];
    DrawPiece(dc, pieces.left, bar.leftEndX, 0, kProgEndWidth, 1);
    // A bar of 14 pixels or fewer has middleLast 6, below middleFirst 7, so the two ends stand
    // side by side with no middle.
    if (bar.middleLast >= bar.middleFirst)
      DrawPiece(dc, pieces.middle, bar.middleFirst, 0, 1, bar.middleLast - bar.middleFirst + 1);
    DrawPiece(dc, pieces.right, bar.rightEndX, 0, kProgEndWidth, 1);
  }
  BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

LRESULT CMyProg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = Default(message, wParam, lParam);
      StripExtendedStyles();
      return result;
    }
    case WM_PAINT: {
      ui::PaintDc paint(m_hwnd);
      Paint(paint.Get());
      return 0;
    }
    default:
      return Default(message, wParam, lParam);
  }
}
