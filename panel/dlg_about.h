// CDlgAbout: the About box, a painted picture (skin_layout::kAboutBox) with one
// button that closes it.
#pragma once
#include <windows.h>

#include "panel/controls/hover_button.h"
#include "ui/window.h"

class CDlgAbout : public ui::Dialog {
 public:
  CDlgAbout();

 protected:
  BOOL OnInitDialog() override;
  bool OnPaint() override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;

 private:
  CHoverButton m_closeButton;
};
