// CHoverButton: an owner-drawn push button painted from a bitmap strip of three
// frames (normal, pressed, highlighted) that lights up while the pointer rests
// on it and shows the hand cursor. CCustomHoverButton adds the Selected flag of
// the navigation buttons: the button of the current page stays pressed.
#pragma once
#include <windows.h>

#include "ui/gdi.h"
#include "ui/window.h"

class CHoverButton : public ui::Control {
 public:
  CHoverButton();

  // Creates a visible owner-drawn child button (no caption).
  HWND CreateButton(HWND parent, UINT id);
  // Takes the skin picture bitmapId as the strip (drawn from the skin's one
  // bitmap of it on every paint), a third of its width as the frame, and
  // resizes the button to one frame without moving it.
  BOOL LoadBitmap(UINT bitmapId);

  int FrameWidth() const { return m_frameWidth; }
  int FrameHeight() const { return m_frameHeight; }
  bool Hover() const { return m_hover != FALSE; }

  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual void DrawItem(const DRAWITEMSTRUCT& item);
  void DrawFrame(HDC dc, int frame);

  BYTE m_useHandCursor = 1;
  HCURSOR m_cursor = nullptr;
  BOOL m_hover = FALSE;
  int m_frameWidth = 0;
  int m_frameHeight = 0;
  UINT m_strip = 0;  // the skin picture; 0 for none
  BOOL m_tracking = FALSE;
};

class CCustomHoverButton : public CHoverButton {
 public:
  // Set and cleared by the owner, which then invalidates the button.
  BYTE Selected = 0;

 protected:
  void DrawItem(const DRAWITEMSTRUCT& item) override;
};
