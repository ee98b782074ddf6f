/*
 * Keeps the chart as an off-screen bitmap, which Go scrolls and extends and WM_PAINT merely copies
 * to the window. The control's window must exist when Add is called for the bitmap to be made, and
 * Go does nothing without it. For each step the owner first hands every series its value through
 * SetPos, then calls Go once, which joins each previous position to the current one.
 */
#include "panel/controls/line_chart_ctrl.h"

#include <new>

namespace {

constexpr COLORREF kGridColour = RGB(0, 128, 0);

// The chart's step flags belong to the process, shared by every chart.
ChartStepState g_steps;

}  // namespace

const wchar_t CLineChartCtrl::kClassName[] = L"LINE_CHART_CTRL";

bool CLineChartCtrl::RegisterWindowClass() {
  WNDCLASSW windowClass{};
  // A global class is found whichever module's instance a window is created with.
  windowClass.style = CS_GLOBALCLASS;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = ui::Instance();
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  windowClass.lpszClassName = kClassName;
  // A second registration fails harmlessly: the class is already there.
  return RegisterClassW(&windowClass) != 0;
}

CLineChartCtrl::CLineChartCtrl() { RegisterWindowClass(); }

CLineChartCtrl::~CLineChartCtrl() {
  m_items.clear();
  ReleasePicture();
}

void CLineChartCtrl::ReleasePicture() {
  // Testing the DC is enough, because MakePicture sets DC and bitmap together or not at all.
  if (!m_pictureDc) return;
  // A bitmap cannot be deleted while it is selected into a DC, so the original one goes back
  // first.
  SelectObject(m_pictureDc, m_previousBitmap);
  DeleteObject(m_pictureBitmap);
  DeleteDC(m_pictureDc);
  m_pictureDc = nullptr;
  m_pictureBitmap = nullptr;
}

bool CLineChartCtrl::Add(COLORREF colour, int upper, int lower) {
  try {
    std::unique_ptr<CLineChartItem> item(new CLineChartItem);
    item->Colour = colour;
    item->Values.upper = upper;
    item->Values.lower = lower;
    m_items.push_back(std::move(item));
  } catch (const std::bad_alloc&) {
    // If push_back throws, item still owns the new series and frees it on the way out.
    return false;
  }
  // Add succeeds even if no picture could be made; the next Add tries again.
  MakePicture();
  return true;
}

void CLineChartCtrl::MakePicture() {
  if (m_pictureDc || !m_hwnd) return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  ui::WindowDc windowDc(m_hwnd);
  HDC dc = CreateCompatibleDC(windowDc.Get());
  if (!dc) return;
  // Made from the window's DC, not the new memory DC, which still holds a monochrome bitmap and
  // would yield another. The size is the client area of this moment and is not adjusted later.
  HBITMAP bitmap = CreateCompatibleBitmap(windowDc.Get(), client.right, client.bottom);
  if (!bitmap) {
    DeleteDC(dc);
    return;
  }
  m_pictureDc = dc;
  m_pictureBitmap = bitmap;
  m_previousBitmap = SelectObject(dc, bitmap);
  // The background colour fills the gaps between the hatch lines, so the picture starts black with
  // a green grid.
  SetBkColor(dc, RGB(0, 0, 0));
  ui::Brush grid(CreateHatchBrush(HS_CROSS, kGridColour));
  FillRect(dc, &client, grid.Get());
  InvalidateRect(m_hwnd, &client, FALSE);
}

int CLineChartCtrl::SetPos(int index, int value) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return 0;
  return m_items[static_cast<std::size_t>(index)]->Values.SetPos(value);
}

void CLineChartCtrl::Go() {
  if (!m_pictureDc) return;
  RECT client;
  GetClientRect(m_hwnd, &client);
  const int width = client.right;
  const int top = client.top;
  const int bottom = client.bottom;
  HDC dc = m_pictureDc;

  // Source and target overlap within one bitmap, which BitBlt handles. The four columns freed at
  // the right are then filled afresh.
  BitBlt(dc, 0, 0, width - kChartStepPixels, bottom, dc, kChartStepPixels, 0, SRCCOPY);
  RECT strip{width - kChartStepPixels, top, width, bottom};
  SetBkColor(dc, RGB(0, 0, 0));
  ui::Brush hatch(CreateHatchBrush(HS_HORIZONTAL, kGridColour));
  FillRect(dc, &strip, hatch.Get());

  const ChartStepState::Step step = g_steps.Advance();
  // The vertical line comes on every second step of the shared flags, and before the series so
  // that they are drawn over it.
  if (step.gridLine) {
    ui::Pen gridPen(CreatePen(PS_SOLID, 1, kGridColour));
    ui::SelectGuard pen(dc, gridPen.Get());
    MoveToEx(dc, width - 2, top, nullptr);
    LineTo(dc, width - 2, bottom);
  }
  const int height = bottom - top;
  for (const auto& item : m_items) {
    const ChartSeries& s = item->Values;
    const int yPrevious = ChartValueY(height, s.lower, s.upper, s.previous);
    const int yNow = ChartValueY(height, s.lower, s.upper, s.position);
    ui::Pen linePen(CreatePen(PS_SOLID, 1, item->Colour));
    ui::SelectGuard pen(dc, linePen.Get());
    // In a picture 200 pixels wide the last segment aimed at x = 199, which the scroll has moved
    // to 195. Starting at width - 5 therefore joins the new segment to it.
    MoveToEx(dc, width - 5, yPrevious, nullptr);
    if (step.seriesLines) LineTo(dc, width - 1, yNow);
  }
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

LRESULT CLineChartCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      // Needed even without a picture: it validates the update region, and otherwise WM_PAINT
      // would keep coming.
      ui::PaintDc paint(m_hwnd);
      if (m_pictureDc) {
        RECT client;
        GetClientRect(m_hwnd, &client);
        BitBlt(paint.Get(), 0, 0, client.right, client.bottom, m_pictureDc, 0, 0, SRCCOPY);
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Nothing is erased, since the copy in WM_PAINT covers the area and erasing first would make
      // it flicker.
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}
