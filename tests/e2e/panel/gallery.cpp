// twgallery: the control panel's skinned controls in one window, on the real
// system. "twgallery check" puts each control through its paces and reads back
// the pixels it drew: one line "ok NAME" or "FAIL NAME: what" per check, exit
// code = the number of failures. "twgallery show" leaves the window up, in the
// same state, for a screenshot.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "panel/controls/hover_button.h"
#include "panel/controls/line_chart_ctrl.h"
#include "panel/controls/mac_slider_ctrl.h"
#include "panel/controls/my_prog.h"
#include "panel/controls/skin_colour.h"
#include "panel/controls/transparent_static.h"
#include "panel/skin.h"
#include "panel/skin_bitmap.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/window.h"

namespace {

// A modal dialog builds the controls in OnInitDialog, and a timer starts the checks once the
// message loop runs. The drawing checks force a paint at once and compare pixels read back from
// the window with fixed colours, the control's own colours or a separately decoded picture. All
// checks share the one dialog and go on from the state the earlier ones left, so the order in
// RunChecks counts: the chart must still be fresh, the slider at 50 and the parent in its first
// background. Failures add up in g_failures, which ends the dialog and becomes the exit code.
constexpr UINT kGalleryTemplate = 9001;
// The parent's colour when the transparent text takes its snapshot. kBackgroundB replaces it
// later; the two must differ, or a kept snapshot could not be told from a new one.
constexpr COLORREF kBackgroundA = RGB(200, 120, 40);
constexpr COLORREF kBackgroundB = RGB(40, 120, 200);

int g_failures = 0;

// `detail` is a reference and is read only after all arguments are evaluated, so a call may pass
// the very string that Shows fills inside the `ok` argument.
void Report(const char* name, bool ok, const std::string& detail = std::string()) {
  if (ok) {
    std::printf("ok %s\n", name);
  } else {
    std::printf("FAIL %s: %s\n", name, detail.c_str());
    ++g_failures;
  }
  // Flushed line by line, so that with stdout going to a pipe or a file the finished results are
  // kept if a later check crashes.
  std::fflush(stdout);
}

std::string Hex(COLORREF c) {
  // The longest text, "(255,255,255)", takes 14 characters with its terminator.
  char text[32];
  std::snprintf(text, sizeof text, "(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

COLORREF PixelOf(HWND window, int x, int y) {
  ui::WindowDc dc(window);
  // GetPixel returns CLR_INVALID (0xFFFFFFFF) for a point outside the clipping region; after the
  // mask that reads as 0xFFFFFF, the same as white.
  return GetPixel(dc.Get(), x, y) & 0xFFFFFF;
}

// Makes the whole window invalid, background included, and has UpdateWindow send WM_PAINT before
// it returns, so the next PixelOf reads the new drawing. Where a check must show that the control
// asks for its own redraw, UpdateWindow is called alone instead.
void Repaint(HWND window) {
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

// A control object that counts the text changes it sees and passes them on.
class CountingControl : public ui::Control {
 public:
  int texts = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Counted on the way down; without the Default call below the control would never store the
    // text, and TextOf would not return it.
    if (message == WM_SETTEXT) ++texts;
    return Default(message, wParam, lParam);
  }
};

// A subclass put on top of a control from outside the window layer, as
// another library would, passing everything on.
WNDPROC g_belowOutside = nullptr;
// Runs on over the whole of CheckSubclassing: 1 after "two", 2 after "three".
int g_outsideTexts = 0;
LRESULT CALLBACK OutsideProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT) ++g_outsideTexts;
  // CallWindowProcW and not a direct call, since the value SetWindowLongPtrW returned may be a
  // handle to a procedure rather than its address.
  return CallWindowProcW(g_belowOutside, window, message, wParam, lParam);
}

std::wstring TextOf(HWND window) {
  // Room for 63 characters; a longer text is cut. For a window of this process the text is fetched
  // with WM_GETTEXT, so the answer comes through the same chain of procedures that the subclass
  // checks test.
  wchar_t text[64] = L"";
  GetWindowTextW(window, text, 64);
  return text;
}

// A skin picture of this program, to compare drawn pixels with: a copy of its
// own, as the skin's kept bitmap must stay free for the paints.
class Picture {
 public:
  explicit Picture(UINT id)
      : m_bitmap(skin::DecodePicture(ui::Instance(), id)),
        m_dc(nullptr),
        m_select(m_dc.Get(), m_bitmap.Get()) {}
  COLORREF At(int x, int y) const { return GetPixel(m_dc.Get(), x, y) & 0xFFFFFF; }

 private:
  // The order of these three members matters: they are built top down, as the selection needs both
  // the bitmap and the DC, and destroyed bottom up, so the selection ends before the DC and the
  // bitmap go.
  ui::Bitmap m_bitmap;
  ui::MemoryDc m_dc;
  ui::SelectGuard m_select;
};

// Whether a rectangle of the window shows the picture's rectangle.
bool Shows(HWND window, int x, int y, const Picture& picture, int px, int py, int width, int height,
           std::string* detail) {
  // One DC serves the whole rectangle, where PixelOf would get a new one for each pixel.
  ui::WindowDc dc(window);
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      const COLORREF drawn = GetPixel(dc.Get(), x + i, y + j) & 0xFFFFFF;
      const COLORREF expected = picture.At(px + i, py + j);
      // The first difference ends the comparison, so `detail` names one point, in the window's
      // coordinates; on success it is left as it was.
      if (drawn != expected) {
        *detail = "at " + std::to_string(x + i) + "," + std::to_string(y + j) + " drew " + Hex(drawn) + ", expected " +
                  Hex(expected);
        return false;
      }
    }
  return true;
}

// The control objects are members and not locals of OnInitDialog, because they must stay attached
// while the message loop runs and the checks drive them.
class Gallery : public ui::Dialog {
 public:
  Gallery() : ui::Dialog(kGalleryTemplate) {}
  // Read when the timer fires, so it has to be set before DoModal. When false, the dialog stays up
  // until it is closed.
  bool runChecks = true;

 protected:
  BOOL OnInitDialog() override;
  // Reads m_background at each erase, so a new colour shows only after the parent has been erased
  // again; CheckTransparentText forces that with RedrawWindow.
  bool OnEraseBkgnd(HDC dc) override {
    RECT client;
    GetClientRect(m_hwnd, &client);
    ui::Brush brush(CreateSolidBrush(m_background));
    FillRect(dc, &client, brush.Get());
    return true;
  }
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override {
    // The dialog's own background is filled in OnEraseBkgnd, so no brush is given for it.
    if (kind == CTLCOLOR_DLG) return nullptr;
    SetBkMode(dc, TRANSPARENT);
    // White is also what CheckTransparentText counts to find the drawn letters, so the two must
    // change together.
    SetTextColor(dc, RGB(255, 255, 255));
    if (control == m_slider.Handle() || control == m_disabledSlider.Handle() || control == m_plainSlider.Handle())
      return skin::Get().sliderBrush;
    return skin::Get().hollowBrush;
  }
  void OnTimer(UINT_PTR) override {
    // A Windows timer repeats until killed. Killing it first keeps the checks from being started a
    // second time.
    KillTimer(m_hwnd, 1);
    if (runChecks) {
      RunChecks();
      EndDialog(g_failures);
    }
  }

 private:
  void RunChecks();
  void CheckBarGauge();
  void CheckChart();
  void CheckSliders();
  void CheckTransparentText();
  void CheckHoverButtons();
  void CheckSubclassing();

  COLORREF m_background = kBackgroundA;
  CMyProg m_bar;
  CLineChartCtrl m_chart;
  CMacSliderCtrl m_slider;
  CMacSliderCtrl m_disabledSlider;
  CMacSliderCtrl m_plainSlider;
  CTransparentStatic2 m_text;
  CHoverButton m_hoverButton;
  CCustomHoverButton m_pageButton;
};

BOOL Gallery::OnInitDialog() {
  MoveWindow(m_hwnd, 100, 100, 560, 300, TRUE);
  // Positions and sizes are pixels of the client area, not dialog units. The checks rely on them:
  // the bar's width of 200 and the chart's 100 by 81 are built into the coordinates they read.
  auto child = [this](const wchar_t* cls, DWORD style, int x, int y, int w, int h, UINT id) {
    return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_hwnd,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ui::Instance(), nullptr);
  };
  m_bar.Attach(child(L"STATIC", 0, 10, 10, 200, 16, 100));
  m_bar.BitmapStyle = 2;
  m_bar.SetColour(RGB(63, 225, 81));
  m_bar.SetRange(0, 100);
  // Half of the range on a bar 200 wide fills 100 pixels, the width CheckBarGauge works with.
  m_bar.SetPos(50);

  m_chart.Attach(child(CLineChartCtrl::kClassName, 0, 10, 40, 100, 81, 101));
  // The order of the Add calls gives the index for SetPos: 0 green, 1 red, 2 orange. The range is
  // 0 to 100 for each.
  m_chart.Add(RGB(63, 225, 81), 100, 0);
  m_chart.Add(RGB(243, 45, 27), 100, 0);
  m_chart.Add(RGB(250, 166, 39), 100, 0);

  m_slider.Attach(child(TRACKBAR_CLASSW, TBS_AUTOTICKS | TBS_ENABLESELRANGE | WS_TABSTOP, 230, 40, 200, 32, 102));
  m_disabledSlider.Attach(child(TRACKBAR_CLASSW, TBS_AUTOTICKS | TBS_ENABLESELRANGE | WS_TABSTOP, 230, 90, 200, 32, 103));
  // Unlike the other two this slider has no TBS_ENABLESELRANGE; it is the one whose thin channel
  // is checked.
  m_plainSlider.Attach(child(TRACKBAR_CLASSW, TBS_AUTOTICKS, 230, 190, 200, 32, 107));
  for (CMacSliderCtrl* slider : {&m_slider, &m_disabledSlider, &m_plainSlider}) {
    SendMessageW(slider->Handle(), TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageW(slider->Handle(), TBM_SETTICFREQ, 10, 0);
    // Position 50 keeps the thumb clear of the points read near the channel's left end and in the
    // selection, and is where the keyboard check starts.
    SendMessageW(slider->Handle(), TBM_SETPOS, TRUE, 50);
  }
  EnableWindow(m_disabledSlider.Handle(), FALSE);

  m_text.Attach(child(L"STATIC", SS_LEFT, 230, 140, 200, 20, 104));
  SetWindowTextW(m_text.Handle(), L"Transparent text");

  m_hoverButton.CreateButton(m_hwnd, 105);
  m_hoverButton.LoadBitmap(IDB_BUTTON_ABOUT);
  // SWP_NOSIZE makes the two zeros for the size ignored, so the button keeps the size it has after
  // LoadBitmap, which CheckHoverButtons compares with one frame.
  SetWindowPos(m_hoverButton.Handle(), nullptr, 10, 140, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_pageButton.CreateButton(m_hwnd, 106);
  m_pageButton.LoadBitmap(IDB_BUTTON_SETTINGS);
  SetWindowPos(m_pageButton.Handle(), nullptr, 10, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  SetFocus(m_slider.Handle());
  // The checks wait for a timer because a dialog is normally not yet on the screen during its
  // initialisation, so there would be no pixels to read.
  SetTimer(m_hwnd, 1, 300, nullptr);
  // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to a
  // control of its own choice.
  return FALSE;
}

void Gallery::CheckBarGauge() {
  HWND bar = m_bar.Handle();
  std::string detail;
  const Picture left(IDB_BAR_STYLE2_LEFT), middle(IDB_BAR_STYLE2_MIDDLE), right(IDB_BAR_STYLE2_RIGHT);
  Repaint(bar);
  // The filled part is 100 pixels wide: the left piece covers 0 to 6, the one-pixel middle piece
  // is repeated over 7 to 92, and the right piece covers 93 to 99. The pieces are 13 high, so row
  // 14 is below them.
  bool ok = Shows(bar, 0, 0, left, 0, 0, 7, 13, &detail);
  for (int x = 7; ok && x <= 92; ++x) ok = Shows(bar, x, 0, middle, 0, 0, 1, 13, &detail);
  ok = ok && Shows(bar, 93, 0, right, 0, 0, 7, 13, &detail);
  Report("bar_half_pieces_at_0_7_93", ok, detail);
  // Below the pieces, the bar is the base colour lightened twice; past it the field.
  const COLORREF bar14 = PixelOf(bar, 50, 14);
  Report("bar_colour_lightened_twice", bar14 == Lighten(Lighten(RGB(63, 225, 81))), Hex(bar14));
  const COLORREF field = PixelOf(bar, 150, 14);
  const COLORREF frame = PixelOf(bar, 199, 8);
  Report("bar_field_and_frame", field == RGB(217, 223, 231) && frame == RGB(189, 201, 211),
         Hex(field) + " " + Hex(frame));

  // 150 is clamped to 100, which fills all 200 pixels and puts the right piece at 193. Only
  // UpdateWindow follows, so SetPos itself has to ask for the redraw.
  m_bar.SetPos(150);
  UpdateWindow(bar);
  Report("bar_clamped_full", m_bar.Pos() == 100 && Shows(bar, 193, 0, right, 0, 0, 7, 13, &detail), detail);
  m_bar.SetPos(-5);
  UpdateWindow(bar);
  // This point lies within the left piece whenever the bar is filled, so the field's colour here
  // means that nothing was drawn.
  const COLORREF empty = PixelOf(bar, 3, 6);
  Report("bar_empty_shows_field", m_bar.Pos() == 0 && empty == RGB(217, 223, 231), Hex(empty));
  m_bar.SetPos(50);
  UpdateWindow(bar);
}

void Gallery::CheckChart() {
  HWND chart = m_chart.Handle();
  constexpr COLORREF kGrid = RGB(0, 128, 0);
  constexpr COLORREF kGreen = RGB(63, 225, 81);
  // Counts the pixels of exactly this colour in one column; 81 is the full height of the chart, an
  // unbroken vertical line.
  auto column = [chart](int x, COLORREF colour) {
    int count = 0;
    for (int y = 0; y < 81; ++y) count += PixelOf(chart, x, y) == colour ? 1 : 0;
    return count;
  };
  UpdateWindow(chart);
  // A fresh chart is a dark-green grid on black.
  Report("chart_starts_as_grid", column(50, kGrid) > 0 && column(50, RGB(0, 0, 0)) > 0 && m_chart.HasPicture());

  // Three series were added, so 2 is the last index; index 3 has to give 0.
  Report("chart_setpos_index_out_of_range", m_chart.SetPos(3, 70) == 0);
  m_chart.SetPos(0, 50);
  m_chart.SetPos(1, 100);
  m_chart.SetPos(2, 150);  // clamped to 100
  m_chart.Go();
  UpdateWindow(chart);
  // First step: a grid line at W - 2 over the whole height, no series lines.
  int seriesPixels = 0;
  for (int x = 90; x < 100; ++x) seriesPixels += column(x, kGreen);
  Report("chart_first_step_grid_line_no_series", column(98, kGrid) == 81 && seriesPixels == 0,
         std::to_string(column(98, kGrid)) + " grid, " + std::to_string(seriesPixels) + " series");

  // The second comparison also proves the clamping: 150 was set before, and 100 comes back as the
  // old value.
  Report("chart_setpos_returns_old", m_chart.SetPos(0, 50) == 50 && m_chart.SetPos(2, 100) == 100);
  m_chart.SetPos(1, 100);
  m_chart.Go();
  UpdateWindow(chart);
  // Second step: no grid line; the available series ends at y 40 (50 of 0-100
  // on a height of 81); the grid line of the first step moved 4 to the left.
  const COLORREF at40 = PixelOf(chart, 97, 40);
  const COLORREF top = PixelOf(chart, 97, 0);
  // Rows 10 to 30 hold no series: there the grid line shows whole or not at all.
  auto gridRows = [chart](int x) {
    int count = 0;
    for (int y = 10; y <= 30; ++y) count += PixelOf(chart, x, y) == RGB(0, 128, 0) ? 1 : 0;
    return count;
  };
  Report("chart_second_step_segments", at40 == kGreen && top == RGB(250, 166, 39) && gridRows(98) < 21 &&
                                           column(94, kGrid) == 81,
         Hex(at40) + " " + Hex(top) + " grid rows at 98: " + std::to_string(gridRows(98)));
  m_chart.Go();
  UpdateWindow(chart);
  // The vertical line comes with every second step: one is new at 98, and the first has moved from
  // 98 over 94 to 90. At 98 only the 21 rows from 10 to 30 are counted, as series lines may cross
  // the others.
  Report("chart_third_step_grid_line", gridRows(98) == 21 && column(90, kGrid) == 81,
         std::to_string(gridRows(98)) + " " + std::to_string(column(90, kGrid)));
}

void Gallery::CheckSliders() {
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF;
  const COLORREF face = GetSysColor(COLOR_BTNFACE) & 0xFFFFFF;
  const SliderColours colours = m_slider.Colours();
  for (CMacSliderCtrl* slider : {&m_slider, &m_disabledSlider}) {
    const bool enabled = slider == &m_slider;
    HWND window = slider->Handle();
    Repaint(window);
    RECT thumb{}, channel{};
    // The trackbar is asked for its rectangles, since the thumb's size and place are its own; the
    // points read below are offsets from them.
    SendMessageW(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessageW(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int mid = (thumb.left + thumb.right) / 2;
    const COLORREF outlineTop = PixelOf(window, mid, thumb.top);
    const COLORREF inside = PixelOf(window, mid, thumb.top + 3);
    const COLORREF grip = PixelOf(window, thumb.left + 3, thumb.top + 8);
    // Six pixels in from the left end, well away from the thumb in the middle of the range.
    const COLORREF channelInside = PixelOf(window, channel.left + 6, (channel.top + channel.bottom) / 2);
    const std::string detail = "outline " + Hex(outlineTop) + " face " + Hex(inside) + " grip " + Hex(grip) +
                               " channel " + Hex(channelInside);
    if (enabled) {
      Report("slider_thumb_drawn_by_the_control", outlineTop == frame && inside == colours.face, detail);
      Report("slider_grip_lines", grip == colours.dark2, detail);
      Report("slider_channel_window_colour", channelInside == colours.channel, detail);
    } else {
      Report("slider_disabled_no_grip", grip == colours.face && outlineTop == frame, detail);
      Report("slider_disabled_channel_face_colour", channelInside == face, detail);
    }
  }
  // A selection is filled in the selection colour over its span.
  {
    HWND window = m_slider.Handle();
    SendMessageW(window, TBM_SETSEL, TRUE, MAKELPARAM(10, 40));
    UpdateWindow(window);
    RECT channel{};
    SendMessageW(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // 25 is the middle of the selection from 10 to 40, so the point is inside it at either
    // rounding and left of the thumb at 50.
    const int x = channel.left + (channel.right - channel.left) * 25 / 100;
    const COLORREF selected = PixelOf(window, x, (channel.top + channel.bottom) / 2 + 1);
    Report("slider_selection_filled", selected == colours.selection, Hex(selected));
    SendMessageW(window, TBM_CLEARSEL, TRUE, 0);
  }
  // The pages' sliders have the thin channel: no fill, a face-blend line on top
  // and an edge-highlight line below, the parent's brush in between.
  {
    HWND window = m_plainSlider.Handle();
    Repaint(window);
    RECT channel{};
    SendMessageW(window, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    const int x = channel.left + 10;
    const COLORREF topLine = PixelOf(window, x, channel.top);
    // A RECT's bottom is one past its last row, so this line is just below the channel rectangle,
    // while the top line is in its first row.
    const COLORREF bottomLine = PixelOf(window, x, channel.bottom);
    const COLORREF between = PixelOf(window, x, channel.top + 2);
    Report("slider_thin_channel_lines",
           topLine == colours.faceBlend && bottomLine == colours.edgeHighlight && between == skin::kSliderBrushColour,
           Hex(topLine) + " " + Hex(bottomLine) + " " + Hex(between));
  }
  // Keyboard and position stay the trackbar's own.
  SendMessageW(m_slider.Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  const LRESULT position = SendMessageW(m_slider.Handle(), TBM_GETPOS, 0, 0);
  Report("slider_keyboard_moves", position == 51, std::to_string(position));
}

void Gallery::CheckTransparentText() {
  HWND text = m_text.Handle();
  Repaint(text);
  // Near the lower right corner of the 200 by 20 control, beyond the end of the text, so only
  // background is read.
  const COLORREF before = PixelOf(text, 195, 18);
  Report("text_shows_parent_background", before == kBackgroundA && m_text.HasSnapshot(), Hex(before));
  // The snapshot is kept: the parent turning blue does not show behind the text.
  m_background = kBackgroundB;
  RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // Set after the parent has turned blue, so the control has to draw again and would show blue if
  // it took its background anew.
  SetWindowTextW(text, L"Changed text");
  const COLORREF after = PixelOf(text, 195, 18);
  // Bare dialog background, 5 pixels left of the text control; it proves that the parent really
  // did change.
  const COLORREF parent = PixelOf(m_hwnd, 225, 150);
  Report("text_keeps_its_snapshot", after == kBackgroundA && parent == kBackgroundB, Hex(after) + " " + Hex(parent));
  int white = 0;
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 16; ++y) white += PixelOf(text, x, y) == RGB(255, 255, 255) ? 1 : 0;
  Report("text_drawn_over_snapshot", white > 10, std::to_string(white) + " text pixels");
}

void Gallery::CheckHoverButtons() {
  std::string detail;
  HWND hover = m_hoverButton.Handle();
  HWND page = m_pageButton.Handle();
  RECT rect;
  GetWindowRect(hover, &rect);
  Report("hover_button_sized_to_one_frame",
         rect.right - rect.left == 40 && rect.bottom - rect.top == 21 && m_hoverButton.FrameWidth() == 40);
  GetWindowRect(page, &rect);
  Report("page_button_sized_to_one_frame", rect.right - rect.left == 163 && rect.bottom - rect.top == 27);

  const Picture about(IDB_BUTTON_ABOUT), settings(IDB_BUTTON_SETTINGS);
  Repaint(hover);
  Report("hover_button_normal", Shows(hover, 0, 0, about, 0, 0, 40, 21, &detail), detail);
  // The message is sent by hand, so the real mouse plays no part. UpdateWindow adds no invalid
  // area of its own, so the highlight appears only if the control reacted to the message.
  SendMessageW(hover, WM_MOUSEHOVER, 0, 0);
  UpdateWindow(hover);
  // The frames lie side by side in the picture: with a width of 40, x 80 is the third one. For the
  // page button's 163 the second starts at 163 and the third at 326.
  Report("hover_button_highlighted_on_hover", Shows(hover, 0, 0, about, 80, 0, 40, 21, &detail), detail);
  Repaint(hover);
  Report("hover_button_normal_on_next_repaint", Shows(hover, 0, 0, about, 0, 0, 40, 21, &detail), detail);

  m_pageButton.Selected = 1;
  Repaint(page);
  Report("page_button_selected_pressed", Shows(page, 0, 0, settings, 163, 0, 163, 27, &detail), detail);
  SendMessageW(page, WM_MOUSEHOVER, 0, 0);
  UpdateWindow(page);
  Report("page_button_selected_ignores_hover", Shows(page, 0, 0, settings, 163, 0, 163, 27, &detail), detail);
  // The hover sent while the button was selected was not drawn but remembered: once deselected it
  // shows the third frame, and goes on doing so until WM_MOUSELEAVE. The other button loses its
  // highlight at the next repaint.
  m_pageButton.Selected = 0;
  Repaint(page);
  Report("page_button_keeps_hover", Shows(page, 0, 0, settings, 326, 0, 163, 27, &detail), detail);
  SendMessageW(page, WM_MOUSELEAVE, 0, 0);
  UpdateWindow(page);
  Report("page_button_normal_after_leave", Shows(page, 0, 0, settings, 0, 0, 163, 27, &detail), detail);
}

void Gallery::RunChecks() {
  CheckBarGauge();
  CheckChart();
  CheckSliders();
  CheckTransparentText();
  CheckHoverButtons();
  CheckSubclassing();
}

// The window layer's subclassing: an object sees a control's messages and
// passes them on; letting go puts the control's own procedure back; under a
// later subclass it cannot, and messages still reach the control through it,
// for the next object too, until the window goes.
void Gallery::CheckSubclassing() {
  // Created without WS_VISIBLE, since only messages and procedures are checked here, not pixels.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 10, m_hwnd, nullptr, ui::Instance(), nullptr);
  // Taken before any object attaches, to compare with once the first one has let go.
  const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
  {
    CountingControl first;
    first.Attach(window);
    SetWindowTextW(window, L"one");
    Report("subclass_sees_and_passes_on", first.texts == 1 && TextOf(window) == L"one" &&
                                              ui::Wnd::FromHandle(window) == &first);
  }
  Report("subclass_let_go_puts_the_procedure_back",
         GetWindowLongPtrW(window, GWLP_WNDPROC) == own && !ui::Wnd::FromHandle(window));

  // On the heap, so that it can be deleted at a chosen moment, while OutsideProc is still
  // installed above it.
  auto* second = new CountingControl();
  second->Attach(window);
  g_belowOutside = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OutsideProc)));
  // Putting the old procedure back now would cut OutsideProc out of the chain. g_belowOutside goes
  // on being called after the object is gone, so what it points to must work without it.
  delete second;  // lets go under the outside subclass
  SetWindowTextW(window, L"two");
  Report("subclass_under_another_passes_on", g_outsideTexts == 1 && TextOf(window) == L"two" &&
                                                 !ui::Wnd::FromHandle(window));
  CountingControl third;
  // "three" has to pass both the new object and OutsideProc, once each: `texts` becomes 1 and
  // g_outsideTexts goes from 1 to 2.
  const bool attached = third.Attach(window);
  SetWindowTextW(window, L"three");
  Report("subclass_taken_over_under_another",
         attached && third.texts == 1 && g_outsideTexts == 2 && TextOf(window) == L"three");
  ::DestroyWindow(window);
  // `third` is still in scope here, so its handle must have been cleared by the window's
  // destruction and not by its destructor.
  Report("subclass_ends_with_its_window", !third.Handle() && !ui::Wnd::FromHandle(window));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Registers the trackbar class, among others; without it the sliders' windows could not be
  // created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  Gallery gallery;
  // Anything but "show" as the first argument, or no argument at all, runs the checks.
  gallery.runChecks = !(argc > 1 && std::wcscmp(argv[1], L"show") == 0);
  gallery.DoModal(nullptr);
  if (gallery.runChecks) std::printf("failures %d\n", g_failures);
  return g_failures;
}
