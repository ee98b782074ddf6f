// tray_costs: one piece of the tray monitor's tick, alone, at the monitor's
// cadence. A hidden window with the monitor's 512 ms timer runs the named piece
// on every tick for the given number of seconds (default 75):
//   none      nothing (the same as timer_floor)
//   snapshot  the memory snapshot the gauge is drawn from
//   probe     the squeeze mutex probe
//   service   the service state the menu shows
//   gauge     a new gauge for a figure 10 MB lower than the last, drawn as the
//             monitor draws it (drawing objects kept between drawings)
//   fresh     the same with every drawing object made for the one drawing
//   notify    a new gauge as the monitor draws it, and the shell told of it
// bench/tray_costs.sh runs one of each at the same time and reads their CPU
// time from outside, as bench/tray_cpu.sh reads the monitor's.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cwchar>

#include "link/mutex_probe.h"
#include "link/service_manager.h"
#include "memengine/mem_status.h"
#include "resource_twtray.h"
#include "tray/gauge.h"

namespace {

enum class Piece { None, Snapshot, Probe, Service, Gauge, Fresh, Notify };

Piece g_piece = Piece::None;
DWORD g_endAt = 0;
CMemStatus g_status;
std::int32_t g_totalMB = 0;
std::int32_t g_shownMB = 0;
HICON g_base = nullptr;
HICON g_icon = nullptr;
GaugePainter g_painter;
NOTIFYICONDATAW g_entry{};
bool g_entryAdded = false;

void NewGauge(bool keptObjects) {
  g_shownMB = g_shownMB > 10 ? g_shownMB - 10 : g_totalMB;
  if (g_icon) DestroyIcon(g_icon);
  g_icon = keptObjects ? g_painter.Draw(g_shownMB, g_totalMB, g_base) : CGauge::DrawGauge(g_shownMB, g_totalMB, g_base);
}

void RunPiece() {
  switch (g_piece) {
    case Piece::None:
      break;
    case Piece::Snapshot:
      g_status.Refresh();
      break;
    case Piece::Probe:
      (void)SqueezeRunning();
      break;
    case Piece::Service:
      (void)TidewardenServiceRunning();
      break;
    case Piece::Gauge:
      NewGauge(true);
      break;
    case Piece::Fresh:
      NewGauge(false);
      break;
    case Piece::Notify:
      NewGauge(true);
      if (g_entryAdded && g_icon) {
        NOTIFYICONDATAW change = g_entry;
        change.uFlags = NIF_ICON;
        change.hIcon = g_icon;
        Shell_NotifyIconW(NIM_MODIFY, &change);
      }
      break;
  }
}

LRESULT CALLBACK PieceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    RunPiece();
    if (GetTickCount() >= g_endAt) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The monitor's own base icon, from twtray.exe in the folder above this one.
HICON LoadBaseIcon() {
  wchar_t path[MAX_PATH + 16];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  wchar_t* slash = std::wcsrchr(path, L'\\');
  if (slash) *slash = 0;
  slash = std::wcsrchr(path, L'\\');
  if (!slash) return nullptr;
  std::wcscpy(slash + 1, L"twtray.exe");
  HMODULE tray = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!tray) return nullptr;
  return static_cast<HICON>(LoadImageW(tray, MAKEINTRESOURCEW(IDI_TWTRAY_BASE), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

Piece PieceNamed(const wchar_t* name) {
  static const struct {
    const wchar_t* name;
    Piece piece;
  } kPieces[] = {{L"none", Piece::None},       {L"snapshot", Piece::Snapshot}, {L"probe", Piece::Probe},
                 {L"service", Piece::Service}, {L"gauge", Piece::Gauge},       {L"fresh", Piece::Fresh},
                 {L"notify", Piece::Notify}};
  for (const auto& entry : kPieces)
    if (std::wcscmp(entry.name, name) == 0) return entry.piece;
  return Piece::None;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  g_piece = argc > 1 ? PieceNamed(argv[1]) : Piece::None;
  const DWORD seconds = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 75;
  g_endAt = GetTickCount() + seconds * 1000;

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = PieceProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TidewardenTrayCosts";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowW(windowClass.lpszClassName, L"Tidewarden tray costs", WS_POPUP, 0, 0, 1, 1, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  if (!window) return 1;

  g_status.Refresh();
  g_totalMB = static_cast<std::int32_t>(g_status.TotalBytes >> 20);
  g_shownMB = static_cast<std::int32_t>(g_status.AvailBytes >> 20);
  g_base = LoadBaseIcon();
  if (!g_base) return 1;
  if (g_piece == Piece::Notify) {
    g_entry.cbSize = NOTIFYICONDATAW_V3_SIZE;
    g_entry.hWnd = window;
    g_entry.uID = 1;
    g_entry.uFlags = NIF_ICON | NIF_TIP;
    g_entry.hIcon = g_base;
    std::wcscpy(g_entry.szTip, L"Tidewarden tray costs");
    g_entryAdded = Shell_NotifyIconW(NIM_ADD, &g_entry) != FALSE;
  }

  SetTimer(window, 1, 512, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  if (g_entryAdded) Shell_NotifyIconW(NIM_DELETE, &g_entry);
  if (g_icon) DestroyIcon(g_icon);
  return 0;
}
