// CDlgMemFree: the Memory Furlex page (template 132). The user switches the RAM
// squeeze on or off (MemoryFurlexPlus), sets the memory floor the service keeps
// free (RamAvailable, in fifty-fourths of the machine's floor limit) and the
// automatic optimisation (IsAutoOptHour, AutoOptHour). Every change is stored at
// once; the Furlex group of controls is enabled exactly while Furlex is on.
#pragma once
#include <windows.h>

#include <cstdint>

#include "panel/controls/mac_slider_ctrl.h"
#include "panel/controls/transparent_static.h"
#include "panel/pages/skin_page.h"

class CDlgMemFree : public CSkinPage {
 public:
  CDlgMemFree();

 protected:
  // Re-reads the settings and shows them (after a mode change or a profile
  // import on the mode page); the Furlex group follows the stored flag.
  void OnSettingsChanged() override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void PaintDecoration(HDC dc) override;

 private:
  // Floor limit, floor slider, Furlex radios, hours slider, check box and the
  // Furlex group from the stored settings (setFloorRange: also the floor range).
  void LoadSettings(bool setFloorRange);
  void EnableFurlexGroup(bool enable);
  // Shows the floor and stores the hours slider's position as AutoOptHour (not
  // while the slider shows a policy's value).
  void UpdateLabels();
  void OnFurlexRadio(bool enable);
  void OnAutoOptimizeBox();
  void OnSliderMoved();

  std::uint32_t m_floorLimit = 0;  // F (MB), kept between events
  CMacSliderCtrl m_floorSlider;
  CMacSliderCtrl m_hoursSlider;
  CTransparentStatic2 m_floorLabel;
  CTransparentStatic2 m_floorLimitLabel;
  CTransparentStatic2 m_hoursLabel;
};
