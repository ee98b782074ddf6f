// CLineChartCtrl: a scrolling strip chart, oscilloscope style. Every Go moves
// the picture four pixels to the left and each series adds one segment at the
// right edge, from its previous value to its current one. The chart keeps no
// history of values: the history is the picture itself.
//
// The window class "LINE_CHART_CTRL" is registered whenever a chart object is
// constructed, so dialog templates can name it; the owner attaches the object
// to the template's control.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "panel/controls/chart_math.h"
#include "ui/gdi.h"
#include "ui/window.h"

// One series.
class CLineChartItem {
 public:
  virtual ~CLineChartItem() = default;
  COLORREF Colour = 0;
  ChartSeries Values;
};

class CLineChartCtrl : public ui::Control {
 public:
  CLineChartCtrl();
  ~CLineChartCtrl() override;

  static const wchar_t kClassName[];  // "LINE_CHART_CTRL"
  static bool RegisterWindowClass();

  // Appends a series (position and previous 0) and makes the picture if there is
  // none yet. False when the series cannot be stored.
  bool Add(COLORREF colour, int upper, int lower);
  // The series' old position; 0 (and no change) for an index out of range.
  int SetPos(int index, int value);
  // Draws one step and invalidates the window without erasing.
  void Go();

  std::size_t SeriesCount() const { return m_items.size(); }
  bool HasPicture() const { return m_pictureDc != nullptr; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void MakePicture();
  void ReleasePicture();

  std::vector<std::unique_ptr<CLineChartItem>> m_items;
  HDC m_pictureDc = nullptr;
  HBITMAP m_pictureBitmap = nullptr;
  HGDIOBJ m_previousBitmap = nullptr;
};
