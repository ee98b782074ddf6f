#include "panel/pages/dlg_optimize.h"

#include <utility>

#include "memengine/mem_status.h"
#include "link/mutex_probe.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "panel/panel_globals.h"
#include "panel/pages/optimize_plan.h"
#include "panel/skin.h"
#include "platform/rights.h"
#include "resources/resource_tw.h"

namespace {

// The control panel's squeezes: one object for the whole run, so that a worker
// still starting never outlives what it was started from.
CSqueezeRam& PanelSqueeze() {
  static CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  return squeeze;
}

// How often a pending report looks for the end of its action.
constexpr UINT_PTR kReportTimer = 1;
constexpr UINT kReportPollMs = 250;

// Registered once, when the control panel starts, and fixed from then on.
const UINT g_optimizeCommand = RegisterWindowMessageW(L"MSG_OPTIMIZE_SYS_MEM");
const UINT g_emptyCacheCommand = RegisterWindowMessageW(L"MSG_EMPTY_SYS_CACHE");

}  // namespace

CDlgOptimize::CDlgOptimize() : CSkinPage(IDD_OPTIMIZE) {}

UINT CDlgOptimize::OptimizeCommand() { return g_optimizeCommand; }
UINT CDlgOptimize::EmptyCacheCommand() { return g_emptyCacheCommand; }

BOOL CDlgOptimize::OnInitDialog() {
  skin::PlaceTemplateControls(m_hwnd, IDD_OPTIMIZE);

  struct Button {
    CHoverButton& button;
    UINT command;
    UINT strip;
    skin_layout::Rect place;
  };
  Button buttons[] = {
      {m_optimizeButton, g_optimizeCommand, IDB_OPTIMIZE_NOW, skin_layout::kOptimizeNowButton},
      {m_emptyCacheButton, g_emptyCacheCommand, IDB_EMPTY_CACHE, skin_layout::kEmptyCacheButton},
  };
  for (Button& b : buttons) {
    if (!b.command) continue;  // the system refused to register the message
    if (!b.button.CreateButton(m_hwnd, b.command)) continue;
    b.button.LoadBitmap(b.strip);
    skin::MoveTo(b.button.Handle(), b.place);
  }
  return TRUE;
}

bool CDlgOptimize::OnCommand(WORD id, WORD code, HWND) {
  if (code != BN_CLICKED) return false;
  if (g_optimizeCommand && id == g_optimizeCommand) {
    OptimizeNow();
    return true;
  }
  if (g_emptyCacheCommand && id == g_emptyCacheCommand) {
    EmptySystemCache();
    return true;
  }
  return id == IDC_OPTIMIZE_TEXT;
}

void CDlgOptimize::BeginReport(UserAction action) {
  // A report already pending takes this press in: one line per action.
  if (m_reporter.Begin(action, MeasureMemory(g_memStatus, g_systemCache), GetTickCount())) {
    SetDlgItemTextW(m_hwnd, IDC_OPTIMIZE_REPORT, L"");
    SetDlgItemTextW(m_hwnd, IDC_EMPTY_CACHE_REPORT, L"");
  }
  SetTimer(m_hwnd, kReportTimer, kReportPollMs, nullptr);
}

void CDlgOptimize::OnTimer(UINT_PTR id) {
  if (id != kReportTimer || !m_reporter.Due(GetTickCount(), SqueezeRunning())) return;
  KillTimer(m_hwnd, kReportTimer);
  const UserAction action = m_reporter.Action();
  const std::wstring line = m_reporter.Finish(MeasureMemory(g_memStatus, g_systemCache));
  SetDlgItemTextW(m_hwnd, action == UserAction::Squeeze ? IDC_OPTIMIZE_REPORT : IDC_EMPTY_CACHE_REPORT,
                  line.c_str());
}

void CDlgOptimize::EmptySystemCache() {
  BeginReport(UserAction::EmptyCache);
  g_systemCache.EmptySystemCache();
}

void CDlgOptimize::OptimizeNow() {
  BeginReport(UserAction::Squeeze);
  g_memStatus.Refresh();
  const OptimizePlan plan =
      PlanOptimize(g_memStatus.MemoryLoad, g_memStatus.TotalBytes, g_memStatus.AvailBytes, g_memStatus.AvailPageFileKB);
  // Without administrator rights the system refuses new cache limits: the
  // squeezes are requested all the same.
  if (platform::IsAdministrator()) g_systemCache.EmptySystemCache();
  // A request made while a squeeze runs is dropped, so the second request of the
  // top band normally finds the first still running.
  for (int i = 0; i < plan.squeezeCount; ++i) PanelSqueeze().Start(plan.squeezeMB[i]);
}

void CDlgOptimize::PaintDecoration(HDC dc) {
  for (const auto& [id, place] : {std::pair{IDB_PICTURE_OPTIMIZE, skin_layout::kOptimizePicture},
                                  std::pair{IDB_PICTURE_CACHE, skin_layout::kCachePicture}})
    skin::DrawBitmap(dc, id, place.x, place.y, place.width, place.height);
  skin::DrawHeading(dc, L"Optimize System Memory", 105, 35, 400, 100);
  skin::DrawHeading(dc, L"System Cache", 105, 210, 450, 230);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 53, 400, 1);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 228, 400, 1);
}
