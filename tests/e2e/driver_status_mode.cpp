// twdriver commands for the control panel's memory status, optimise and mode
// pages: their controls (the pages are children of the main window, their ids
// the template numbers), what the status page shows on screen next to what the
// system reports, registered command numbers, and the system's file dialogs.
#include <windows.h>

#include <commctrl.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "panel/skin_bitmap.h"

namespace {

const wchar_t kMainTitle[] = L"Quenvolt Tidewarden";

struct FoundWindow {
  const wchar_t* title;
  bool wantMain;
  HWND window;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<FoundWindow*>(data);
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  if (std::wcscmp(text, found->title) != 0 || !IsWindowVisible(window)) return TRUE;
  RECT rect;
  GetWindowRect(window, &rect);
  const bool main = rect.right - rect.left == 750 && rect.bottom - rect.top == 550;
  if (found->wantMain != main) return TRUE;
  found->window = window;
  return FALSE;
}

HWND FindWindowTitled(const wchar_t* title, bool wantMain) {
  FoundWindow found{title, wantMain, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&found));
  return found.window;
}

HWND Page(int page) {
  HWND main = FindWindowTitled(kMainTitle, true);
  return main ? GetDlgItem(main, page) : nullptr;
}

HWND PageItem(int page, int id) {
  HWND window = Page(page);
  return window ? GetDlgItem(window, id) : nullptr;
}

// Asked of the window itself: GetWindowTextW does not ask a window of another
// process, and an edit control keeps its text to itself.
std::wstring TextOf(HWND window) {
  wchar_t text[2048] = L"";
  DWORD_PTR copied = 0;
  if (window) SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\r' || *c == L'\n') *c = L'|';
  return text;
}

// "child ID VISIBLE CLASS X Y W H" for every control of a page, in page pixels.
int PageChildren(int page) {
  HWND window = Page(page);
  if (!window) return 1;
  std::printf("page %d\n", IsWindowVisible(window) ? 1 : 0);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    std::printf("child %d %d %ls %ld %ld %ld %ld\n", GetDlgCtrlID(child), IsWindowVisible(child) ? 1 : 0, cls, r.left,
                r.top, r.right - r.left, r.bottom - r.top);
  }
  return 0;
}

int PageItemState(int page, int id) {
  HWND item = PageItem(page, id);
  if (!item) return 1;
  // The text in brackets: a trailing blank is part of some texts.
  std::printf("text [%ls]\nchecked %d\nenabled %d\nvisible %d\n", TextOf(item).c_str(),
              static_cast<int>(SendMessageW(item, BM_GETCHECK, 0, 0)), IsWindowEnabled(item) ? 1 : 0,
              IsWindowVisible(item) ? 1 : 0);
  return 0;
}

int PageClick(int page, int id) {
  HWND item = PageItem(page, id);
  if (!item) return 1;
  PostMessageW(item, BM_CLICK, 0, 0);
  return 0;
}

int PageWaitText(int page, int id, const wchar_t* part, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  std::wstring text;
  for (;;) {
    if (HWND item = PageItem(page, id)) text = TextOf(item);
    if (text.find(part) != std::wstring::npos) {
      std::printf("text %ls\nafter_ms %lu\n", text.c_str(), GetTickCount() - start);
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) {
      std::printf("text %ls\n", text.c_str());
      return 1;
    }
    Sleep(20);
  }
}

int RegisteredMessage(const wchar_t* name) {
  std::printf("id %u\n", RegisterWindowMessageW(name));
  return 0;
}

// The screen's pixels of a window, top-down rows of 0x00RRGGBB.
std::vector<DWORD> ScreenPixels(HWND window, int* width, int* height) {
  RECT rect;
  GetWindowRect(window, &rect);
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  std::vector<DWORD> pixels(static_cast<std::size_t>(*width) * *height);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, *width, *height);
  HGDIOBJ previous = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, *width, *height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, previous);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  info.bmiHeader.biHeight = -*height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(memory, shot, 0, *height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The position a bar shows (1..100 over its range 1..100): the bar runs from
// the left edge to its last pixel that is not the empty field's colour
// RGB(217, 223, 231) on the middle row.
int BarPosition(HWND bar) {
  int width = 0, height = 0;
  const std::vector<DWORD> pixels = ScreenPixels(bar, &width, &height);
  if (width <= 2 || height <= 0) return -1;
  const DWORD field = 0xD9DFE7;
  const std::size_t row = static_cast<std::size_t>(height / 2) * width;
  int length = 0;
  for (int x = width - 2; x >= 1; --x) {
    if ((pixels[row + x] & 0xFFFFFF) != field) {
      length = x + 1;
      break;
    }
  }
  return 1 + (length * 99 + width / 2) / width;
}

// Lit meter segments on screen: the segment rows at x 32..64, y 239 - 3k, are
// lit where they are brighter than the unlit grid of the panel.
int MeterSegments(HWND page) {
  int width = 0, height = 0;
  const std::vector<DWORD> pixels = ScreenPixels(page, &width, &height);
  int lit = 0;
  for (int k = 0; k < 20; ++k) {
    const int y = 239 - 3 * k;
    if (y >= height || 48 >= width) break;
    const DWORD pixel = pixels[static_cast<std::size_t>(y) * width + 48];
    const int green = (pixel >> 8) & 0xFF;
    if (green >= 160) ++lit;
  }
  return lit;
}

// What the memory status page shows now, and what the system reports at the
// same moment.
int StatusFigures() {
  HWND page = Page(129);
  if (!page) return 1;
  static const int kTexts[] = {1002, 1008, 1009, 1010, 1011, 1012};
  for (int id : kTexts) std::printf("text_%d %ls\n", id, TextOf(GetDlgItem(page, id)).c_str());
  static const int kBars[] = {1054, 1055, 1056, 1057, 1058};
  for (int id : kBars) std::printf("bar_%d %d\n", id, BarPosition(GetDlgItem(page, id)));
  std::printf("meter %d\n", MeterSegments(page));
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  std::printf("total_bytes %llu\navail_bytes %llu\nload %lu\n", static_cast<unsigned long long>(status.ullTotalPhys),
              static_cast<unsigned long long>(status.ullAvailPhys), status.dwMemoryLoad);
  return 0;
}

// How well the button shows frame 0 of a bitmap strip of an executable, in percent.
int ButtonShows(int page, int id, const wchar_t* exe, int bitmapId) {
  HWND button = PageItem(page, id);
  if (!button) return 1;
  HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  HBITMAP strip = skin::DecodePicture(module, bitmapId);
  FreeLibrary(module);
  if (!strip) return 1;
  BITMAP info{};
  GetObjectW(strip, sizeof info, &info);
  int width = 0, height = 0;
  const std::vector<DWORD> shown = ScreenPixels(button, &width, &height);
  std::vector<DWORD> frames(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
  BITMAPINFO bits{};
  bits.bmiHeader.biSize = sizeof bits.bmiHeader;
  bits.bmiHeader.biWidth = info.bmWidth;
  bits.bmiHeader.biHeight = -info.bmHeight;
  bits.bmiHeader.biPlanes = 1;
  bits.bmiHeader.biBitCount = 32;
  bits.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, strip, 0, info.bmHeight, frames.data(), &bits, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(strip);
  const int frameWidth = info.bmWidth / 3;
  int best = 0;
  for (int frame = 0; frame < 3; ++frame) {
    int matches = 0, total = 0;
    for (int y = 0; y < height && y < info.bmHeight; ++y)
      for (int x = 0; x < width && x < frameWidth; ++x) {
        ++total;
        const DWORD a = shown[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
        const DWORD b = frames[static_cast<std::size_t>(y) * info.bmWidth + frame * frameWidth + x] & 0xFFFFFF;
        int differs = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
          if (d > 6 || d < -6) differs = 1;
        }
        matches += !differs;
      }
    if (total && matches * 100 / total > best) best = matches * 100 / total;
  }
  std::printf("size %d %d\nmatch %d\n", width, height, best);
  return 0;
}

// The system's file dialog with this title: its file name and first filter
// text on arrival; then the path typed in and the dialog confirmed.
int FileDialog(const wchar_t* title, const wchar_t* path, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  HWND dialog = nullptr;
  while (!(dialog = FindWindowTitled(title, false))) {
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(20);
  }
  // The file name box: the edit control of a combo box in explorer style, a
  // plain edit control otherwise.
  HWND name = GetDlgItem(dialog, 0x47C);
  if (name) {
    wchar_t cls[64] = L"";
    GetClassNameW(name, cls, 64);
    if (lstrcmpiW(cls, L"ComboBoxEx32") == 0) {
      name = reinterpret_cast<HWND>(SendMessageW(name, CBEM_GETEDITCONTROL, 0, 0));
    } else if (HWND edit = FindWindowExW(name, nullptr, L"Edit", nullptr)) {
      name = edit;
    }
  }
  if (!name) name = GetDlgItem(dialog, 0x480);
  // The dialog fills its boxes while it settles.
  for (int i = 0; i < 100 && name && TextOf(name).empty(); ++i) Sleep(30);
  std::printf("file_name %ls\n", name ? TextOf(name).c_str() : L"");
  if (HWND types = GetDlgItem(dialog, 0x470)) {
    wchar_t text[512] = L"";
    if (SendMessageW(types, CB_GETLBTEXTLEN, 0, 0) < 512) SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    std::printf("filter_count %d\nfilter_0 [%ls]\n", static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0)), text);
  }
  HWND owner = GetWindow(dialog, GW_OWNER);
  wchar_t ownerTitle[256] = L"";
  if (owner) GetWindowTextW(owner, ownerTitle, 256);
  std::printf("owner %ls\n", ownerTitle);
  if (std::wcscmp(path, L"-") == 0) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  if (name) SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return 0;
}

// The current directory of the process behind the control panel's main window,
// read from its process parameters (the directory's path follows the standard
// handles there).
int CurrentDirectoryOf(const wchar_t* title) {
  HWND window = FindWindowTitled(title, true);
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid)) return 1;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return 1;
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  UNICODE_STRING directory{};
  std::wstring path;
#ifdef _WIN64
  const std::size_t directoryOffset = 0x38;
#else
  const std::size_t directoryOffset = 0x24;
#endif
  bool read = query && query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
              ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
              ReadProcessMemory(process, reinterpret_cast<const char*>(peb.ProcessParameters) + directoryOffset,
                                &directory, sizeof directory, nullptr);
  if (read) {
    path.resize(directory.Length / sizeof(wchar_t));
    read = ReadProcessMemory(process, directory.Buffer, &path[0], directory.Length, nullptr);
  }
  CloseHandle(process);
  if (!read) return 1;
  std::printf("current_directory %ls\n", path.c_str());
  return 0;
}

DWORD Number(const wchar_t* text) { return std::wcstoul(text, nullptr, 0); }

}  // namespace

// Returns the command's exit code, or -1 when the command is not one of these.
int RunStatusModeCommand(int argc, wchar_t** argv) {
  const std::wstring command = argv[1];
  if (command == L"ctl-list" && argc == 3) return PageChildren(static_cast<int>(Number(argv[2])));
  if (command == L"ctl-state" && argc == 4)
    return PageItemState(static_cast<int>(Number(argv[2])), static_cast<int>(Number(argv[3])));
  if (command == L"ctl-click" && argc == 4)
    return PageClick(static_cast<int>(Number(argv[2])), static_cast<int>(Number(argv[3])));
  if (command == L"ctl-wait-text" && argc >= 5)
    return PageWaitText(static_cast<int>(Number(argv[2])), static_cast<int>(Number(argv[3])), argv[4],
                        argc > 5 ? Number(argv[5]) : 5000);
  if (command == L"registered-message" && argc == 3) return RegisteredMessage(argv[2]);
  if (command == L"status-figures") return StatusFigures();
  if (command == L"ctl-shows" && argc == 6)
    return ButtonShows(static_cast<int>(Number(argv[2])), static_cast<int>(Number(argv[3])), argv[4],
                       static_cast<int>(Number(argv[5])));
  if (command == L"current-directory" && argc == 3) return CurrentDirectoryOf(argv[2]);
  if (command == L"file-dialog" && argc >= 4) return FileDialog(argv[2], argv[3], argc > 4 ? Number(argv[4]) : 10000);
  return -1;
}
