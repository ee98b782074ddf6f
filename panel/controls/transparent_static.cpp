#include "panel/controls/transparent_static.h"

#include <utility>

void CTransparentStatic2::TakeSnapshot() {
  HWND parent = GetParent(m_hwnd);
  RECT rect;
  GetWindowRect(m_hwnd, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  {
    ui::WindowDc parentDc(parent);
    if (!parentDc) return;
    ui::MemoryDc memory(parentDc.Get());
    ui::Bitmap snapshot(CreateCompatibleBitmap(parentDc.Get(), width, height));
    if (!memory || !snapshot) return;
    {
      ui::SelectGuard select(memory.Get(), snapshot.Get());
      BitBlt(memory.Get(), 0, 0, width, height, parentDc.Get(), rect.left, rect.top, SRCCOPY);
    }
    m_background = std::move(snapshot);
  }
}

void CTransparentStatic2::DrawSnapshot(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  ui::MemoryDc memory(dc);
  if (!memory) return;
  ui::SelectGuard select(memory.Get(), m_background.Get());
  BitBlt(dc, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
}

LRESULT CTransparentStatic2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      const LRESULT result = Default(message, wParam, lParam);
      InvalidateRect(m_hwnd, nullptr, TRUE);
      UpdateWindow(m_hwnd);
      return result;
    }
    case WM_ERASEBKGND:
      // The first erase copies what the parent drew under the control and
      // draws the copy straight away: the paint that erased goes on to draw
      // the text over it, with no second paint of the same pixels.
      if (!m_background) TakeSnapshot();
      if (m_background) DrawSnapshot(reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return Default(message, wParam, lParam);
  }
}
