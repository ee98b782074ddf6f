// CPcDlg: the control panel's one top-level window. A caption-less, painted
// dialog of 750 x 550 pixels with a round region: a title strip, the header
// banner, seven page buttons and the update button on the left, the page area
// on the right with the seven pages as hidden child dialogs (one shown at a
// time), the About, Help and close buttons, and the auto-close countdown that
// ends the control panel after about two minutes without navigation.
#pragma once
#include <windows.h>

#include "panel/controls/hover_button.h"
#include "panel/pages/dlg_adv_set.h"
#include "panel/pages/dlg_mem_free.h"
#include "panel/pages/dlg_mem_safe.h"
#include "panel/pages/dlg_optimize.h"
#include "panel/pages/dlg_reg_set.h"
#include "panel/pages/dlg_setings.h"
#include "panel/pages/gen_dlg.h"
#include "ui/tooltip.h"
#include "ui/window.h"

class CPcDlg : public ui::Dialog {
 public:
  CPcDlg();

  // Start-up choices (set before the window runs): the page to bring forward
  // after 256 ms (1..7, 0 for none) and whether closing the About box ends the
  // program.
  int AboutOnly = 0;
  int StartPage = 0;

  bool PreTranslateMessage(MSG* message) override;

  // Pages reach each other through the main window.
  CDlgAdvSet& AdvancedPage() { return m_advancedPage; }
  CDlgMemFree& FurlexPage() { return m_furlexPage; }

  static constexpr int kWidth = 750;
  static constexpr int kHeight = 550;

 protected:
  void OnCreate() override;
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnOK() override;
  void OnTimer(UINT_PTR id) override;
  bool OnPaint() override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  struct PageEntry {
    UINT command;
    ui::Dialog* page;
    CCustomHoverButton* button;
  };

  void CreatePages();
  void CreateButtons();
  void ShowPage(UINT command);
  void CountDown();
  void RunAboutBox();
  void OpenHelp();
  const PageEntry* FindPage(UINT command) const;

  ui::ToolTipCtrl m_toolTip;
  CDlgSetings m_settingsPage;
  CDlgRegSet m_tuningPage;
  CDlgMemSafe m_dataSafePage;
  CDlgMemFree m_furlexPage;
  CDlgAdvSet m_advancedPage;
  CgenDlg m_statusPage;
  CDlgOptimize m_optimizePage;
  ui::Dialog* m_currentPage = nullptr;
  int AutoClose = 1;
  CCustomHoverButton m_statusButton;
  CCustomHoverButton m_optimizeButton;
  CCustomHoverButton m_settingsButton;
  CCustomHoverButton m_advancedButton;
  CCustomHoverButton m_dataSafeButton;
  CCustomHoverButton m_furlexButton;
  CCustomHoverButton m_tuningButton;
  CHoverButton m_updateButton;
  CHoverButton m_aboutButton;
  CHoverButton m_closeButton;
  CHoverButton m_helpButton;
  HICON m_icon = nullptr;
  PageEntry m_pages[7];
};
