#include "panel/pages/dlg_setings.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgSetings::CDlgSetings() : CSkinPage(IDD_SETTINGS) {}

void CDlgSetings::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_SETTINGS, L"Settings");
  skin::DrawBitmap(dc, IDB_PICTURE_PROFILES, 30, 250, 60, 60);
  skin::DrawHeading(dc, L"Profile Management", 105, 250, 450, 270);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 268, 400, 1);
}
