// CMemDC: an off-screen copy of part of a device context for flicker-free
// painting. Everything drawn into it lands on the target when it is destroyed.
#pragma once
#include <windows.h>

class CMemDC {
 public:
  // Over the rectangle (logical units) of the target, or the target's clip box
  // when none is given. A printer target is drawn into directly.
  explicit CMemDC(HDC target, const RECT* rect = nullptr);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  HDC Get() const { return m_dc; }
  operator HDC() const { return m_dc; }
  const RECT& Rect() const { return m_rect; }

 private:
  HDC m_target;
  HDC m_dc;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
  RECT m_rect{};
  bool m_offScreen = false;
};
