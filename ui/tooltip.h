// ToolTipCtrl: the tooltip every control-panel window owns, on the common
// controls' tooltip. One tip per control, wrapped at a maximum width, in a
// font of the owner's choosing; the owner relays its messages to it.
#pragma once
#include <windows.h>

#include "ui/gdi.h"

namespace ui {

class ToolTipCtrl {
 public:
  ToolTipCtrl() = default;
  ~ToolTipCtrl();
  ToolTipCtrl(const ToolTipCtrl&) = delete;
  ToolTipCtrl& operator=(const ToolTipCtrl&) = delete;

  // A top-most pop-up owned by the parent window. False on failure.
  bool Create(HWND parent);
  void Destroy();

  void SetMaxTipWidth(int pixels);
  // How long a tip stays up (the auto-pop delay).
  void SetDisplayTime(int milliseconds);
  // The whole control is the tool; the text may be several sentences long.
  bool AddTool(HWND control, const wchar_t* text);
  // A tool over an area of the owner's client area, id unique among the owner's
  // area tools: the tip of a disabled control, whose mouse messages the owner gets.
  bool AddAreaTool(HWND owner, UINT_PTR id, const RECT& area, const wchar_t* text);
  // The tooltip keeps its own font made from the description.
  void SetFont(const LOGFONTW& font, bool redraw);
  // Passes mouse messages on so that tips appear on hover; others are ignored.
  void RelayEvent(const MSG* message);

  HWND Handle() const { return m_hwnd; }

 private:
  HWND m_hwnd = nullptr;
  Font m_font;
};

}  // namespace ui
