// twdriver commands for the control panel: finding its main window (accepting
// the service notice on the way), its children and their states, posting
// clicks, keys and system commands, and reading what a skinned button shows on
// screen compared with the frames of its bitmap strip.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "panel/skin_bitmap.h"
#include "settings/prg_options.h"

namespace {

const wchar_t kMainTitle[] = L"Quenvolt Tidewarden";
const wchar_t kNoticeTitle[] = L"Tidewarden";

bool IsMainWindow(HWND window) {
  RECT rect;
  return window && GetWindowRect(window, &rect) && rect.right - rect.left == 750 && rect.bottom - rect.top == 550;
}

enum class Kind { Any, Main, Box };

struct Found {
  const wchar_t* title;
  Kind kind;
  HWND window;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM data) {
  Found* found = reinterpret_cast<Found*>(data);
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  if (std::wcscmp(text, found->title) != 0) return TRUE;
  if (found->kind == Kind::Main && !IsMainWindow(window)) return TRUE;
  if (found->kind == Kind::Box && (IsMainWindow(window) || !IsWindowVisible(window))) return TRUE;
  found->window = window;
  return FALSE;
}

HWND FindByTitle(const wchar_t* title, bool wantMain = false) {
  Found found{title, wantMain ? Kind::Main : Kind::Any, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

// A visible window with the title that is not the main window: a message box.
HWND FindBox(const wchar_t* title) {
  Found found{title, Kind::Box, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

std::wstring g_noticeText;

// Clicks OK on the service notice when it shows, keeping its text.
bool AcceptNotice() {
  HWND notice = FindByTitle(kNoticeTitle);
  if (!notice || !IsWindowVisible(notice)) return false;
  for (HWND child = GetWindow(notice, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = L"";
    GetClassNameW(child, cls, 32);
    if (lstrcmpiW(cls, L"Static") != 0) continue;
    wchar_t text[512] = L"";
    GetWindowTextW(child, text, 512);
    if (text[0]) g_noticeText = text;
  }
  for (wchar_t& c : g_noticeText)
    if (c == L'\r' || c == L'\n') c = L'|';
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
    HWND main = FindByTitle(kMainTitle, true);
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

// The page among the main window's children (their ids are their template
// numbers) that is visible now, or 0.
int VisiblePage(HWND main) {
  static const int kPages[] = {129, 220, 130, 131, 132, 133, 134};
  int visible = 0;
  for (int id : kPages) {
    HWND page = GetDlgItem(main, id);
    if (page && IsWindowVisible(page)) visible = visible ? -1 : id;
  }
  return visible;
}

HWND Target(const wchar_t* title) {
  return std::wcscmp(title, kMainTitle) == 0 ? FindByTitle(title, true) : FindByTitle(title);
}

int Open(DWORD milliseconds) {
  bool notice = false;
  HWND main = WaitMainWindow(milliseconds, &notice);
  if (!main) return 1;
  RECT rect;
  GetWindowRect(main, &rect);
  std::printf("notice %d\nnotice_text %ls\nsize %ld %ld\npage %d\n", notice ? 1 : 0, g_noticeText.c_str(),
              rect.right - rect.left, rect.bottom - rect.top, VisiblePage(main));
  return 0;
}

DWORD StartProcess(const std::wstring& exe, int argc, wchar_t** argv, int first) {
  std::wstring commandLine = L"\"" + exe + L"\"";
  for (int i = first; i < argc; ++i) commandLine += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

// Starts EXE with the arguments and times its start page: from the first sight
// of the main window (memory status page in front) to the moment the wanted
// page is in front. Started from here, so that nothing is missed while the
// driver itself starts.
int PageSwitch(int wanted, DWORD milliseconds, int argc, wchar_t** argv) {
  const DWORD pid = StartProcess(argv[4], argc, argv, 5);
  if (!pid) return 1;
  std::printf("pid %lu\n", pid);
  HWND main = WaitMainWindow(milliseconds, nullptr);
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

int Children(const wchar_t* title) {
  HWND window = Target(title);
  if (!window) return 1;
  RECT rect;
  GetWindowRect(window, &rect);
  std::printf("window %ld %ld %ld %ld %d\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
              IsWindowVisible(window) ? 1 : 0);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT c;
    GetWindowRect(child, &c);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&c), 2);
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    std::printf("child %d %d %ls %ld %ld %ld %ld\n", GetDlgCtrlID(child), IsWindowVisible(child) ? 1 : 0, cls, c.left,
                c.top, c.right - c.left, c.bottom - c.top);
  }
  return 0;
}

int Click(const wchar_t* title, int id) {
  HWND window = Target(title);
  HWND control = window ? GetDlgItem(window, id) : nullptr;
  if (!control) return 1;
  PostMessageW(control, BM_CLICK, 0, 0);
  return 0;
}

int Command(const wchar_t* title, int id) {
  HWND window = Target(title);
  if (!window) return 1;
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  return 0;
}

int SysCommand(const wchar_t* title, UINT code) {
  HWND window = Target(title);
  if (!window) return 1;
  PostMessageW(window, WM_SYSCOMMAND, code, 0);
  return 0;
}

// A key pressed and released on the window's focused control, as the keyboard
// would deliver it.
int Key(const wchar_t* title, UINT key) {
  HWND window = Target(title);
  if (!window) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  HWND focus = window;
  // The focused control when it belongs to the window; otherwise (without a
  // window manager, Wine does not always hand a new dialog the activation) the
  // window itself, which the dialog's key handling accepts as well.
  if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus &&
      (info.hwndFocus == window || IsChild(window, info.hwndFocus)))
    focus = info.hwndFocus;
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  PostMessageW(focus, WM_KEYDOWN, key, 1 | (scan << 16));
  if (key == VK_RETURN || key == VK_ESCAPE) PostMessageW(focus, WM_CHAR, key, 1 | (scan << 16));
  PostMessageW(focus, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
  return 0;
}

int WaitText(const wchar_t* title, int id, const wchar_t* part, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  wchar_t text[512] = L"";
  for (;;) {
    HWND window = Target(title);
    if (window) GetDlgItemTextW(window, id, text, 512);
    if (std::wcsstr(text, part)) {
      std::printf("text %ls\nafter_ms %lu\n", text, GetTickCount() - start);
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) {
      std::printf("text %ls\n", text);
      return 1;
    }
    Sleep(10);
  }
}

int ItemVisible(const wchar_t* title, int id) {
  HWND window = Target(title);
  HWND control = window ? GetDlgItem(window, id) : nullptr;
  if (!control) return 1;
  std::printf("visible %d\n", IsWindowVisible(control) ? 1 : 0);
  return 0;
}

// 32-bit pixels of a bitmap (top-down rows).
std::vector<DWORD> Pixels(HDC dc, HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

bool Close(DWORD a, DWORD b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

// Which frame of the strip BITMAP in EXE the control shows on screen now.
int ButtonFrame(const wchar_t* title, int id, const wchar_t* exe, int bitmapId) {
  HWND window = Target(title);
  HWND control = window ? GetDlgItem(window, id) : nullptr;
  if (!control) return 1;
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  HBITMAP strip = skin::DecodePicture(module, bitmapId);
  FreeLibrary(module);
  if (!strip) return 1;
  BITMAP info{};
  GetObjectW(strip, sizeof info, &info);
  const int frameWidth = info.bmWidth / 3;
  const int height = info.bmHeight;

  RECT rect;
  GetWindowRect(control, &rect);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, frameWidth, height);
  HGDIOBJ previous = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, frameWidth, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, previous);
  const std::vector<DWORD> onScreen = Pixels(memory, shot, frameWidth, height);
  const std::vector<DWORD> frames = Pixels(memory, strip, info.bmWidth, height);
  DeleteObject(shot);
  DeleteObject(strip);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  int best = -1;
  int bestMatches = -1;
  for (int frame = 0; frame < 3; ++frame) {
    int matches = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < frameWidth; ++x)
        if (Close(onScreen[static_cast<std::size_t>(y) * frameWidth + x],
                  frames[static_cast<std::size_t>(y) * info.bmWidth + frame * frameWidth + x]))
          ++matches;
    if (matches > bestMatches) bestMatches = matches, best = frame;
  }
  const int percent = bestMatches * 100 / (frameWidth * height);
  std::printf("frame %d\nmatch %d\n", percent >= 95 ? best : -1, percent);
  return 0;
}

// The text of the visible tooltip of the process that owns the window, if any.
int ToolTip(const wchar_t* title) {
  HWND window = Target(title);
  if (!window) return 1;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (HWND tip = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); tip;
       tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(tip, &process);
    if (process != owner || !IsWindowVisible(tip)) continue;
    // Asked of the tooltip itself: its caption is not where it keeps the tip.
    wchar_t text[1024] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(tip, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    RECT rect;
    GetWindowRect(tip, &rect);
    std::printf("tip %ls\nwidth %ld\n", text, rect.right - rect.left);
    return 0;
  }
  std::printf("tip\n");
  return 1;
}

// The About item of a program's resources: string 101 of EXE.
int AboutItem(const wchar_t* exe) {
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  wchar_t text[128] = L"";
  LoadStringW(module, 101, text, 128);
  FreeLibrary(module);
  std::printf("text %ls\n", text);
  return 0;
}

// The active window and the focused control of the window's thread.
int Focus(const wchar_t* title) {
  HWND window = Target(title);
  if (!window) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 1;
  wchar_t active[256] = L"";
  if (info.hwndActive) GetWindowTextW(info.hwndActive, active, 256);
  std::printf("active %ls\nfocus %d\n", active, info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
  return 0;
}

// Waits until no top-level window has the title.
int WaitGone(const wchar_t* title, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (FindByTitle(title)) {
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(10);
  }
  std::printf("gone_after_ms %lu\n", GetTickCount() - start);
  return 0;
}

// The settings as the control panel's settings object reads them.
int PanelSettings() {
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  std::printf("mode %u\nmax_cache_size %u\nvista_check %u\n", options.GetSettings(), options.GetMaxCacheSize(),
              options.GetVistaCheckMsgBox());
  return 0;
}

// Starts a program (with this process's token) and returns at once: "pid N".
// The first argument of its command line is argv0: a program must not trust it
// to name its own file.
int Launch(const wchar_t* argv0, const wchar_t* exe, int argc, wchar_t** argv, int first) {
  std::wstring commandLine = L"\"" + std::wstring(argv0) + L"\"";
  for (int i = first; i < argc; ++i) commandLine += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    return 1;
  }
  std::printf("pid %lu\n", process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

// A message box: its process and program file, its text and its buttons.
// With notPid, only a box of another process counts.
int BoxText(const wchar_t* title, DWORD milliseconds, DWORD notPid) {
  const DWORD start = GetTickCount();
  HWND box = nullptr;
  DWORD pid = 0;
  for (;;) {
    box = FindBox(title);
    pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    if (box && pid != notPid) break;
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(10);
  }
  wchar_t image[MAX_PATH] = L"";
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
  }
  std::printf("pid %lu\nimage %ls\n", pid, image);
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[32] = L"", text[1024] = L"";
    GetClassNameW(child, cls, 32);
    GetWindowTextW(child, text, 1024);
    for (wchar_t* c = text; *c; ++c)
      if (*c == L'\r' || *c == L'\n') *c = L'|';
    if (lstrcmpiW(cls, L"Static") == 0 && text[0]) std::printf("text %ls\n", text);
    if (lstrcmpiW(cls, L"Button") == 0) std::printf("button %d %ls\n", GetDlgCtrlID(child), text);
  }
  return 0;
}

// Clicks a button of a message box (a window with that title that is not the
// main window).
int BoxClick(const wchar_t* title, int id) {
  HWND box = FindBox(title);
  HWND button = box ? GetDlgItem(box, id) : nullptr;
  if (!button) return 1;
  PostMessageW(button, BM_CLICK, 0, 0);
  return 0;
}

// Ends a process at once (a test is over with it) and waits until it is gone.
int Terminate(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!process) return 1;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  return 0;
}

int ProcessAlive(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  DWORD code = 0;
  const bool alive = process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  if (process) CloseHandle(process);
  std::printf("alive %d\n", alive ? 1 : 0);
  return 0;
}

DWORD Number(const wchar_t* text) { return std::wcstoul(text, nullptr, 10); }

}  // namespace

int RunPanelCommand(int argc, wchar_t** argv) {
  const std::wstring command = argv[1];
  if (command == L"panel-open") return Open(argc > 2 ? Number(argv[2]) : 20000);
  if (command == L"panel-page-switch" && argc >= 5)
    return PageSwitch(static_cast<int>(Number(argv[2])), Number(argv[3]), argc, argv);
  if (command == L"terminate" && argc == 3) return Terminate(Number(argv[2]));
  if (command == L"children" && argc == 3) return Children(argv[2]);
  if (command == L"click" && argc == 4) return Click(argv[2], static_cast<int>(Number(argv[3])));
  if (command == L"command" && argc == 4) return Command(argv[2], static_cast<int>(Number(argv[3])));
  if (command == L"syscommand" && argc == 4) return SysCommand(argv[2], Number(argv[3]));
  if (command == L"key" && argc == 4) return Key(argv[2], Number(argv[3]));
  if (command == L"wait-text" && argc >= 5)
    return WaitText(argv[2], static_cast<int>(Number(argv[3])), argv[4], argc > 5 ? Number(argv[5]) : 5000);
  if (command == L"item-visible" && argc == 4) return ItemVisible(argv[2], static_cast<int>(Number(argv[3])));
  if (command == L"button-frame" && argc == 6)
    return ButtonFrame(argv[2], static_cast<int>(Number(argv[3])), argv[4], static_cast<int>(Number(argv[5])));
  if (command == L"tooltip" && argc == 3) return ToolTip(argv[2]);
  if (command == L"about-item" && argc == 3) return AboutItem(argv[2]);
  if (command == L"focus" && argc == 3) return Focus(argv[2]);
  if (command == L"panel-settings") return PanelSettings();
  if (command == L"launch" && argc >= 3) return Launch(argv[2], argv[2], argc, argv, 3);
  if (command == L"launch-as" && argc >= 4) return Launch(argv[2], argv[3], argc, argv, 4);
  if (command == L"box-click" && argc == 4) return BoxClick(argv[2], static_cast<int>(Number(argv[3])));
  if (command == L"box" && argc >= 3)
    return BoxText(argv[2], argc > 3 ? Number(argv[3]) : 10000, argc > 4 ? Number(argv[4]) : 0);
  if (command == L"process-alive" && argc == 3) return ProcessAlive(Number(argv[2]));
  if (command == L"wait-gone" && argc >= 3) return WaitGone(argv[2], argc > 3 ? Number(argv[3]) : 5000);
  return -1;
}
