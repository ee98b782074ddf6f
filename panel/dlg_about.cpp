/*
 * Shows the About box as one picture with a button on it. Initialisation places the window and
 * button from the skin's layout, and painting draws the background through a CMemDC.
 */
#include "panel/dlg_about.h"

#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/mem_dc.h"

CDlgAbout::CDlgAbout() : ui::Dialog(IDD_ABOUT) {}

BOOL CDlgAbout::OnInitDialog() {
  // The box has no caption; the text names it in the task list and for tools.
  SetWindowTextW(m_hwnd, L"About Tidewarden");
  skin::MoveTo(m_hwnd, skin_layout::kAboutBox);
  ui::CenterOnScreen(m_hwnd);
  if (m_closeButton.AttachDlgItem(m_hwnd, IDOK)) {
    m_closeButton.LoadBitmap(IDB_ABOUT_OK);
    skin::MoveTo(m_closeButton.Handle(), skin_layout::kAboutOkButton);
  }
  return TRUE;
}

bool CDlgAbout::OnPaint() {
  ui::PaintDc paint(m_hwnd);
  RECT client;
  GetClientRect(m_hwnd, &client);
  CMemDC dc(paint.Get(), &client);
  const skin_layout::Rect& box = skin_layout::kAboutBox;
  skin::DrawBitmap(dc, IDB_ABOUT_BACKGROUND, box.x, box.y, box.width, box.height);
  return true;
}

HBRUSH CDlgAbout::OnCtlColor(HDC dc, HWND, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  // Transparent text mode and a hollow brush let the picture show through behind a control's text.
  SetBkMode(dc, TRANSPARENT);
  return skin::Get().hollowBrush;
}
