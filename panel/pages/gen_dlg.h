// CgenDlg: the memory status page (template 129). Every 2048 ms it samples the
// physical memory and the system file cache and shows them four ways: five bars
// in percent with their sizes as text, the history chart of available memory,
// used memory and cache, the available-memory meter in twentieths, and the
// state of the cache service with a button that starts or stops it, and under
// it the service's last automatic optimisation as the service stored it. While
// a RAM squeeze runs the page samples nothing and keeps its last picture.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "memengine/system_cache.h"
#include "panel/controls/hover_button.h"
#include "panel/controls/line_chart_ctrl.h"
#include "panel/controls/my_prog.h"
#include "panel/controls/transparent_static.h"
#include "panel/pages/skin_page.h"
#include "ui/gdi.h"

class CgenDlg : public CSkinPage {
 public:
  // Makes the page's own system-cache interface ready.
  CgenDlg();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  HBRUSH OnCtlColor(HDC dc, HWND control, UINT kind) override;
  void PaintDecoration(HDC dc) override;

 private:
  enum Bar { kTotalBar, kAvailableBar, kUsedBar, kCacheBar, kPeakBar, kBarCount };
  enum SizeTextSlot { kTotalText, kAvailableText, kInUseText, kCacheText, kPeakText, kTextCount };

  void SetUpChartAndBars();
  // One sample: snapshot and cache query, chart step, bars, texts and meter.
  void Update();
  void SetBar(Bar bar, std::int32_t percent);
  void SetSizeText(SizeTextSlot slot, std::uint64_t bytes);
  void DrawMeter(HDC dc);
  void ShowServiceState();
  // The stored record's line; none (an empty line) without a readable record.
  void ShowLastOptimisation();
  void OnServiceButton();
  void AddTips();

  CSystemCache m_cache;
  CLineChartCtrl m_chart;
  CMyProg m_bars[kBarCount];
  CTransparentStatic2 m_serviceText;
  CTransparentStatic2 m_lastOptimisationText;
  CTransparentStatic2 m_sizeTexts[kTextCount];
  CHoverButton m_serviceButton;
  ui::Font m_meterFont;

  // The last sample's figures. A bar or text is touched only when its figure
  // changed; the meter draws from the last sample on every paint.
  std::int32_t m_percent[kBarCount] = {-1, -1, -1, -1, -1};
  std::uint64_t m_shownBytes[kTextCount] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
  static constexpr int kTextChars = 32;
  wchar_t m_availText[kTextChars] = L"";  // the available memory as the meter writes it
  std::uint64_t m_totalBytes = 0;
  std::uint64_t m_availBytes = 0;
  bool m_sampled = false;
  int m_serviceShown = -1;  // the service state on show: 1 running, 0 stopped
  std::wstring m_lastOptimisationShown;
};
