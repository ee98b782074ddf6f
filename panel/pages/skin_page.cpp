#include "panel/pages/skin_page.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/mem_dc.h"

bool CSkinPage::PreTranslateMessage(MSG* message) {
  m_toolTip.RelayEvent(message);
  return false;
}

bool CSkinPage::OnEraseBkgnd(HDC dc) {
  skin::DrawBitmap(dc, IDB_PAGE_BACKGROUND, 0, 0, 582, 443);
  return true;
}

bool CSkinPage::OnPaint() {
  ui::PaintDc paint(m_hwnd);
  RECT client;
  GetClientRect(m_hwnd, &client);
  CMemDC dc(paint.Get(), &client);
  skin::DrawBitmap(dc, IDB_PAGE_BACKGROUND, 0, 0, 582, 443);
  PaintDecoration(dc);
  return true;
}

HBRUSH CSkinPage::OnCtlColor(HDC dc, HWND, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  return skin::PageControlColours(dc, skin::Get().hollowBrush);
}
