// timer_floor: the floor for the tray monitor's CPU time. A hidden window with
// the monitor's 512 ms timer whose ticks do nothing, for the given number of
// seconds (default 75).
#include <windows.h>

#include <cwchar>

namespace {

UINT_PTR g_ticks = 0;
DWORD g_endAt = 0;

LRESULT CALLBACK FloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    ++g_ticks;
    if (GetTickCount() >= g_endAt) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DWORD seconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 75;
  g_endAt = GetTickCount() + seconds * 1000;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = FloorProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"TidewardenTimerFloor";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowW(windowClass.lpszClassName, L"Tidewarden timer floor", WS_POPUP, 0, 0, 1, 1, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 512, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
