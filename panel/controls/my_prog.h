// CMyProg: a flat bar gauge. A framed light field; the bar is filled with the
// base colour lightened twice and dressed with bitmap pieces of one of five
// styles (a left end, a 1-pixel middle repeated, a right end).
#pragma once
#include <windows.h>

#include "panel/controls/prog_geometry.h"
#include "ui/window.h"

class CMyProg : public ui::Control {
 public:
  CMyProg();

  void SetRange(int lower, int upper);
  void SetPos(int position);
  void SetColour(COLORREF colour);

  int Lower() const { return m_range.lower; }
  int Upper() const { return m_range.upper; }
  int Pos() const { return m_range.position; }
  COLORREF BarColour() const { return m_barColour; }

  // 1..5, set by the owner before the first paint; 0 draws no pieces.
  int BitmapStyle = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttached() override;

 private:
  void Paint(HDC dc);
  void StripExtendedStyles();

  ProgRange m_range;
  COLORREF m_baseColour;
  COLORREF m_barColour;
};
