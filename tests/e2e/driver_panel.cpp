// twdriver commands for the control panel as a whole: waiting for its main
// window (accepting the service notice on the way), timing its start page, and
// what the memory status page shows on screen next to what the system reports.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "resources/resource_tw.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/driver_windows.h"

namespace driver {
namespace {

// The notice the control panel shows before its main window when the service
// is not installed.
const wchar_t kNoticeTitle[] = L"Tidewarden";

std::wstring g_noticeText;

// Clicks OK on the service notice when it shows, keeping its text.
bool AcceptNotice() {
  HWND notice = FindWindowOf(kNoticeTitle);
  if (!notice || !IsWindowVisible(notice)) return false;
  for (HWND child = GetWindow(notice, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = TextOf(child);
    if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0 && !text.empty()) g_noticeText = text;
  }
  if (HWND ok = GetDlgItem(notice, IDOK))
    PostMessageW(ok, BM_CLICK, 0, 0);
  else
    PostMessageW(notice, WM_COMMAND, IDOK, 0);
  return true;
}

// The main window once it is visible, accepting the service notice on the way.
HWND WaitMainWindow(DWORD milliseconds, bool* noticeSeen) {
  const DWORD start = GetTickCount();
  bool notice = false;
  for (;;) {
    HWND main = PanelWindow();
    if (main && IsWindowVisible(main)) {
      if (noticeSeen) *noticeSeen = notice;
      return main;
    }
    if (AcceptNotice()) {
      notice = true;
      Sleep(100);
    }
    if (GetTickCount() - start >= milliseconds) return nullptr;
    Sleep(5);
  }
}

// The page in front: the one visible page among the main window's children
// (their ids are their template numbers); 0 without one, -1 with several.
int VisiblePage(HWND main) {
  int visible = 0;
  for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (ClassOf(child) == L"#32770" && IsWindowVisible(child)) visible = visible ? -1 : GetDlgCtrlID(child);
  return visible;
}

// The position a bar shows (1..100 over its range 1..100): the bar runs from
// the left edge to its last pixel that is not the empty field's colour
// RGB(217, 223, 231) on the middle row.
int BarPosition(HWND bar) {
  RECT rect{};
  if (!bar || !GetWindowRect(bar, &rect)) return -1;
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 2 || height <= 0) return -1;
  const std::vector<DWORD> pixels = ScreenPixels(rect);
  const DWORD field = 0xD9DFE7;
  const std::size_t row = static_cast<std::size_t>(height / 2) * width;
  int length = 0;
  for (int x = width - 2; x >= 1; --x) {
    if (pixels[row + x] != field) {
      length = x + 1;
      break;
    }
  }
  return 1 + (length * 99 + width / 2) / width;
}

// Lit meter segments on screen: the segment rows at x 32..64, y 239 - 3k, are
// lit where they are brighter than the unlit grid of the panel.
int MeterSegments(HWND page) {
  RECT rect{};
  GetWindowRect(page, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const std::vector<DWORD> pixels = ScreenPixels(rect);
  int lit = 0;
  for (int k = 0; k < 20; ++k) {
    const int y = 239 - 3 * k;
    if (y >= height || 48 >= width) break;
    const DWORD pixel = pixels[static_cast<std::size_t>(y) * width + 48];
    if (((pixel >> 8) & 0xFF) >= 160) ++lit;
  }
  return lit;
}

}  // namespace

int PanelOpenCommand(const Args& args) {
  bool notice = false;
  HWND main = WaitMainWindow(static_cast<DWORD>(args.Number(0, 20000)), &notice);
  if (!main) return 1;
  RECT rect;
  GetWindowRect(main, &rect);
  std::printf("notice %d\nnotice_text %ls\nsize %ld %ld\npage %d\n", notice ? 1 : 0, g_noticeText.c_str(),
              rect.right - rect.left, rect.bottom - rect.top, VisiblePage(main));
  return 0;
}

// Starts PROGRAM with the arguments and times its start page: from the first
// sight of the main window (memory status page in front) to the moment the
// wanted page is in front. Started from here, so that nothing is missed while
// the driver itself starts.
int PageSwitchCommand(const Args& args) {
  const int wanted = static_cast<int>(args.Number(0));
  const DWORD pid = StartProgram(args.Text(2), args.Text(2), args.From(3));
  if (!pid) return 1;
  std::printf("pid %lu\n", pid);
  std::fflush(stdout);
  HWND main = WaitMainWindow(static_cast<DWORD>(args.Number(1)), nullptr);
  if (!main) return 1;
  const DWORD seen = GetTickCount();
  const int first = VisiblePage(main);
  int now = first;
  while (now != wanted && GetTickCount() - seen < 5000) {
    Sleep(2);
    now = VisiblePage(main);
  }
  std::printf("first_page %d\npage %d\nswitch_ms %lu\n", first, now, GetTickCount() - seen);
  return now == wanted ? 0 : 1;
}

// What the memory status page shows now, and what the system reports at the
// same moment.
int StatusFiguresCommand(const Args&) {
  HWND page = ControlOf(PanelWindow(), IDD_MEMORY_STATUS);
  if (!page) return 1;
  static const struct {
    const char* name;
    int id;
  } kTexts[] = {{"service_text", IDC_STATUS_SERVICE_TEXT}, {"total_text", IDC_STATUS_TOTAL_TEXT},
                {"available_text", IDC_STATUS_AVAILABLE_TEXT}, {"in_use_text", IDC_STATUS_IN_USE_TEXT},
                {"cache_text", IDC_STATUS_CACHE_TEXT}, {"peak_text", IDC_STATUS_PEAK_TEXT}},
    kBars[] = {{"available_bar", IDC_STATUS_AVAILABLE_BAR}, {"used_bar", IDC_STATUS_USED_BAR},
               {"cache_bar", IDC_STATUS_CACHE_BAR}, {"peak_bar", IDC_STATUS_PEAK_BAR},
               {"total_bar", IDC_STATUS_TOTAL_BAR}};
  for (const auto& text : kTexts) std::printf("%s %ls\n", text.name, TextOf(GetDlgItem(page, text.id)).c_str());
  for (const auto& bar : kBars) std::printf("%s %d\n", bar.name, BarPosition(GetDlgItem(page, bar.id)));
  std::printf("meter %d\n", MeterSegments(page));
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  std::printf("total_bytes %llu\navail_bytes %llu\nload %lu\n", static_cast<unsigned long long>(status.ullTotalPhys),
              static_cast<unsigned long long>(status.ullAvailPhys), status.dwMemoryLoad);
  return 0;
}

}  // namespace driver
