#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Optimise page (template 220).
class CDlgOptimize : public CSkinPage {
 public:
  CDlgOptimize();

 protected:
  void PaintDecoration(HDC dc) override;
};
