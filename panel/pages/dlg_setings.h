#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

class CPcDlg;

// Mode page (template 130). The main window hands it its own handle and object
// right after creating it, so that the page can reach the main window.
class CDlgSetings : public CSkinPage {
 public:
  CDlgSetings();
  void SetMainWindow(HWND window, CPcDlg* object) {
    m_mainWindowHandle = window;
    m_mainWindow = object;
  }

 protected:
  void PaintDecoration(HDC dc) override;

  HWND m_mainWindowHandle = nullptr;
  CPcDlg* m_mainWindow = nullptr;
};
