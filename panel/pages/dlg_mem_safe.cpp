#include "panel/pages/dlg_mem_safe.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"

CDlgMemSafe::CDlgMemSafe() : CSkinPage(IDD_DATA_SAFE) {}

void CDlgMemSafe::PaintDecoration(HDC dc) { skin::DrawPageSkin(dc, IDB_PICTURE_DATA_SAFE, L"Data Safe"); }
