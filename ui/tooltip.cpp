/*
 * Tools and settings collect in members while there is no tooltip window, and go straight to the
 * window once there is one. RelayEvent triggers the change by calling MakeWindow, which replays
 * the stored font, width, delay and tools. Create has to come first, because tools are refused
 * while no parent is set.
 */
#include "ui/tooltip.h"

#include <commctrl.h>

#include <utility>

#include "ui/window.h"

namespace ui {

ToolTipCtrl::~ToolTipCtrl() { Destroy(); }

bool ToolTipCtrl::Create(HWND parent) {
  if (!parent || !IsWindow(parent)) return false;
  m_parent = parent;
  return true;
}

bool ToolTipCtrl::MakeWindow() {
  if (m_hwnd) return true;
  // The parent is checked again because it may have been destroyed since Create.
  if (!m_parent || !IsWindow(m_parent)) return false;
  m_hwnd = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_parent, nullptr, Instance(),
                           nullptr);
  if (!m_hwnd) return false;
  SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (m_font) SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
  if (m_maxTipWidth >= 0) SendMessageW(m_hwnd, TTM_SETMAXTIPWIDTH, 0, m_maxTipWidth);
  if (m_displayTime >= 0) SendMessageW(m_hwnd, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(m_displayTime, 0));
  for (const Tool& tool : m_pending) SendTool(tool);
  m_pending.clear();
  m_pending.shrink_to_fit();
  return true;
}

// Clearing the parent makes tools refused until Create is called again. Font, width and display
// time stay and apply to the next window.
void ToolTipCtrl::Destroy() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
  m_parent = nullptr;
  m_pending.clear();
}

void ToolTipCtrl::SetMaxTipWidth(int pixels) {
  m_maxTipWidth = pixels;
  if (m_hwnd) SendMessageW(m_hwnd, TTM_SETMAXTIPWIDTH, 0, pixels);
}

void ToolTipCtrl::SetDisplayTime(int milliseconds) {
  m_displayTime = milliseconds;
  if (m_hwnd) SendMessageW(m_hwnd, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(milliseconds, 0));
}

bool ToolTipCtrl::SendTool(const Tool& tool) {
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.uFlags = tool.flags;
  info.hwnd = tool.owner;
  info.uId = tool.id;
  info.rect = tool.area;
  info.hinst = Instance();
  info.lpszText = const_cast<wchar_t*>(tool.text.c_str());
  return SendMessageW(m_hwnd, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool ToolTipCtrl::AddOrKeep(Tool tool) {
  if (!m_parent) return false;
  if (m_hwnd) return SendTool(tool);
  // True for a queued tool means only that it was kept; the control sees it when MakeWindow sends
  // it.
  m_pending.push_back(std::move(tool));
  return true;
}

bool ToolTipCtrl::AddTool(HWND control, const wchar_t* text) {
  if (!control) return false;
  // TTF_IDISHWND makes the id the control's handle, so the rectangle is left empty.
  return AddOrKeep({TTF_IDISHWND, GetParent(control), reinterpret_cast<UINT_PTR>(control), RECT{}, text});
}

bool ToolTipCtrl::AddAreaTool(HWND owner, UINT_PTR id, const RECT& area, const wchar_t* text) {
  if (!owner) return false;
  return AddOrKeep({0, owner, id, area, text});
}

void ToolTipCtrl::SetFont(const LOGFONTW& font, bool redraw) {
  Font made(CreateFontIndirectW(&font));
  if (!made) return;
  // The window gets the new font before m_font is replaced, so it is not left using the old
  // handle.
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(made.Get()), redraw ? TRUE : FALSE);
  m_font = std::move(made);
}

void ToolTipCtrl::RelayEvent(const MSG* message) {
  switch (message->message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // With no tool waiting, no window is made and the message is dropped. If making it fails,
      // the tools stay queued and the next mouse message tries again.
      if (!m_hwnd && (m_pending.empty() || !MakeWindow())) return;
      SendMessageW(m_hwnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
      break;
    default:
      break;
  }
}

}  // namespace ui
