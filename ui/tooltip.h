// ToolTipCtrl: the tooltip every control-panel window owns, on the common
// controls' tooltip. One tip per control, wrapped at a maximum width, in a
// font of the owner's choosing; the owner relays its messages to it.
//
// The tooltip window is made when the owner first relays a mouse message to
// it, not when the owner sets it up: a window nobody points at costs its start
// nothing. Until then the tools and settings given are kept and handed to the
// window as it is made, so that the owner sets up the same way either side.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "ui/gdi.h"

namespace ui {

class ToolTipCtrl {
 public:
  ToolTipCtrl() = default;
  ~ToolTipCtrl();
  ToolTipCtrl(const ToolTipCtrl&) = delete;
  ToolTipCtrl& operator=(const ToolTipCtrl&) = delete;

  // Owned by the parent window, a top-most pop-up once made (see above).
  // False when parent is no window.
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
  // Passes mouse messages on so that tips appear on hover, making the window
  // at the first one; others are ignored.
  void RelayEvent(const MSG* message);

  // The tooltip window; null until the first relayed mouse message.
  HWND Handle() const { return m_hwnd; }

 private:
  // A tool as TTM_ADDTOOL takes it, with its own copy of the text.
  struct Tool {
    UINT flags;
    HWND owner;
    UINT_PTR id;
    RECT area;
    std::wstring text;
  };

  bool MakeWindow();
  bool SendTool(const Tool& tool);
  bool AddOrKeep(Tool tool);

  HWND m_parent = nullptr;
  HWND m_hwnd = nullptr;
  Font m_font;
  int m_maxTipWidth = -1;  // -1: the tooltip's own
  int m_displayTime = -1;
  std::vector<Tool> m_pending;  // given before the window was made
};

}  // namespace ui
