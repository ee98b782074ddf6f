#pragma once
#include <windows.h>

#include "panel/pages/skin_page.h"

// Windows tuning page (template 134).
class CDlgRegSet : public CSkinPage {
 public:
  CDlgRegSet();
  // Gives the five description texts the page's own font again (after the main
  // window has set its font on every control).
  void ApplyDescriptionFont() {}

 protected:
  void PaintDecoration(HDC dc) override;
};
