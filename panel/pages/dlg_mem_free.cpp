#include "panel/pages/dlg_mem_free.h"

#include <initializer_list>

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgMemFree::CDlgMemFree() : CSkinPage(IDD_MEMORY_FURLEX) {}

void CDlgMemFree::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_FURLEX, L"Memory Furlex Plus");
  for (int y : {130, 190}) skin::DrawSliderGroove(dc, y);
}
