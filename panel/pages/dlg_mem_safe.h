#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Data Safe page (template 133).
class CDlgMemSafe : public CSkinPage {
 public:
  CDlgMemSafe();

 protected:
  void PaintDecoration(HDC dc) override;
};
