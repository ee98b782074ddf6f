#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Memory status page (template 129).
class CgenDlg : public CSkinPage {
 public:
  CgenDlg();

 protected:
  void PaintDecoration(HDC dc) override;
};
