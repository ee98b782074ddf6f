// CSkinPage: what the seven pages of the main window share. Each is a child
// dialog of the main window, hidden until the main window shows it; it paints
// the page background under its controls, owns one tooltip control and relays
// every pre-translated message to it first.
#pragma once
#include <windows.h>

#include "ui/tooltip.h"
#include "ui/window.h"

class CSkinPage : public ui::Dialog {
 public:
  explicit CSkinPage(UINT templateId) : ui::Dialog(templateId) {}

  bool PreTranslateMessage(MSG* message) override;

 protected:
  bool OnEraseBkgnd(HDC dc) override;
  bool OnPaint() override;
  // The page's own decoration, drawn over the background on every paint.
  virtual void PaintDecoration(HDC /*dc*/) {}
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;

  ui::ToolTipCtrl m_toolTip;
};
