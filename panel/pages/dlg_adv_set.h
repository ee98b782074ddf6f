#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Advanced settings page (template 131).
class CDlgAdvSet : public CSkinPage {
 public:
  CDlgAdvSet();

 protected:
  void PaintDecoration(HDC dc) override;
};
