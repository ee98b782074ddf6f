// CSkinPage: what the seven pages of the main window share. Each is a child
// dialog of the main window, hidden until the main window shows it; it paints
// the page background under its controls, owns one tooltip control and relays
// every pre-translated message to it first.
#pragma once
#include <windows.h>

#include <cstddef>

#include "settings/policy.h"
#include "ui/tooltip.h"
#include "ui/window.h"

class CSkinPage : public ui::Dialog {
 public:
  explicit CSkinPage(UINT templateId) : ui::Dialog(templateId) {}

  bool PreTranslateMessage(MSG* message) override;

  // A control of a setting that Group Policy can pin.
  struct PolicyControl {
    SettingId setting;
    int id;
  };

 protected:
  bool OnEraseBkgnd(HDC dc) override;
  bool OnPaint() override;
  // The page's own decoration, drawn over the background on every paint.
  virtual void PaintDecoration(HDC /*dc*/) {}
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;

  // Disables the controls whose setting a policy pins, each with a tip saying
  // that the organisation manages it (given once). Called after every change
  // of the page's own enabling, so that none of them comes back.
  void DisablePinnedControls(const PolicyControl* controls, std::size_t count);
  template <std::size_t N>
  void DisablePinnedControls(const PolicyControl (&controls)[N]) {
    DisablePinnedControls(controls, N);
  }

  ui::ToolTipCtrl m_toolTip;

 private:
  bool m_pinnedTipsGiven = false;
};
