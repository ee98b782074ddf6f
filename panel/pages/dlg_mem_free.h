#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Memory Furlex page (template 132).
class CDlgMemFree : public CSkinPage {
 public:
  CDlgMemFree();

 protected:
  void PaintDecoration(HDC dc) override;
};
