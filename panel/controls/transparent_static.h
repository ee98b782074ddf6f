// CTransparentStatic2: a static text that shows the parent's background behind
// its text. The background under the control is copied once, at its first
// erase, and kept for the control's life; text changes repaint at once over it.
// The parent's control-colour handler decides the text colour, mode and brush.
#pragma once
#include <windows.h>

#include "ui/gdi.h"
#include "ui/window.h"

class CTransparentStatic2 : public ui::Control {
 public:
  bool HasSnapshot() const { return static_cast<bool>(m_background); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void TakeSnapshot();
  void DrawSnapshot(HDC dc);

  ui::Bitmap m_background;
};
