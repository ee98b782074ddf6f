#include "panel/pages/skin_page.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/mem_dc.h"

namespace {

const wchar_t kPinnedTip[] =
    L"Your organisation manages this setting through Group Policy, so it cannot be changed here.";

}  // namespace

void CSkinPage::DisablePinnedControls(const PolicyControl* controls, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!PolicyPins(controls[i].setting)) continue;
    HWND control = GetDlgItem(m_hwnd, controls[i].id);
    if (!control) continue;
    EnableWindow(control, FALSE);
    if (m_pinnedTipsGiven) continue;
    // A disabled control gets no mouse messages, its page does: the tip
    // belongs to the area the control covers.
    RECT area;
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&area), 2);
    m_toolTip.AddAreaTool(m_hwnd, static_cast<UINT_PTR>(controls[i].id), area, kPinnedTip);
  }
  m_pinnedTipsGiven = true;
}

void CSkinPage::ReloadIfPinningChanged() {
  if (PinnedSettings::Now() != m_shownPinned) OnSettingsChanged();
}

bool CSkinPage::PreTranslateMessage(MSG* message) {
  m_toolTip.RelayEvent(message);
  return false;
}

namespace {

// The page picture from the page's own corner.
void DrawPageBackground(HDC dc) {
  const skin_layout::Rect& picture = skin_layout::kPageBackground;
  skin::DrawBitmap(dc, IDB_PAGE_BACKGROUND, 0, 0, picture.width, picture.height);
}

}  // namespace

// Every erase comes with a paint of the same region, which draws the whole
// background off screen first: drawing it here as well only doubled the work.
bool CSkinPage::OnEraseBkgnd(HDC) { return true; }

bool CSkinPage::OnPaint() {
  ui::PaintDc paint(m_hwnd);
  RECT client;
  GetClientRect(m_hwnd, &client);
  CMemDC dc(paint.Get(), &client);
  DrawPageBackground(dc);
  PaintDecoration(dc);
  return true;
}

void CSkinPage::AnnounceSettingsChanged() {
  if (HWND mainWindow = GetParent(m_hwnd)) SendMessageW(mainWindow, kSettingsChangedMessage, 0, 0);
}

bool CSkinPage::OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
  if (message != kSettingsChangedMessage) return false;
  OnSettingsChanged();
  result = 0;
  return true;
}

HBRUSH CSkinPage::OnCtlColor(HDC dc, HWND, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  return skin::PageControlColours(dc, skin::Get().hollowBrush);
}
