#include "panel/pages/gen_dlg.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"

CgenDlg::CgenDlg() : CSkinPage(IDD_MEMORY_STATUS) {}

void CgenDlg::PaintDecoration(HDC dc) {
  skin::DrawBitmap(dc, IDB_STATUS_RIBBON, 11, 85, 563, 29);
  skin::DrawBitmap(dc, IDB_CHART_BOTTOM_SHADOW, 92, 260, 455, 4);
  skin::DrawBitmap(dc, IDB_CHART_RIGHT_SHADOW, 546, 171, 3, 93);
  skin::DrawBitmap(dc, IDB_METER, 24, 170, 53, 94);
  skin::DrawHeading(dc, L"Control your System Cache", 24, 22, 250, 100);
  skin::DrawHeading(dc, L"Memory Usage", 24, 118, 250, 170);
}
