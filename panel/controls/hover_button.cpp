/*
 * Paints a button from the frames of a skin picture and follows the pointer over it. Mouse
 * messages change m_hover and invalidate the window; the draw request then arrives through
 * OnReflectedMessage and reaches the virtual DrawItem, which chooses a frame and has DrawFrame
 * copy it. LoadBitmap must have named a strip, or DrawFrame paints nothing.
 */
#include "panel/controls/hover_button.h"

#include "panel/controls/strip_frame.h"
#include "panel/skin_bitmap.h"
#include "resources/resource_tw.h"

namespace {

// The hand cursor: loaded by the first hover button, kept for the whole run.
HCURSOR g_handCursor = nullptr;

}  // namespace

CHoverButton::CHoverButton() {
  // A failed load leaves the handle null, so the next button constructed tries again.
  if (!g_handCursor) g_handCursor = LoadCursorW(ui::Instance(), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
}

HWND CHoverButton::CreateButton(HWND parent, UINT id) {
  // The window starts with no size; LoadBitmap gives it one, and only if the window already
  // exists, so call it after this.
  return Create(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, 0, parent, id);
}

BOOL CHoverButton::LoadBitmap(UINT bitmapId) {
  m_strip = bitmapId;
  BITMAP info{};
  // A missing picture leaves info all zero, and the frame size is then worked out from 0 by 0.
  if (HBITMAP strip = skin::Picture(m_strip)) GetObjectW(strip, sizeof info, &info);
  const FrameSize frame = StripFrameSize(info.bmWidth, info.bmHeight);
  m_frameWidth = frame.width;
  m_frameHeight = frame.height;
  if (m_hwnd) SetWindowPos(m_hwnd, nullptr, 0, 0, m_frameWidth, m_frameHeight, SWP_NOMOVE | SWP_NOOWNERZORDER);
  return TRUE;
}

bool CHoverButton::OnReflectedMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
  if (message != WM_DRAWITEM) return false;
  DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  result = TRUE;
  return true;
}

void CHoverButton::DrawFrame(HDC dc, int frame) {
  HBITMAP strip = m_strip ? skin::Picture(m_strip) : nullptr;
  if (!strip) return;
  ui::MemoryDc memory(dc);
  if (!memory) return;
  // Declared after memory so that it is destroyed first: the strip leaves the DC before the DC
  // goes away.
  ui::SelectGuard select(memory.Get(), strip);
  // Frames lie side by side: with a frame width of 40, frame 2 is copied from x = 80.
  BitBlt(dc, 0, 0, m_frameWidth, m_frameHeight, memory.Get(), frame * m_frameWidth, 0, SRCCOPY);
}

void CHoverButton::DrawItem(const DRAWITEMSTRUCT& item) {
  HoverDrawState state{(item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_FOCUS) != 0, m_hover != FALSE,
                       false};
  const StripFrame frame = ChooseHoverFrame(state, false);
  DrawFrame(item.hDC, frame);
  m_hover = state.hover ? TRUE : FALSE;
}

void CCustomHoverButton::DrawItem(const DRAWITEMSTRUCT& item) {
  HoverDrawState state{(item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_FOCUS) != 0, m_hover != FALSE,
                       Selected != 0};
  DrawFrame(item.hDC, ChooseHoverFrame(state, true));
}

LRESULT CHoverButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // One tracking request lasts until the pointer leaves, so further moves do not repeat it. If
      // the request fails, m_tracking stays zero and the next move tries again.
      if (!m_tracking) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_hwnd;
        track.dwHoverTime = 1;
        m_tracking = TrackMouseEvent(&track);
      }
      m_cursor = g_handCursor;
      break;
    case WM_MOUSEHOVER:
      m_hover = TRUE;
      InvalidateRect(m_hwnd, nullptr, FALSE);
      m_cursor = g_handCursor;
      break;
    case WM_MOUSELEAVE:
      // The system has dropped the request by now; without this reset the next entry would never
      // ask for hover and leave messages.
      m_tracking = FALSE;
      m_hover = FALSE;
      InvalidateRect(m_hwnd, nullptr, FALSE);
      m_cursor = nullptr;
      break;
    case WM_SETCURSOR:
      if (m_useHandCursor && m_cursor) {
        SetCursor(m_cursor);
        // Returning TRUE ends the processing here; default handling would put the class cursor
        // back.
        return TRUE;
      }
      break;
    default:
      break;
  }
  return Default(message, wParam, lParam);
}
