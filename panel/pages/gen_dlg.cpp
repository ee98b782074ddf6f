/*
 * Displays live memory figures as a chart, bars, texts and a segment meter, and starts or stops
 * the service. A timer drives the page: each tick outside a squeeze calls Update, which samples
 * g_memStatus and m_cache, derives the percentages and passes them to the controls. The last
 * values shown are remembered, so unchanged bars, texts and service state are not set again.
 * DrawMeter is reached both from Update and from painting, and works from the stored sample so
 * that the two agree. The service button suspends the timer while its slow start or stop runs on
 * this same thread.
 */
#include "panel/pages/gen_dlg.h"

#include "link/mutex_probe.h"
#include "link/names.h"
#include "link/service_manager.h"
#include "memengine/mem_status.h"
#include "panel/panel_globals.h"
#include "panel/pc_app.h"
#include "memengine/size_text.h"
#include "panel/skin.h"
#include "panel/skin_bitmap.h"
#include "panel/pages/last_optimisation_line.h"
#include "panel/pages/status_figures.h"
#include "platform/rights.h"
#include "resources/resource_tw.h"

namespace {

constexpr UINT_PTR kSampleTimer = 1;
// Milliseconds between samples. The service state, looked at every fourth counted tick, is
// therefore refreshed about every 8.2 seconds (4 x 2048 ms).
constexpr UINT kSampleMs = 2048;

constexpr COLORREF kTotalBarColour = skin::ToColorRef(palette::kTotalBar);
constexpr COLORREF kPeakBarColour = skin::ToColorRef(palette::kPeakBar);
constexpr COLORREF kMeterTextColour = skin::ToColorRef(palette::kMeterText);

// The meter: its panel at (24, 170), 53 x 94; lit segments of 33 x 2 at x 32,
// the first at y 239 and each next one 3 pixels higher; the available memory
// written under them.
constexpr int kMeterX = 24, kMeterY = 170, kMeterWidth = 53, kMeterHeight = 94;
constexpr int kSegmentX = 32, kSegmentY = 239, kSegmentStep = 3, kSegmentWidth = 33, kSegmentHeight = 2;
constexpr RECT kMeterTextRect{24, 244, 75, 260};

const wchar_t kRunningText[] = L"Tidewarden Service is running.";
const wchar_t kStoppedText[] = L"Tidewarden Service is stopped.";

const wchar_t kButtonTip[] =
    L"Start and stops Tidewarden service. It is not advisable to stop the service and its only advisable use is for "
    L"System Maintenance.";
const wchar_t kChartTip[] =
    L"Line Chart Shows Current Memory Status. Green Line denotes free available memory for applications. Red line "
    L"denotes used memory by programs & applications. Orange lines denotes System cache.";
const wchar_t kAvailableBarTip[] =
    L"Currently Available Memory. This progress bar shows free memory available for applications. The more the "
    L"better.";
const wchar_t kUsedBarTip[] = L"This progress bar shows memory used by applications and operating system.";

// The service state is looked at every fourth sample; one count for the process.
int g_serviceTicks = 0;

// The range test needs the identifiers from the total text to the peak text to stay consecutive;
// one inserted between them would turn blue as well.
bool IsBlueText(int id) {
  return (id >= IDC_STATUS_TOTAL_TEXT && id <= IDC_STATUS_PEAK_TEXT) || id == IDC_STATUS_METER_CAPTION ||
         id == IDC_STATUS_HISTORY_CAPTION;
}

}  // namespace

// The cache reader is initialised here, ahead of the first Query, which comes from Update during
// OnInitDialog.
CgenDlg::CgenDlg() : CSkinPage(IDD_MEMORY_STATUS) { m_cache.Init(); }

BOOL CgenDlg::OnInitDialog() {
  skin::PlaceTemplateControls(m_hwnd, IDD_MEMORY_STATUS);
  SetUpChartAndBars();
  m_serviceText.AttachDlgItem(m_hwnd, IDC_STATUS_SERVICE_TEXT);
  m_lastOptimisationText.AttachDlgItem(m_hwnd, IDC_STATUS_LAST_OPTIMISATION);
  // Slot i takes the identifier i places after the total text, so the order of the SizeTextSlot
  // values must match the order of the controls in the template.
  for (int i = 0; i < kTextCount; ++i) m_sizeTexts[i].AttachDlgItem(m_hwnd, IDC_STATUS_TOTAL_TEXT + i);
  m_serviceButton.AttachDlgItem(m_hwnd, IDC_STATUS_SERVICE_BUTTON);
  m_meterFont.Reset(CreateFontW(-9, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"SMALL FONTS"));

  // Two samples, so that the chart starts with one flat segment.
  Update();
  // Both calls need the chart, bars and size texts attached above, since Update writes to all of
  // them.
  Update();
  SetTimer(m_hwnd, kSampleTimer, kSampleMs, nullptr);
  ShowServiceState();
  ShowLastOptimisation();
  AddTips();
  return TRUE;
}

void CgenDlg::SetUpChartAndBars() {
  // The order of the Add calls fixes the series numbers that Update uses: 0 available, 1 used, 2
  // cache.
  if (m_chart.AttachDlgItem(m_hwnd, IDC_STATUS_CHART)) {
    m_chart.Add(skin::kAvailableColour, 100, 0);
    m_chart.Add(skin::kUsedColour, 100, 0);
    m_chart.Add(skin::kCacheColour, 100, 0);
  }
  struct BarSetUp {
    Bar bar;
    int id;
    COLORREF colour;
    int style;
  };
  const BarSetUp bars[] = {
      {kTotalBar, IDC_STATUS_TOTAL_BAR, kTotalBarColour, 1},
      {kAvailableBar, IDC_STATUS_AVAILABLE_BAR, skin::kAvailableColour, 2},
      {kPeakBar, IDC_STATUS_PEAK_BAR, kPeakBarColour, 5},
      {kCacheBar, IDC_STATUS_CACHE_BAR, skin::kCacheColour, 4},
      {kUsedBar, IDC_STATUS_USED_BAR, skin::kUsedColour, 3},
  };
  // Each entry names its slot in m_bars, so the order of the table does not matter, but a bar left
  // out would stay unattached.
  for (const BarSetUp& b : bars) {
    CMyProg& bar = m_bars[b.bar];
    bar.AttachDlgItem(m_hwnd, b.id);
    bar.SetRange(1, 100);
    bar.SetColour(b.colour);
    bar.BitmapStyle = b.style;
  }
  // The total is always all of the memory.
  m_bars[kTotalBar].SetPos(100);
}

// Takes one sample and spreads it over the whole page. The totals are copied into members because
// DrawMeter may run later, from a paint, and must show the same sample as the texts.
void CgenDlg::Update() {
  g_memStatus.Refresh();
  m_cache.Query();
  m_totalBytes = g_memStatus.TotalBytes;
  m_availBytes = g_memStatus.AvailBytes;
  // From here on DrawMeter may light segments and write the figure; until then it draws the bare
  // panel.
  m_sampled = true;
  const StatusFigures figures = ComputeStatusFigures(m_totalBytes, m_availBytes, m_cache.CurrentKB, m_cache.PeakKB);

  m_chart.SetPos(0, figures.availablePercent);
  m_chart.SetPos(1, figures.usedPercent);
  m_chart.SetPos(2, figures.cachePercent);
  m_chart.Go();

  // The total bar is missing here on purpose: it was set to 100 once and does not change.
  SetBar(kAvailableBar, figures.availablePercent);
  SetBar(kPeakBar, figures.peakPercent);
  SetBar(kCacheBar, figures.cachePercent);
  SetBar(kUsedBar, figures.usedPercent);

  SetSizeText(kTotalText, m_totalBytes);
  SetSizeText(kAvailableText, m_availBytes);
  SetSizeText(kInUseText, InUseBytes(m_totalBytes, m_availBytes));
  // Widened before the multiplication: 4,194,304 KB times 1024 is 4,294,967,296, one more than 32
  // bits can hold.
  SetSizeText(kCacheText, static_cast<std::uint64_t>(m_cache.CurrentKB) * 1024);
  SetSizeText(kPeakText, static_cast<std::uint64_t>(m_cache.PeakKB) * 1024);

  // A hidden page shows no meter; its next paint draws it from this sample.
  if (IsWindowVisible(m_hwnd)) {
    // Draws straight to the window instead of invalidating it, so a new sample shows without a
    // repaint of the page.
    ui::WindowDc dc(m_hwnd);
    if (dc) DrawMeter(dc.Get());
  }
}

// Skips a value already shown, which spares the bar a needless redraw at every sample.
void CgenDlg::SetBar(Bar bar, std::int32_t percent) {
  if (m_percent[bar] == percent) return;
  m_percent[bar] = percent;
  m_bars[bar].SetPos(percent);
}

// Compares the byte counts before formatting, so an unchanged size costs neither a new string nor
// a repaint.
void CgenDlg::SetSizeText(SizeTextSlot slot, std::uint64_t bytes) {
  if (m_shownBytes[slot] == bytes) return;
  m_shownBytes[slot] = bytes;
  const std::wstring text = SizeText(true, bytes);
  // The meter writes the same text; it keeps a copy instead of formatting again.
  if (slot == kAvailableText) lstrcpynW(m_availText, text.c_str(), kTextChars);
  // The transparent static repaints itself over its background at once.
  SetWindowTextW(m_sizeTexts[slot].Handle(), text.c_str());
}

// Draws from the back to the front: panel, lit segments, then the figure. The panel covers the
// segments of the previous sample, so a falling level needs no erasing of its own.
void CgenDlg::DrawMeter(HDC dc) {
  ui::MemoryDc memory(dc);
  if (!memory) return;
  // The meter's pictures are skin pictures (PNG resources), like the page's.
  if (HBITMAP panel = skin::Picture(IDB_METER)) {
    ui::SelectGuard select(memory.Get(), panel);
    BitBlt(dc, kMeterX, kMeterY, kMeterWidth, kMeterHeight, memory.Get(), 0, 0, SRCCOPY);
  }
  if (!m_sampled) return;
  const std::uint32_t lit = MeterLevel(m_availBytes, m_totalBytes);
  HBITMAP segment = skin::Picture(IDB_METER_SEGMENT);
  // With no lit segments the loop is skipped, but the text below is still written.
  if (segment && lit) {
    ui::SelectGuard select(memory.Get(), segment);
    // Segment k lies at y 239 - 3k. With 10 lit, k runs from 0 to 9 and the topmost is at 239 - 27
    // = 212; k = 23 would reach 170, the top edge of the panel.
    for (std::uint32_t k = 0; k < lit; ++k)
      BitBlt(dc, kSegmentX, kSegmentY - kSegmentStep * static_cast<int>(k), kSegmentWidth, kSegmentHeight,
             memory.Get(), 0, 0, SRCCOPY);
  }
  ui::SavedDc saved(dc);
  if (m_meterFont) SelectObject(dc, m_meterFont.Get());
  SetTextColor(dc, kMeterTextColour);
  SetBkColor(dc, RGB(0, 0, 0));
  // Opaque on black, so the letters are drawn on a solid ground whatever the panel picture has
  // there.
  SetBkMode(dc, OPAQUE);
  RECT rect = kMeterTextRect;
  DrawTextW(dc, m_availText, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CgenDlg::PaintDecoration(HDC dc) {
  skin::DrawBitmap(dc, IDB_STATUS_RIBBON, 11, 85, 563, 29);
  skin::DrawBitmap(dc, IDB_CHART_BOTTOM_SHADOW, 92, 260, 455, 4);
  skin::DrawBitmap(dc, IDB_CHART_RIGHT_SHADOW, 546, 171, 3, 93);
  skin::DrawHeading(dc, L"Control your System Cache", 24, 22, 250, 100);
  skin::DrawHeading(dc, L"Memory Usage", 24, 118, 250, 170);
  DrawMeter(dc);
}

void CgenDlg::OnTimer(UINT_PTR id) {
  if (id != kSampleTimer) return;
  // A squeeze in progress: the page keeps its last picture until it is over.
  if (SqueezeRunning()) return;
  Update();
  ShowLastOptimisation();
  // The count goes up first: ticks 1, 2 and 3 pass, the fourth makes it 4, checks the service and
  // starts again from 0. Ticks skipped during a squeeze are not counted.
  if (++g_serviceTicks > 3) {
    ShowServiceState();
    g_serviceTicks = 0;
  }
}

void CgenDlg::ShowServiceState() {
  const int running = TidewardenServiceRunning() ? 1 : 0;
  // Unchanged: the button and the line show it already.
  if (running == m_serviceShown) return;
  // Remembered so that the next call with the same state returns early and the button does not
  // flicker.
  m_serviceShown = running;
  m_serviceButton.LoadBitmap(running ? IDB_STOP_NOW : IDB_START_NOW);
  skin::MoveTo(m_serviceButton.Handle(), skin_layout::kServiceButton);
  InvalidateRect(m_serviceButton.Handle(), nullptr, TRUE);
  SetWindowTextW(m_serviceText.Handle(), running ? kRunningText : kStoppedText);
}

// Builds the line from the stored record and shows it if it differs from the last one. With no
// record, or an end time that cannot be converted, the line stays empty and clears an older text.
void CgenDlg::ShowLastOptimisation() {
  StoredOptimisation record;
  std::wstring line;
  if (ReadLastOptimisation(&record)) {
    FILETIME endedFileTime;
    // The 64-bit end time is split into the two halves of a FILETIME: the cast keeps the low 32
    // bits, the shift yields the high ones. It is taken as UTC and converted to local time below.
    endedFileTime.dwLowDateTime = static_cast<DWORD>(record.endedAt);
    endedFileTime.dwHighDateTime = static_cast<DWORD>(record.endedAt >> 32);
    SYSTEMTIME utc, local, today;
    if (FileTimeToSystemTime(&endedFileTime, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
      std::wstring when = ClockText(local.wHour, local.wMinute);
      // An earlier day's record says which day.
      GetLocalTime(&today);
      wchar_t date[64];
      // All three parts are compared, since the same day number recurs in other months and years.
      // If the date cannot be formatted, the time stands alone.
      if ((local.wYear != today.wYear || local.wMonth != today.wMonth || local.wDay != today.wDay) &&
          GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 64) > 0)
        when = std::wstring(date) + L" " + when;
      line = LastOptimisationLine(record, when);
    }
  }
  if (line == m_lastOptimisationShown) return;
  m_lastOptimisationShown = line;
  SetWindowTextW(m_lastOptimisationText.Handle(), line.c_str());
}

bool CgenDlg::OnCommand(WORD id, WORD code, HWND) {
  if (id != IDC_STATUS_SERVICE_BUTTON || code != BN_CLICKED) return false;
  OnServiceButton();
  return true;
}

void CgenDlg::OnServiceButton() {
  // Stopped first so that no sample is taken while the relaunch or the service call is under way;
  // both ways out of this method set the timer again.
  KillTimer(m_hwnd, kSampleTimer);
  if (!platform::IsAdministrator()) {
    AdminRightsRelaunch(L"");
    SetTimer(m_hwnd, kSampleTimer, kSampleMs, nullptr);
    return;
  }
  HWND button = m_serviceButton.Handle();
  EnableWindow(button, FALSE);
  // Asked afresh instead of taken from m_serviceShown, which may be several seconds old; the
  // answer decides between stop and start.
  const bool running = TidewardenServiceRunning();
  g_autoCloseCounter = 0;
  // Blocks for about two seconds: the stop waits 2048 ms before it looks again.
  if (running)
    StopAndCheck(kServiceName);
  else
    StartAndWait(kServiceName);
  SetTimer(m_hwnd, kSampleTimer, kSampleMs, nullptr);
  // Queries the service once more, so the page shows the state actually reached, even if the start
  // or stop did not succeed.
  ShowServiceState();
  EnableWindow(button, TRUE);
}

HBRUSH CgenDlg::OnCtlColor(HDC dc, HWND control, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  // Lets the page's background show through behind the text, in keeping with the hollow brush
  // returned below.
  SetBkMode(dc, TRANSPARENT);
  if (IsBlueText(GetDlgCtrlID(control))) SetTextColor(dc, skin::kMainTextColour);
  return skin::Get().hollowBrush;
}

void CgenDlg::AddTips() {
  // Without a tooltip window the page works on with no tips. The controls named below must already
  // be attached, so OnInitDialog calls this last.
  if (!m_toolTip.Create(m_hwnd)) return;
  m_toolTip.SetFont(g_dialogFont, true);
  m_toolTip.SetMaxTipWidth(216);
  m_toolTip.SetDisplayTime(8192);
  m_toolTip.AddTool(m_serviceButton.Handle(), kButtonTip);
  m_toolTip.AddTool(m_chart.Handle(), kChartTip);
  m_toolTip.AddTool(m_bars[kAvailableBar].Handle(), kAvailableBarTip);
  m_toolTip.AddTool(m_bars[kUsedBar].Handle(), kUsedBarTip);
}
