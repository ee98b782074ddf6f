// tw: the Tidewarden control panel. The settings object is constructed first,
// so that every missing setting is created with its default before any window.
#include <windows.h>

#include <cwchar>

#include "resource_tw.h"
#include "settings/prg_options.h"

namespace {

CPrgOptions g_options(CPrgOptions::Flavour::ControlPanel);

INT_PTR CALLBACK SummaryProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      wchar_t text[512];
      std::swprintf(text, 512,
                    L"Mode: %u\r\nMemory Furlex Plus: %u\r\nRAM to keep available: %u MB\r\n"
                    L"Maximum cache size: %u KB\r\nAuto-optimise every %u hours (%ls)\r\nData Safe: %ls\r\n\r\n%ls",
                    g_options.GetSettings(), g_options.GetMemoryFurlexPlus(), g_options.GetRamAvailable(),
                    g_options.GetMaxCacheSize(), g_options.GetAutoOptHour(),
                    g_options.GetIsAutoOptHour() ? L"on" : L"off", g_options.GetDataSafe() ? L"on" : L"off",
                    g_options.CanWrite() ? L"Settings can be changed." : L"Settings are read-only without administrative rights.");
      SetDlgItemTextW(dialog, IDC_TW_SUMMARY_TEXT, text);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TW_SUMMARY), nullptr, SummaryProc, 0);
  return 0;
}
