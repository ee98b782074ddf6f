// CPcDlg: the control panel's one top-level window. A caption-less, painted
// dialog of 750 x 550 pixels with a round region: a title strip, the header
// banner, the page buttons and the update button on the left, the page area on
// the right with the pages as hidden child dialogs (one shown at a time), the
// About, Help and close buttons, and the auto-close countdown that ends the
// control panel after about two minutes without navigation. The pages and
// their buttons come from panel/page_table.h, where things sit from
// panel/skin_layout.h. A page is made when it is first shown (the first row's
// at start-up): a page nobody opens costs the start nothing.
#pragma once
#include <windows.h>

#include <memory>

#include "panel/controls/hover_button.h"
#include "panel/page_table.h"
#include "panel/pages/skin_page.h"
#include "ui/tooltip.h"
#include "ui/window.h"

class CPcDlg : public ui::Dialog {
 public:
  CPcDlg();

  // Start-up choices (set before the window runs): the command to run after
  // 256 ms (a page's command or ID_ABOUT, 0 for none) and whether closing the
  // About box ends the program.
  int AboutOnly = 0;
  UINT StartCommand = 0;

  bool PreTranslateMessage(MSG* message) override;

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
  // One row of the page table: the page (none until first shown) and its button.
  struct PageEntry {
    PageRow row{};
    int index = 0;  // its place in the table
    std::unique_ptr<CSkinPage> page;
    CCustomHoverButton button;
  };

  // The entry's page, made and placed on first use; null when its window
  // cannot be made.
  CSkinPage* MakePage(PageEntry& entry);
  void CreateButtons();
  void ShowPage(UINT command);
  void CountDown();
  void RunAboutBox();
  void OpenHelp();
  PageEntry* FindPage(UINT command);
  // Tells every page made so far that stored settings changed (a page made
  // later reads them when it is made).
  void BroadcastSettingsChanged();

  ui::ToolTipCtrl m_toolTip;
  PageEntry m_pages[kPageCount];
  CSkinPage* m_currentPage = nullptr;
  int AutoClose = 1;
  CHoverButton m_updateButton;
  CHoverButton m_aboutButton;
  CHoverButton m_closeButton;
  CHoverButton m_helpButton;
  HICON m_icon = nullptr;
};
