#include "panel/pages/dlg_reg_set.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgRegSet::CDlgRegSet() : CSkinPage(IDD_WINDOWS_TUNING) {}

void CDlgRegSet::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_TUNING, L"Fine Tune your Windows System");
}
