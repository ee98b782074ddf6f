// CDlgSetings: the mode page (template 130). The user chooses the service's
// operating mode (Settings: automatic, custom, workstation, server tune), which
// is stored at once and announced to the running service with its reload
// control, and saves or loads the whole configuration as a profile file. The
// page keeps no state of its own: its radio buttons and description always show
// the stored mode.
#pragma once
#include <windows.h>

#include <cstdint>

#include "panel/controls/hover_button.h"
#include "panel/controls/transparent_static.h"
#include "panel/pages/skin_page.h"

class CDlgSetings : public CSkinPage {
 public:
  CDlgSetings();

  // The filter of both file dialogs, as stored: "|" separates its parts.
  static const wchar_t kProfileFilter[];

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  void PaintDecoration(HDC dc) override;

 private:
  // Shows the stored mode (a value outside 0..3 leaves the page as it is).
  void RefreshMode();
  void OnModeChosen(std::uint32_t mode);
  void ShowDescription(std::uint32_t mode);
  void OnSaveProfile();
  void OnLoadProfile();
  void AddTips();

  CTransparentStatic2 m_description;
  CHoverButton m_saveButton;
  CHoverButton m_loadButton;
};
