// twtray: the Tidewarden tray monitor. One monitor per desktop, found by its
// window title; it runs until it is asked to close.
#include <windows.h>

namespace {

const wchar_t kTrayTitle[] = L"Tidewarden Tray Icon";
const wchar_t kTrayClass[] = L"TidewardenTrayWindow";

LRESULT CALLBACK TrayProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  if (FindWindowW(nullptr, kTrayTitle)) return 0;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = TrayProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kTrayClass;
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowW(kTrayClass, kTrayTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
