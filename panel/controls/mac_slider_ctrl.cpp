/*
 * Draws the thumb and channel of a trackbar in answer to its custom-draw notifications and leaves
 * the tick marks to the control. OnReflectedMessage filters the notification, and the value from
 * OnCustomDraw tells the control which parts to draw itself. The system colours are read once, in
 * the constructor; Derive turns them into the shades and pens that DrawThumb and DrawChannel
 * share. A pressed thumb replaces that set for a while, so it must be derived again before
 * anything else is drawn.
 */
#include "panel/controls/mac_slider_ctrl.h"

#include <commctrl.h>

#include <initializer_list>
#include <utility>

namespace {

ui::Pen SolidPen(COLORREF colour) { return ui::Pen(CreatePen(PS_SOLID, 1, colour)); }

// Drawing in the slider's own axes: u runs along the slider, v across it. A
// horizontal slider maps (u, v) to (x, y); a vertical one exchanges them, which
// turns the downward thumb into one pointing right and the upward one left.
class Axes {
 public:
  Axes(HDC dc, bool vertical) : m_dc(dc), m_vertical(vertical) {}

  POINT At(int u, int v) const { return m_vertical ? POINT{v, u} : POINT{u, v}; }
  void Pixel(int u, int v, COLORREF colour) const {
    const POINT p = At(u, v);
    SetPixelV(m_dc, p.x, p.y, colour);
  }
  // A polyline through the points, with the pen given.
  void Lines(HPEN pen, std::initializer_list<std::pair<int, int>> points) const {
    // LineTo leaves out its end pixel, so the last point of a polyline is not painted; this is why
    // some callers end one pixel beyond the edge they draw.
    ui::SelectGuard select(m_dc, pen);
    bool first = true;
    for (const auto& uv : points) {
      const POINT p = At(uv.first, uv.second);
      if (first)
        MoveToEx(m_dc, p.x, p.y, nullptr);
      else
        LineTo(m_dc, p.x, p.y);
      first = false;
    }
  }
  void Polygon(std::initializer_list<std::pair<int, int>> points) const {
    // Room for 16 corners without a check; the thumb shapes below pass 8 each.
    POINT corners[16];
    int n = 0;
    for (const auto& uv : points) corners[n++] = At(uv.first, uv.second);
    ::Polygon(m_dc, corners, n);
  }

 private:
  HDC m_dc;
  bool m_vertical;
};

}  // namespace

CMacSliderCtrl::CMacSliderCtrl() {
  m_system.buttonFace = GetSysColor(COLOR_BTNFACE);
  m_system.window = GetSysColor(COLOR_WINDOW);
  m_system.highlight = GetSysColor(COLOR_HIGHLIGHT);
  m_system.buttonShadow = GetSysColor(COLOR_BTNSHADOW);
  m_system.darkShadow = GetSysColor(COLOR_3DDKSHADOW);
  m_system.buttonHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  Derive(m_system.buttonFace);
}

void CMacSliderCtrl::Derive(COLORREF face) {
  // Works on a copy, so m_system keeps the normal face colour that DrawThumb needs to return to.
  SliderSystemColours system = m_system;
  system.buttonFace = face;
  m_colours = DeriveSliderColours(system);
  // These assignments replace the pens, so none of them may be selected into a DC at this point.
  // Lines deselects its pen before it returns, which makes the calls around the thumb drawing
  // possible.
  m_pens.face = SolidPen(m_colours.face);
  m_pens.light1 = SolidPen(m_colours.light1);
  m_pens.light2 = SolidPen(m_colours.light2);
  m_pens.dark1 = SolidPen(m_colours.dark1);
  m_pens.dark2 = SolidPen(m_colours.dark2);
  m_pens.shadowBlend = SolidPen(m_colours.shadowBlend);
  m_pens.faceBlend = SolidPen(m_colours.faceBlend);
  m_pens.edgeHighlight = SolidPen(m_colours.edgeHighlight);
}

bool CMacSliderCtrl::OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_NOTIFY) return false;
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  // The code is checked before the cast below, because only this notification carries an
  // NMCUSTOMDRAW behind its header.
  if (header->code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
  result = OnCustomDraw(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
  return true;
}

LRESULT CMacSliderCtrl::OnCustomDraw(const NMCUSTOMDRAW& draw) {
  // Without this answer the control would not send the per-item stages handled below.
  if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  switch (draw.dwItemSpec) {
    case TBCD_TICS:
      return CDRF_DODEFAULT;
    case TBCD_THUMB: {
      // Puts the DC back as it was found, so the control's later drawing does not inherit changes
      // from here.
      ui::SavedDc saved(draw.hdc);
      DrawThumb(draw.hdc, draw.rc, draw.uItemState);
      return CDRF_SKIPDEFAULT;
    }
    case TBCD_CHANNEL: {
      ui::SavedDc saved(draw.hdc);
      DrawChannel(draw.hdc, draw.rc);
      return CDRF_SKIPDEFAULT;
    }
    default:
      // Any other item is neither drawn here nor left to the control.
      return CDRF_SKIPDEFAULT;
  }
}

void CMacSliderCtrl::DrawThumb(HDC dc, RECT rect, UINT itemState) {
  const bool pressed = (itemState & CDIS_SELECTED) != 0;
  // A thumb being dragged is drawn one step darker; the colours come back after.
  if (pressed) Derive(Darken(m_system.buttonFace));

  // The thumb is narrow along the slider: 11 wide by 21 high means horizontal, and a square one
  // counts as vertical.
  const bool vertical = !(rect.right - rect.left < rect.bottom - rect.top);
  const Axes axes(dc, vertical);
  // The rectangle in the slider's axes.
  int l = vertical ? rect.top : rect.left;
  // For a vertical slider, left 2, top 30, right 23, bottom 41 become l = 30, t = 2, r = 41, b =
  // 23, so w is 11 as for a horizontal one.
  int t = vertical ? rect.left : rect.top;
  int r = vertical ? rect.bottom : rect.right;
  int b = vertical ? rect.right : rect.bottom;
  const int w = r - l;
  // Half the width is also the length of the slanted part: with w = 11, h is 5 and the flat tip
  // runs from l + 4 to r - h = l + 6, three pixels.
  const int h = w / 2;
  const LONG style = GetWindowLongW(m_hwnd, GWL_STYLE);

  ui::Pen outline(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME)));
  ui::Brush fill(CreateSolidBrush(m_colours.face));
  {
    // Both guards end with this block, so the outline pen and fill brush are deselected before the
    // bevel is drawn.
    ui::SelectGuard pen(dc, outline.Get());
    ui::SelectGuard brush(dc, fill.Get());
    // TBS_BOTH and TBS_TOP are the bits to test; the remaining style, ticks at the bottom or
    // right, has the value 0 and falls to the last branch.
    if (style & TBS_BOTH) {
      const POINT a = axes.At(l, t);
      const POINT c = axes.At(r, b);
      RoundRect(dc, a.x, a.y, c.x, c.y, 2, 2);
    } else if (style & TBS_TOP) {
      axes.Polygon({{l, t + h - 1}, {l, b - 2}, {l + 1, b - 1}, {r - 2, b - 1}, {r - 1, b - 2}, {r - 1, t + h - 1},
                    {r - h, t}, {l + h - 1, t}});
    } else {
      axes.Polygon({{l, t + 1}, {l, b - h}, {l + h - 1, b - 1}, {r - h, b - 1}, {r - 1, b - h}, {r - 1, t + 1},
                    {r - 2, t}, {l + 1, t}});
    }
  }

  if (style & TBS_BOTH) {
    // Moves one pixel inward so that the bevel lies inside the outline: light along the near
    // edges, dark along the far ones, with single pixels softening the corners.
    ++l, ++t, --r, --b;
    axes.Lines(m_pens.light1.Get(), {{l, b - 1}, {l, t}, {r - 1, t}});
    axes.Lines(m_pens.dark1.Get(), {{r - 1, t}, {r - 1, b - 1}, {l - 1, b - 1}});
    axes.Pixel(l, t, m_colours.light2);
    axes.Pixel(r - 1, t, m_colours.face);
    axes.Pixel(r - 1, b - 1, m_colours.dark2);
    axes.Pixel(l, b - 1, m_colours.face);
  } else if (style & TBS_TOP) {
    // A thumb of 5 pixels or less has no room for a bevel and keeps its plain outline.
    if (w > 5) {
      axes.Lines(m_pens.light1.Get(), {{l + 1, t + h}, {l + 1, b - 2}});
      axes.Lines(m_pens.light1.Get(), {{r - h, t + 1}, {r - h - 2, t + 1}});
      axes.Lines(m_pens.light2.Get(), {{l + 1, t + h - 1}, {l + h, t}});
      axes.Lines(m_pens.dark1.Get(), {{l + 2, b - 2}, {r - 2, b - 2}, {r - 2, t + h - 1}, {r - h, t + 1}});
    }
    // Trims the rectangle for the grip below, which measures from l, t and b; t moves by two
    // because the point is on this side.
    l += 1, t += 2, r -= 1;
  } else {
    if (w > 5) {
      axes.Pixel(l + 1, t + 1, m_colours.light2);
      axes.Lines(m_pens.light1.Get(), {{l + 1, t + 2}, {l + 1, b - h + 1}});
      axes.Lines(m_pens.light1.Get(), {{l + 2, t + 1}, {r - 2, t + 1}});
      axes.Lines(m_pens.dark1.Get(), {{l + 2, b - h + 1}, {l + h - 1, b - 2}, {r - h, b - 2}});
      axes.Lines(m_pens.dark1.Get(), {{r - 2, b - h - 1}, {r - 2, t + 1}});
      axes.Lines(m_pens.dark2.Get(), {{r - h, b - 2}, {r - 1, b - h - 1}});
    }
    // The counterpart of the trim above, with b moved because the point is at the far end.
    l += 1, r -= 1, b -= 2;
  }

  // The grip is left out on a disabled slider. Light and dark lines alternate, each light one
  // topped by a brighter pixel.
  if (IsWindowEnabled(m_hwnd) && w > 5) {
    axes.Lines(m_pens.light1.Get(), {{l + 1, t + 5}, {l + 1, b - 5}});
    axes.Lines(m_pens.light1.Get(), {{l + 3, t + 5}, {l + 3, b - 5}});
    axes.Lines(m_pens.dark2.Get(), {{l + 2, t + 5}, {l + 2, b - 4}});
    axes.Lines(m_pens.dark2.Get(), {{l + 4, t + 5}, {l + 4, b - 4}});
    axes.Pixel(l + 1, t + 4, m_colours.light2);
    axes.Pixel(l + 3, t + 4, m_colours.light2);
    // Wider thumbs get three more lines. With w = 11 the trimmed width is 9, and the lines at l +
    // 1 to l + 7 leave one free column on either side.
    if (w > 9) {
      axes.Lines(m_pens.light1.Get(), {{l + 5, t + 5}, {l + 5, b - 5}});
      axes.Lines(m_pens.light1.Get(), {{l + 7, t + 5}, {l + 7, b - 5}});
      axes.Lines(m_pens.dark2.Get(), {{l + 6, t + 5}, {l + 6, b - 4}});
      axes.Pixel(l + 5, t + 4, m_colours.light2);
      axes.Pixel(l + 7, t + 4, m_colours.light2);
    }
  }

  // Brings back the normal shades and pens, which DrawChannel and the next thumb rely on.
  if (pressed) Derive(m_system.buttonFace);
}

void CMacSliderCtrl::DrawChannel(HDC dc, RECT rect) {
  const RECT asGiven = rect;
  RECT thumb{};
  SendMessageW(m_hwnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // The same test as in DrawThumb, applied to the thumb's rectangle, so both agree on the
  // direction.
  const bool horizontal = thumb.right - thumb.left < thumb.bottom - thumb.top;
  const COLORREF channel = IsWindowEnabled(m_hwnd) ? m_colours.channel : GetSysColor(COLOR_BTNFACE);
  const LRESULT minimum = SendMessageW(m_hwnd, TBM_GETRANGEMIN, 0, 0);
  const LRESULT maximum = SendMessageW(m_hwnd, TBM_GETRANGEMAX, 0, 0);

  LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // The adjustments add up: a horizontal channel (10, 20, 110, 26) with a range set becomes (11,
  // 21, 109, 26), the second step undoing the change to b.
  if (minimum != 0 || maximum != 0) ++t, --b;
  if (horizontal)
    ++b, ++l, --r;
  else
    ++t, --b;

  {
    ui::Brush brush(CreateSolidBrush(channel));
    // The guards are declared after the brush, so it is deselected before it is destroyed.
    ui::SelectGuard pen(dc, m_pens.shadowBlend.Get());
    ui::SelectGuard fill(dc, brush.Get());
    const LONG thickness = horizontal ? b - t : r - l;
    // A channel of 3 pixels or less gets no body, only the edge lines below.
    if (thickness > 3) RoundRect(dc, l, t, r, b, 2, 2);
  }

  --t;
  // The rectangle is still in screen coordinates here, so the axes must not be exchanged even for
  // a vertical slider. The two polylines form a sunken edge around the body.
  const Axes flat(dc, false);
  flat.Lines(m_pens.faceBlend.Get(), {{l - 1, b - 2}, {l - 1, t + 2}, {l + 1, t}, {r - 1, t}});
  flat.Lines(m_pens.edgeHighlight.Get(), {{l, b - 1}, {l + 1, b}, {r - 1, b}, {r - 1, b - 1}, {r, b - 1}, {r, t + 2}, {r - 2, t}});

  const LRESULT start = SendMessageW(m_hwnd, TBM_GETSELSTART, 0, 0);
  const LRESULT end = SendMessageW(m_hwnd, TBM_GETSELEND, 0, 0);
  // Besides skipping an empty selection, this keeps span above zero for the divisions.
  if (start < end && maximum > minimum) {
    const double span = static_cast<double>(maximum - minimum);
    const LONG length = horizontal ? asGiven.right - asGiven.left : asGiven.bottom - asGiven.top;
    // Measured on the rectangle as given, not the trimmed one. With length 200, range 0 to 100 and
    // selection 25 to 75, from is 50 and to is 150; the 2-pixel inset then fills 52 to 148 from
    // the start.
    const LONG from = static_cast<LONG>(length * (start - minimum) / span);
    const LONG to = static_cast<LONG>(length * (end - minimum) / span);
    RECT selection = asGiven;
    if (horizontal) {
      selection.left = asGiven.left + from + 2;
      selection.right = asGiven.left + to - 2;
      selection.top += 2;
      selection.bottom -= 1;
    } else {
      selection.top = asGiven.top + from + 2;
      selection.bottom = asGiven.top + to - 2;
      selection.left += 1;
      selection.right -= 1;
    }
    ui::Brush brush(CreateSolidBrush(m_colours.selection));
    FillRect(dc, &selection, brush.Get());
  }
}
