#include "ui/tooltip.h"

#include <commctrl.h>

#include <utility>

#include "ui/window.h"

namespace ui {

ToolTipCtrl::~ToolTipCtrl() { Destroy(); }

bool ToolTipCtrl::Create(HWND parent) {
  if (m_hwnd) return true;
  m_hwnd = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, Instance(),
                           nullptr);
  if (!m_hwnd) return false;
  SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void ToolTipCtrl::Destroy() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
}

void ToolTipCtrl::SetMaxTipWidth(int pixels) {
  if (m_hwnd) SendMessageW(m_hwnd, TTM_SETMAXTIPWIDTH, 0, pixels);
}

void ToolTipCtrl::SetDisplayTime(int milliseconds) {
  if (m_hwnd) SendMessageW(m_hwnd, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(milliseconds, 0));
}

bool ToolTipCtrl::AddTool(HWND control, const wchar_t* text) {
  if (!m_hwnd || !control) return false;
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = TTF_IDISHWND;
  info.hwnd = GetParent(control);
  info.uId = reinterpret_cast<UINT_PTR>(control);
  info.hinst = Instance();
  info.lpszText = const_cast<wchar_t*>(text);
  return SendMessageW(m_hwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool ToolTipCtrl::AddAreaTool(HWND owner, UINT_PTR id, const RECT& area, const wchar_t* text) {
  if (!m_hwnd || !owner) return false;
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = owner;
  info.uId = id;
  info.rect = area;
  info.hinst = Instance();
  info.lpszText = const_cast<wchar_t*>(text);
  return SendMessageW(m_hwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void ToolTipCtrl::SetFont(const LOGFONTW& font, bool redraw) {
  Font made(CreateFontIndirectW(&font));
  if (!made) return;
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(made.Get()), redraw ? TRUE : FALSE);
  m_font = std::move(made);
}

void ToolTipCtrl::RelayEvent(const MSG* message) {
  if (!m_hwnd) return;
  switch (message->message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      SendMessageW(m_hwnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
      break;
    default:
      break;
  }
}

}  // namespace ui
