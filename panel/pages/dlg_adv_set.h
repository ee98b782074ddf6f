// CDlgAdvSet: the advanced cache settings page (template 131). Three sliders
// set the limits the service applies in custom mode: the cache ceiling
// (MaxCacheSize, in sixty-fourths of the machine's ceiling limit), the share of
// available memory (BasedOnRam) and the check interval (CacheCheck). Every
// slider movement stores all three values, except one whose slider shows a
// policy's value. The value controls are enabled only
// while the stored mode is custom; without administrative rights the whole page
// is disabled and says why.
#pragma once
#include <windows.h>

#include <cstdint>

#include "panel/controls/hover_button.h"
#include "panel/controls/mac_slider_ctrl.h"
#include "panel/controls/transparent_static.h"
#include "panel/pages/skin_page.h"

class CDlgAdvSet : public CSkinPage {
 public:
  CDlgAdvSet();

 protected:
  // Re-reads the three settings and shows them (after a mode change or a
  // profile import on the mode page). Enabled states stay as they are.
  void OnSettingsChanged() override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void PaintDecoration(HDC dc) override;

 private:
  // The ceiling limit of this machine (KB) from a fresh memory snapshot.
  static std::uint32_t CurrentCeilingLimit();
  // Shows the stored ceiling against the limit, lowering a ceiling above it.
  void LoadCeiling(std::uint32_t limit);
  void ShowShare(std::uint32_t basedOnRam);
  void ShowInterval(std::uint32_t cacheCheck);
  void EnableByMode();
  void OnSliderMoved();
  void OnDefaultInterval();

  CMacSliderCtrl m_ceilingSlider;
  CMacSliderCtrl m_shareSlider;
  CMacSliderCtrl m_intervalSlider;
  CTransparentStatic2 m_ceilingLabel;
  CTransparentStatic2 m_ceilingRightEnd;
  CTransparentStatic2 m_shareLabel;
  CTransparentStatic2 m_intervalLabel;
  CHoverButton m_defaultIntervalButton;
};
