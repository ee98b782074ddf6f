#include "panel/pages/dlg_optimize.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgOptimize::CDlgOptimize() : CSkinPage(IDD_OPTIMIZE) {}

void CDlgOptimize::PaintDecoration(HDC dc) {
  skin::DrawBitmap(dc, IDB_PICTURE_OPTIMIZE, 30, 40, 63, 50);
  skin::DrawBitmap(dc, IDB_PICTURE_CACHE, 30, 215, 60, 60);
  skin::DrawHeading(dc, L"Optimize System Memory", 105, 35, 400, 100);
  skin::DrawHeading(dc, L"System Cache", 105, 210, 450, 230);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 53, 400, 1);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 228, 400, 1);
}
