// CSkinPage: what the pages of the main window (panel/page_table.h) share. Each
// is a child dialog of the main window, hidden until the main window shows it;
// it paints the page background under its controls, owns one tooltip control
// and relays every pre-translated message to it first.
//
// Pages never call each other. A page that changed stored settings other pages
// show (a mode change, a profile import) calls AnnounceSettingsChanged; the
// main window then sends kSettingsChangedMessage to every page, and each page
// that shows such settings reads them again in OnSettingsChanged.
#pragma once
#include <windows.h>

#include <cstddef>

#include "settings/policy.h"
#include "ui/tooltip.h"
#include "ui/window.h"

// Sent by a page to the main window, and by the main window to every page, when
// stored settings changed.
constexpr UINT kSettingsChangedMessage = WM_APP + 1;

class CSkinPage : public ui::Dialog {
 public:
  explicit CSkinPage(UINT templateId) : ui::Dialog(templateId) {}

  bool PreTranslateMessage(MSG* message) override;

  // The main window has given every control its font; a page with controls in
  // a font of its own sets it again here.
  virtual void OnMainFontSet() {}
  // A control of a setting that Group Policy can pin.
  struct PolicyControl {
    SettingId setting;
    int id;
  };

 protected:
  // Stored settings changed (see above); the page shows them again.
  virtual void OnSettingsChanged() {}
  // Tells the main window, which tells every page, this one included.
  void AnnounceSettingsChanged();
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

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

  // A page that stores several settings at once notes, each time it loads its
  // controls from the settings, which of them show a policy's value; it stores
  // none of those (see StoreAdvancedSliders).
  void NotePinnedOnLoad() { m_shownPinned = PinnedSettings::Now(); }
  const PinnedSettings& ShownPinned() const { return m_shownPinned; }
  // As such a page is shown: loads its controls again (OnSettingsChanged) when
  // a policy came or went since they were loaded, so that a control never
  // shows a policy that has gone, nor hides one that has come.
  void ReloadIfPinningChanged();

  ui::ToolTipCtrl m_toolTip;

 private:
  bool m_pinnedTipsGiven = false;
  PinnedSettings m_shownPinned;
};
