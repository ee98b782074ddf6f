// twdriver commands for the tray monitor: its window and notification-area
// entry, commands and mouse messages sent to it as the shell and the menu would,
// the squeeze mutex, and the gauge drawn by the monitor's own code.
#include <windows.h>
#include <shellapi.h>
#include <winternl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "memengine/mutex_probe.h"
#include "tray/gauge.h"
#include "tray/gauge_math.h"
#include "tray/tray_window.h"

namespace {

HWND TrayWindow(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) std::fprintf(stderr, "no window titled %ls\n", title);
  return window;
}

// The shell answers a modify request without changes only for an entry it has.
bool EntryExists(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = window;
  data.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

int Entry(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  std::printf("window %d\nentry %d\nhandle %llx\n", window ? 1 : 0, window && EntryExists(window) ? 1 : 0,
              static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return 0;
}

// Waits until the entry is there (wanted 1) or gone (0).
int WaitEntry(const wchar_t* title, int wanted, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowW(nullptr, title);
    int present = window && EntryExists(window) ? 1 : 0;
    if (present == wanted) {
      std::printf("entry %d\nafter_ms %lu\n", present, GetTickCount() - start);
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) {
      std::printf("entry %d\n", present);
      return 1;
    }
    Sleep(20);
  }
}

struct TitleCount {
  const wchar_t* title;
  int count;
};

BOOL CALLBACK CountTitle(HWND window, LPARAM context) {
  auto* counting = reinterpret_cast<TitleCount*>(context);
  wchar_t text[256];
  if (GetWindowTextW(window, text, 256) && std::wcscmp(text, counting->title) == 0) ++counting->count;
  return TRUE;
}

int Windows(const wchar_t* title) {
  TitleCount counting{title, 0};
  EnumWindows(CountTitle, reinterpret_cast<LPARAM>(&counting));
  std::printf("windows %d\n", counting.count);
  return 0;
}

// Posts the command as the menu would; --send waits until the monitor has
// handled it and reports how long that took.
int Command(const wchar_t* title, UINT id, bool send) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  if (!send) return PostMessageW(window, WM_COMMAND, id, 0) ? 0 : 1;
  DWORD start = GetTickCount();
  DWORD_PTR result = 0;
  LRESULT ok = SendMessageTimeoutW(window, WM_COMMAND, id, 0, SMTO_NORMAL, 20000, &result);
  std::printf("handled %d\nelapsed_ms %lu\n", ok ? 1 : 0, GetTickCount() - start);
  return ok ? 0 : 1;
}

// The shell's callback with a mouse message (0x205 right button up, 0x201 left
// button down).
int Notify(const wchar_t* title, UINT mouseMessage) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  UINT message = RegisterWindowMessageW(kTrayNotifyMessage);
  return PostMessageW(window, message, 1, mouseMessage) ? 0 : 1;
}

// Sends the monitor's own entry away, as a restarted shell would have lost it.
int Forget(const wchar_t* title) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V3_SIZE;
  data.hWnd = window;
  data.uID = 1;
  return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
}

// What a shell that has just started tells every top-level window.
int TaskbarCreated() {
  UINT message = RegisterWindowMessageW(kTaskbarCreatedMessage);
  return PostMessageW(HWND_BROADCAST, message, 0, 0) ? 0 : 1;
}

// The number "TaskbarCreated" is registered as, the same in every process.
int TaskbarMessage() {
  std::printf("message %u\n", RegisterWindowMessageW(kTaskbarCreatedMessage));
  return 0;
}

// A shell that is not ready yet: a window of the shell tray's class, in front of
// the real one, that refuses every notification-area request for a while.
LRESULT CALLBACK RefusingShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COPYDATA) return FALSE;
  return DefWindowProcW(window, message, wParam, lParam);
}

int RefusingShell(DWORD milliseconds) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = RefusingShellProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Shell_TrayWnd";
  if (!RegisterClassW(&windowClass)) return 1;
  HWND shell = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
  if (!shell) return 1;
  std::printf("in_front %d\n", FindWindowW(L"Shell_TrayWnd", nullptr) == shell ? 1 : 0);
  std::fflush(stdout);
  const DWORD start = GetTickCount();
  for (DWORD now = start; now - start < milliseconds; now = GetTickCount()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - (now - start), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  DestroyWindow(shell);
  return 0;
}

// The open pop-up menu (its window class is "#32768"): where it is on the screen.
int MenuWindow(DWORD milliseconds) {
  DWORD start = GetTickCount();
  HWND menu = nullptr;
  while (!(menu = FindWindowW(L"#32768", nullptr)) || !IsWindowVisible(menu)) {
    if (GetTickCount() - start >= milliseconds) {
      std::puts("menu 0");
      return 1;
    }
    Sleep(20);
  }
  RECT rect{};
  GetWindowRect(menu, &rect);
  std::printf("menu 1\nleft %ld\ntop %ld\nwidth %ld\nheight %ld\n", rect.left, rect.top, rect.right - rect.left,
              rect.bottom - rect.top);
  return 0;
}

// Sends the cancel request that ends a tracked menu.
int CloseMenu(const wchar_t* title) {
  HWND window = TrayWindow(title);
  if (!window) return 1;
  SendMessageTimeoutW(window, WM_CANCELMODE, 0, 0, SMTO_NORMAL, 5000, nullptr);
  DWORD start = GetTickCount();
  while (HWND menu = FindWindowW(L"#32768", nullptr)) {
    if (!IsWindowVisible(menu)) break;
    if (GetTickCount() - start >= 5000) return 1;
    Sleep(20);
  }
  return 0;
}

// Whether a squeeze runs, without creating the squeeze mutex: a probe that
// created it could make a worker claiming it at that moment give up.
bool SqueezeRunning() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kSqueezeMutexName);
  if (mutex) CloseHandle(mutex);
  return mutex != nullptr;
}

int Mutex(const wchar_t* which) {
  bool exists;
  if (std::wcscmp(which, L"squeeze") == 0)
    exists = SqueezeRunning();
  else if (std::wcscmp(which, L"tray") == 0)
    exists = MutexExists(kTrayMutexName);
  else
    return 2;
  std::printf("exists %d\n", exists ? 1 : 0);
  return 0;
}

// Waits until the squeeze mutex exists (wanted 1) or is gone (0).
int WaitSqueeze(int wanted, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    int exists = SqueezeRunning() ? 1 : 0;
    if (exists == wanted || GetTickCount() - start >= milliseconds) {
      std::printf("exists %d\nafter_ms %lu\n", exists, GetTickCount() - start);
      return exists == wanted ? 0 : 1;
    }
    Sleep(10);
  }
}

// Starts a program (with this process's token) and does not wait for it.
int Start(int argc, wchar_t** argv) {
  std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
  for (int i = 3; i < argc; ++i) commandLine += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[2], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    return 1;
  }
  std::printf("pid %lu\n", process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

// The monitor's icons, loaded from its executable as it loads them itself.
struct TrayIcons {
  HMODULE module = nullptr;
  HICON base = nullptr;
  HICON busy = nullptr;
  explicit TrayIcons(const wchar_t* twtray) {
    module = LoadLibraryExW(twtray, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return;
    base = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(221), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    busy = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(222), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  }
  ~TrayIcons() {
    if (base) DestroyIcon(base);
    if (busy) DestroyIcon(busy);
    if (module) FreeLibrary(module);
  }
};

// An icon's 16 x 16 pixels: the colour image and the mask (true: transparent).
struct IconPixels {
  COLORREF colour[16][16];
  bool clear[16][16];
};

bool ReadIcon(HICON icon, IconPixels& out) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  HDC screen = GetDC(nullptr);
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 16;
  format.bmiHeader.biHeight = -16;  // top-down
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::uint32_t colour[256] = {}, mask[256] = {};
  bool ok = GetDIBits(screen, info.hbmColor, 0, 16, colour, &format, DIB_RGB_COLORS) == 16 &&
            GetDIBits(screen, info.hbmMask, 0, 16, mask, &format, DIB_RGB_COLORS) == 16;
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t c = colour[y * 16 + x];
      out.colour[y][x] = RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      out.clear[y][x] = (mask[y * 16 + x] & 0xFFFFFF) != 0;
    }
  return ok;
}

// One letter per pixel: '.' transparent, 'W' white, 'G' 'Y' 'M' 'R' the bar's
// colours, 'd' anything else (the number's ink), '!' an opaque pixel where the
// mask is set but the image is not black (it would not leave the screen alone).
char Classify(COLORREF c, bool clear) {
  if (clear) return c == RGB(0, 0, 0) ? '.' : '!';
  if (c == RGB(255, 255, 255)) return 'W';
  if (c == RGB(0, 255, 0)) return 'G';
  if (c == RGB(255, 255, 0)) return 'Y';
  if (c == RGB(255, 0, 255)) return 'M';
  if (c == RGB(255, 0, 0)) return 'R';
  return 'd';
}

// Writes the icon eight times enlarged over a grey chequer as a 24-bit BMP.
void WriteBmp(const wchar_t* path, const IconPixels& pixels) {
  const int scale = 8, side = 16 * scale, row = side * 3;
  std::string image(static_cast<std::size_t>(row) * side, '\0');
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int px = x / scale, py = y / scale;
      COLORREF c = pixels.colour[py][px];
      if (pixels.clear[py][px]) c = ((x / 4 + y / 4) % 2) ? RGB(170, 170, 170) : RGB(120, 120, 120);
      std::size_t at = static_cast<std::size_t>(side - 1 - y) * row + static_cast<std::size_t>(x) * 3;
      image[at] = static_cast<char>(GetBValue(c));
      image[at + 1] = static_cast<char>(GetGValue(c));
      image[at + 2] = static_cast<char>(GetRValue(c));
    }
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(image.size());
  header.biSize = sizeof header;
  header.biWidth = side;
  header.biHeight = side;
  header.biPlanes = 1;
  header.biBitCount = 24;
  FILE* out = _wfopen(path, L"wb");
  if (!out) return;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(image.data(), 1, image.size(), out);
  std::fclose(out);
}

// Prints the icon's pixels as "ITEM rowNN ................" lines after an
// "ITEM icon 1" line ("ITEM icon 0" when there is no icon), and saves it as
// ARTDIR\ITEM.bmp when a folder is given.
bool PrintIcon(const wchar_t* item, HICON icon, const wchar_t* artDir) {
  IconPixels pixels{};
  if (!icon || !ReadIcon(icon, pixels)) {
    std::printf("%ls icon 0\n", item);
    return false;
  }
  std::printf("%ls icon 1\n", item);
  for (int y = 0; y < 16; ++y) {
    std::printf("%ls row%02d ", item, y);
    for (int x = 0; x < 16; ++x) std::putchar(Classify(pixels.colour[y][x], pixels.clear[y][x]));
    std::putchar('\n');
  }
  if (artDir) {
    std::wstring path = std::wstring(artDir) + L"\\" + item + L".bmp";
    for (wchar_t& c : path)
      if (c == L'/') c = L'-';
    WriteBmp(path.c_str(), pixels);
  }
  return true;
}

// The pictures the monitor would show: each ITEM is "busy" (the busy icon) or
// "V/T", the gauge for V MB available of T MB.
int Icons(int argc, wchar_t** argv) {
  TrayIcons icons(argv[2]);
  if (!icons.base) return 1;
  const wchar_t* artDir = std::wcscmp(argv[3], L"-") == 0 ? nullptr : argv[3];
  int rc = 0;
  for (int i = 4; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"busy") == 0) {
      if (!PrintIcon(argv[i], icons.busy, artDir)) rc = 1;
      continue;
    }
    wchar_t* slash = nullptr;
    std::int32_t available = std::wcstol(argv[i], &slash, 10);
    std::int32_t total = *slash == L'/' ? std::wcstol(slash + 1, nullptr, 10) : 0;
    HICON icon = CGauge::DrawGauge(available, total, icons.base);
    if (!PrintIcon(argv[i], icon, artDir)) rc = 1;
    if (icon) DestroyIcon(icon);
  }
  return rc;
}

// The process's GDI objects. Wine's GetGuiResources answers 0; there the
// process's GDI handle table (its address in the process environment block,
// entries of 24 bytes whose type byte is 0 when free) is counted instead.
long GdiObjects() {
  DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return static_cast<long>(counted);
  struct Entry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t user;
  };
  static_assert(sizeof(Entry) == 24, "GDI handle entry");
#ifdef _WIN64
  const std::size_t tableOffset = 0xF8;
#else
  const std::size_t tableOffset = 0x94;
#endif
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return -1;
  auto* peb = reinterpret_cast<const char*>(basic.PebBaseAddress);
  auto* table = *reinterpret_cast<const Entry* const*>(peb + tableOffset);
  if (!table) return -1;
  long count = 0;
  for (int i = 0; i < 0x10000; ++i)
    if (table[i].type) ++count;
  return count;
}

// One monitor's gauge cache on its own thread: a few drawings to warm up, then
// (after the go event) redraws with a changing value each time, each destroying
// the icon before; then it waits, its last icon still cached, until it may end.
constexpr int kWarmUpRedraws = 50;

struct RedrawWork {
  HICON base = nullptr, busy = nullptr;
  int redraws = 0;
  std::int32_t firstValue = 0;
  HANDLE warm = nullptr, go = nullptr, done = nullptr, end = nullptr;
  int failed = 0;
  std::uint32_t drawn = 0;
};

DWORD WINAPI Redraw(LPVOID parameter) {
  auto* work = static_cast<RedrawWork*>(parameter);
  CGauge gauge;
  gauge.TakeTotal();
  gauge.SetReady(work->base, work->busy);
  // The first drawings, made by all threads at once, make what the system keeps
  // for them (a thread's objects, a screen context for each thread drawing).
  std::int32_t value = work->firstValue;
  for (int i = 0; i < kWarmUpRedraws; ++i)
    if (!gauge.GaugeIcon(value++)) ++work->failed;
  SetEvent(work->warm);
  WaitForSingleObject(work->go, INFINITE);
  const std::uint32_t warmedUp = gauge.Redraws();
  for (int i = 0; i < work->redraws; ++i)
    if (!gauge.GaugeIcon(value++)) ++work->failed;
  work->drawn = gauge.Redraws() - warmedUp;
  SetEvent(work->done);
  WaitForSingleObject(work->end, INFINITE);
  return 0;
}

// Redraws the gauge through the monitor's cache with a changing value each time
// and compares the process's GDI object count before and after, each cache
// holding one icon at both counts. The redraws are shared among a few threads,
// each with its own cache: most of a drawing's time is spent waiting for the
// system, not computing.
int GdiRedraws(const wchar_t* twtray, int redraws) {
  TrayIcons icons(twtray);
  if (!icons.base) return 1;
  {
    CGauge gauge;
    gauge.TakeTotal();
    gauge.SetReady(icons.base, icons.busy);
    HICON first = gauge.GaugeIcon(1);
    const bool same = first && gauge.GaugeIcon(1) == first && gauge.Redraws() == 1;
    std::printf("same_value_same_icon %d\n", same ? 1 : 0);
  }

  constexpr int kThreads = 4;
  RedrawWork work[kThreads];
  HANDLE threads[kThreads], warm[kThreads], done[kThreads];
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int t = 0; t < kThreads; ++t) {
    work[t].base = icons.base;
    work[t].busy = icons.busy;
    work[t].redraws = redraws / kThreads + (t < redraws % kThreads ? 1 : 0);
    work[t].firstValue = 2 + t * (redraws + kWarmUpRedraws);
    work[t].warm = warm[t] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    work[t].done = done[t] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    work[t].go = go;
    work[t].end = end;
    threads[t] = CreateThread(nullptr, 0, Redraw, &work[t], 0, nullptr);
  }
  WaitForMultipleObjects(kThreads, warm, TRUE, INFINITE);
  const long before = GdiObjects();
  SetEvent(go);
  WaitForMultipleObjects(kThreads, done, TRUE, INFINITE);
  const long after = GdiObjects();
  SetEvent(end);
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);

  int failed = 0;
  std::uint32_t drawn = 0;
  for (int t = 0; t < kThreads; ++t) {
    failed += work[t].failed;
    drawn += work[t].drawn;
    CloseHandle(threads[t]);
    CloseHandle(warm[t]);
    CloseHandle(done[t]);
  }
  CloseHandle(go);
  CloseHandle(end);
  std::printf("redraws %u\nfailed %d\nbefore %ld\nafter %ld\n", drawn, failed, before, after);
  return 0;
}

}  // namespace

// Returns the command's exit code, or -1 when the command is not one of these.
int RunTrayCommand(int argc, wchar_t** argv) {
  const std::wstring command = argv[1];
  const wchar_t* title = argc > 2 ? argv[2] : L"";
  if (command == L"tray-entry" && argc == 3) return Entry(title);
  if (command == L"tray-wait-entry" && argc >= 4)
    return WaitEntry(title, std::wcstol(argv[3], nullptr, 10), argc > 4 ? std::wcstoul(argv[4], nullptr, 10) : 5000);
  if (command == L"tray-windows" && argc == 3) return Windows(title);
  if (command == L"tray-command" && argc >= 4)
    return Command(title, std::wcstoul(argv[3], nullptr, 10), argc > 4 && std::wcscmp(argv[4], L"--send") == 0);
  if (command == L"tray-notify" && argc == 4) return Notify(title, std::wcstoul(argv[3], nullptr, 0));
  if (command == L"tray-forget" && argc == 3) return Forget(title);
  if (command == L"taskbar-created") return TaskbarCreated();
  if (command == L"taskbar-message") return TaskbarMessage();
  if (command == L"refusing-shell" && argc == 3) return RefusingShell(std::wcstoul(argv[2], nullptr, 10));
  if (command == L"menu-window") return MenuWindow(argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 5000);
  if (command == L"menu-close" && argc == 3) return CloseMenu(title);
  if (command == L"tray-mutex" && argc == 3) return Mutex(argv[2]);
  if (command == L"squeeze-wait" && argc >= 3)
    return WaitSqueeze(std::wcstol(argv[2], nullptr, 10), argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 5000);
  if (command == L"start" && argc >= 3) return Start(argc, argv);
  if (command == L"tray-icons" && argc >= 5) return Icons(argc, argv);
  if (command == L"gdi-redraws" && argc == 4) return GdiRedraws(argv[2], std::wcstol(argv[3], nullptr, 10));
  return -1;
}
