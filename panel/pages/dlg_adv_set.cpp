#include "panel/pages/dlg_adv_set.h"

#include <initializer_list>

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgAdvSet::CDlgAdvSet() : CSkinPage(IDD_ADVANCED) {}

void CDlgAdvSet::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_ADVANCED, L"Advance Settings");
  for (int y : {85, 152, 217}) skin::DrawSliderGroove(dc, y);
}
