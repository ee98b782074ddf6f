// CMacSliderCtrl: the settings pages' slider. A standard trackbar whose thumb and
// channel it paints itself, rounded and bevelled, through the trackbar's custom
// draw notification (which the parent hands back to the control). Ticks,
// keyboard and mouse, range, position and the scroll notifications stay the
// trackbar's own.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "panel/controls/skin_colour.h"
#include "ui/gdi.h"
#include "ui/window.h"

class CMacSliderCtrl : public ui::Control {
 public:
  // Takes the colours from the system colours and makes the pens.
  CMacSliderCtrl();

  bool OnReflectedMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

  const SliderColours& Colours() const { return m_colours; }

 private:
  struct Pens {
    ui::Pen face, light1, light2, dark1, dark2, shadowBlend, faceBlend, edgeHighlight;
  };

  LRESULT OnCustomDraw(const NMCUSTOMDRAW& draw);
  void Derive(COLORREF face);
  void DrawThumb(HDC dc, RECT rect, UINT itemState);
  void DrawChannel(HDC dc, RECT rect);

  SliderSystemColours m_system;
  SliderColours m_colours;
  Pens m_pens;
};
