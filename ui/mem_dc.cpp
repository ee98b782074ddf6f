/*
 * The constructor sets up a bitmap-backed context that uses the target's own coordinates, and the
 * destructor copies the result back, so the target must outlive the object.
 */
#include "ui/mem_dc.h"

CMemDC::CMemDC(HDC target, const RECT* rect) : m_target(target), m_dc(target) {
  if (rect)
    m_rect = *rect;
  else
    GetClipBox(target, &m_rect);
  // m_dc still equals the target and m_offScreen stays false, so the destructor copies nothing.
  if (GetDeviceCaps(target, TECHNOLOGY) == DT_RASPRINTER) return;

  const int width = m_rect.right - m_rect.left;
  const int height = m_rect.bottom - m_rect.top;
  HDC dc = CreateCompatibleDC(target);
  if (!dc) return;
  m_bitmap = CreateCompatibleBitmap(target, width > 0 ? width : 1, height > 0 ? height : 1);
  if (!m_bitmap) {
    DeleteDC(dc);
    return;
  }
  m_previousBitmap = SelectObject(dc, m_bitmap);
  SetMapMode(dc, GetMapMode(target));
  // Callers keep using target coordinates: in MM_TEXT, with m_rect starting at (40, 20), that
  // point lands on bitmap pixel (0, 0).
  SetWindowOrgEx(dc, m_rect.left, m_rect.top, nullptr);
  HBRUSH background = CreateSolidBrush(GetBkColor(target));
  FillRect(dc, &m_rect, background);
  DeleteObject(background);
  m_dc = dc;
  m_offScreen = true;
}

CMemDC::~CMemDC() {
  if (!m_offScreen) return;
  BitBlt(m_target, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_dc, m_rect.left,
         m_rect.top, SRCCOPY);
  SelectObject(m_dc, m_previousBitmap);
  DeleteObject(m_bitmap);
  DeleteDC(m_dc);
}
