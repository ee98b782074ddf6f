// CDlgMemSafe: the Data Safe page (template 133). Two radio buttons store the
// DataSafe flag; the page shows the value read when it was created and, after
// that, whatever the user clicked.
#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

class CDlgMemSafe : public CSkinPage {
 public:
  CDlgMemSafe();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  void PaintDecoration(HDC dc) override;

 private:
  void ShowChoice(bool enabled);
};
