// twdriver: finding windows (the WINDOW argument), and the commands that wait
// for windows, read their controls and deliver clicks, commands and keys to
// them as the user's input would.
#include "tests/e2e/driver_windows.h"

#include <commctrl.h>
#include <winternl.h>

#include <cstdio>
#include <cwchar>

#include "link/names.h"
#include "panel/skin_bitmap.h"
#include "resources/resource_tw.h"
#include "tests/e2e/driver.h"

namespace driver {
namespace {

const wchar_t kPagePrefix[] = L"page:";
constexpr DWORD kSendTimeout = 20000;

std::wstring TitleOf(HWND window) {
  wchar_t text[256] = L"";
  GetWindowTextW(window, text, 256);
  return text;
}

// The main window has the controls of its own template; its message boxes,
// titled alike, have not.
bool IsPanel(HWND window) { return TitleOf(window) == kControlPanelTitle && GetDlgItem(window, IDC_AUTO_CLOSE); }

struct TopLevelSearch {
  bool panel;
  std::wstring title;
  std::vector<HWND> visible, hidden;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TopLevelSearch*>(data);
  const bool fits = search->panel ? IsPanel(window) : TitleOf(window) == search->title && !IsPanel(window);
  if (fits) (IsWindowVisible(window) ? search->visible : search->hidden).push_back(window);
  return TRUE;
}

std::vector<HWND> TopLevel(bool panel, const std::wstring& title) {
  TopLevelSearch search{panel, title, {}, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  search.visible.insert(search.visible.end(), search.hidden.begin(), search.hidden.end());
  return search.visible;
}

// The page template a "page:ID" names, or 0 for any other WINDOW.
int PageOf(const wchar_t* spec) {
  if (std::wcsncmp(spec, kPagePrefix, 5) != 0) return 0;
  wchar_t* end = nullptr;
  const long id = std::wcstol(spec + 5, &end, 10);
  if (end == spec + 5 || *end || id <= 0) {
    std::fprintf(stderr, "twdriver: '%ls' names no page (page:ID, ID a template number)\n", spec);
    return -1;
  }
  return static_cast<int>(id);
}

// Whether WINDOW is there: a page once it is the one in front of a shown main
// window, any other window as soon as it exists.
bool Present(const wchar_t* spec) {
  HWND window = FindWindowOf(spec);
  if (!window || PageOf(spec) <= 0) return window != nullptr;
  return IsWindowVisible(window) && IsWindowVisible(GetParent(window));
}

HWND Need(const wchar_t* spec) {
  HWND window = FindWindowOf(spec);
  if (!window) std::fprintf(stderr, "twdriver: no window %ls\n", spec);
  return window;
}

HWND NeedControl(const wchar_t* spec, long id) {
  HWND window = Need(spec);
  HWND control = ControlOf(window, static_cast<int>(id));
  if (window && !control) std::fprintf(stderr, "twdriver: no control %ld in %ls\n", id, spec);
  return control;
}

// Posts a message as the input queue would deliver it or, waited for, sends
// it and reports whether and after how long it was handled.
int Deliver(HWND target, UINT message, WPARAM wParam, LPARAM lParam, bool wait) {
  if (!wait) return PostMessageW(target, message, wParam, lParam) ? 0 : 1;
  const DWORD start = GetTickCount();
  DWORD_PTR result = 0;
  const LRESULT handled = SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, kSendTimeout, &result);
  std::printf("handled %d\nelapsed_ms %lu\n", handled ? 1 : 0, GetTickCount() - start);
  return handled ? 0 : 1;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
  return static_cast<LRESULT>(result);
}

bool IsClass(HWND window, const wchar_t* name) { return lstrcmpiW(ClassOf(window).c_str(), name) == 0; }

// The text the system keeps for a window, read without asking its thread: a
// listing of every control must not wait on a busy window.
std::wstring CaptionOf(HWND window) {
  wchar_t text[2048] = L"";
  GetWindowTextW(window, text, 2048);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\r' || *c == L'\n') *c = L'|';
  return text;
}

// What a control holds that a case may look at.
struct ControlState {
  long checked = -1, pos = -1, minimum = -1, maximum = -1;
  RECT rect{};  // in the parent's client area
};

ControlState StateOf(HWND control) {
  ControlState state;
  if (IsClass(control, L"Button")) state.checked = static_cast<long>(Ask(control, BM_GETCHECK));
  if (IsClass(control, TRACKBAR_CLASSW)) {
    state.pos = static_cast<long>(Ask(control, TBM_GETPOS));
    state.minimum = static_cast<long>(Ask(control, TBM_GETRANGEMIN));
    state.maximum = static_cast<long>(Ask(control, TBM_GETRANGEMAX));
  }
  GetWindowRect(control, &state.rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&state.rect), 2);
  return state;
}

bool Close(DWORD a, DWORD b) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 6 || d < -6) return false;
  }
  return true;
}

}  // namespace

std::vector<HWND> FindWindows(const wchar_t* spec) {
  const int page = PageOf(spec);
  if (page < 0) return {};
  if (!page) return std::wcscmp(spec, L"panel") == 0 ? TopLevel(true, L"") : TopLevel(false, spec);
  std::vector<HWND> pages;
  for (HWND main : TopLevel(true, L""))
    if (HWND window = GetDlgItem(main, page)) pages.push_back(window);
  return pages;
}

HWND FindWindowOf(const wchar_t* spec) {
  const std::vector<HWND> windows = FindWindows(spec);
  return windows.empty() ? nullptr : windows.front();
}

HWND WaitVisibleWindow(const wchar_t* spec, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowOf(spec);
    if (window && IsWindowVisible(window)) return window;
    if (GetTickCount() - start >= milliseconds) return nullptr;
    Sleep(10);
  }
}

HWND PanelWindow() { return FindWindowOf(L"panel"); }

HWND ControlOf(HWND window, int id) { return window ? GetDlgItem(window, id) : nullptr; }

std::wstring TextOf(HWND window) {
  wchar_t text[2048] = L"";
  DWORD_PTR copied = 0;
  if (window)
    SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\r' || *c == L'\n') *c = L'|';
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<DWORD> BitmapPixels(HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (DWORD& pixel : pixels) pixel &= 0xFFFFFF;
  return pixels;
}

std::vector<DWORD> ScreenPixels(const RECT& rect) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ previous = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  std::vector<DWORD> pixels = BitmapPixels(shot, width, height);
  DeleteObject(shot);
  return pixels;
}

int WaitWindowCommand(const Args& args) {
  const DWORD limit = static_cast<DWORD>(args.Number(1, 5000)), start = GetTickCount();
  while (!Present(args.Text(0))) {
    if (GetTickCount() - start >= limit) return 1;
    Sleep(10);
  }
  return 0;
}

int WaitGoneCommand(const Args& args) {
  const DWORD limit = static_cast<DWORD>(args.Number(1, 5000)), start = GetTickCount();
  while (Present(args.Text(0))) {
    if (GetTickCount() - start >= limit) return 1;
    Sleep(10);
  }
  std::printf("gone_after_ms %lu\n", GetTickCount() - start);
  return 0;
}

int CloseCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  PostMessageW(window, WM_CLOSE, 0, 0);
  for (int i = 0; i < 250 && IsWindow(window); ++i) Sleep(20);
  return IsWindow(window) ? 1 : 0;
}

// Asks every window WINDOW names to close; ends the process of one that has
// not closed after the time given (a message box of its own may be in the way).
int EndCommand(const Args& args) {
  const DWORD limit = static_cast<DWORD>(args.Number(1, 3000));
  for (int round = 0; round < 8; ++round) {
    HWND window = FindWindowOf(args.Text(0));
    if (!window) return 0;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    PostMessageW(window, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindow(window) && GetTickCount() - start < limit) Sleep(10);
    if (!IsWindow(window)) continue;
    if (HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process)) {
      TerminateProcess(handle, 1);
      WaitForSingleObject(handle, 5000);
      CloseHandle(handle);
    }
  }
  return FindWindowOf(args.Text(0)) ? 1 : 0;
}

int WindowsCommand(const Args& args) {
  std::printf("windows %u\n", static_cast<unsigned>(FindWindows(args.Text(0)).size()));
  return 0;
}

int ChildrenCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  RECT rect;
  GetWindowRect(window, &rect);
  std::printf("window %ld %ld %ld %ld %d %d\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
              IsWindowVisible(window) ? 1 : 0, IsWindowEnabled(window) ? 1 : 0);
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const ControlState state = StateOf(child);
    const RECT& r = state.rect;
    std::printf("child %d %d %ls %ld %ld %ld %ld enabled=%d checked=%ld pos=%ld min=%ld max=%ld text=%ls\n",
                GetDlgCtrlID(child), IsWindowVisible(child) ? 1 : 0, ClassOf(child).c_str(), r.left, r.top,
                r.right - r.left, r.bottom - r.top, IsWindowEnabled(child) ? 1 : 0, state.checked, state.pos,
                state.minimum, state.maximum, CaptionOf(child).c_str());
  }
  return 0;
}

int StateCommand(const Args& args) {
  HWND control = NeedControl(args.Text(0), args.Number(1));
  if (!control) return 1;
  const ControlState state = StateOf(control);
  RECT screen;
  GetWindowRect(control, &screen);
  // The text in brackets: a trailing blank is part of some texts.
  std::printf("class %ls\ntext [%ls]\nchecked %ld\nenabled %d\nvisible %d\npos %ld\nmin %ld\nmax %ld\n",
              ClassOf(control).c_str(), TextOf(control).c_str(), state.checked, IsWindowEnabled(control) ? 1 : 0,
              IsWindowVisible(control) ? 1 : 0, state.pos, state.minimum, state.maximum);
  std::printf("rect %ld %ld %ld %ld\ncentre %ld %ld\n", state.rect.left, state.rect.top,
              state.rect.right - state.rect.left, state.rect.bottom - state.rect.top,
              (screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
  return 0;
}

int WaitTextCommand(const Args& args) {
  const int id = static_cast<int>(args.Number(1));
  const DWORD limit = static_cast<DWORD>(args.Number(3, 5000)), start = GetTickCount();
  std::wstring text;
  for (;;) {
    if (HWND control = ControlOf(FindWindowOf(args.Text(0)), id)) text = TextOf(control);
    if (text.find(args.Text(2)) != std::wstring::npos) {
      std::printf("text %ls\nafter_ms %lu\n", text.c_str(), GetTickCount() - start);
      return 0;
    }
    if (GetTickCount() - start >= limit) {
      std::printf("text %ls\n", text.c_str());
      return 1;
    }
    Sleep(10);
  }
}

// Watches a control's text for a while from one process, so that a case sees
// every change however long a program takes to start here.
int TextsCommand(const Args& args) {
  const int id = static_cast<int>(args.Number(1));
  const DWORD limit = static_cast<DWORD>(args.Number(2)), start = GetTickCount();
  std::wstring last;
  bool seen = false;
  for (;;) {
    if (HWND control = ControlOf(FindWindowOf(args.Text(0)), id)) {
      const std::wstring text = TextOf(control);
      if (!seen || text != last) {
        std::printf("text %lu %ls\n", GetTickCount() - start, text.c_str());
        std::fflush(stdout);
        last = text;
        seen = true;
      }
    }
    if (GetTickCount() - start >= limit) return seen ? 0 : 1;
    Sleep(10);
  }
}

int ListCommand(const Args& args) {
  HWND list = NeedControl(args.Text(0), args.Number(1));
  if (!list) return 1;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (count < 0) return 1;
  std::printf("count %ld\n", static_cast<long>(count));
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
    std::printf("item %ls\n", text.c_str());
  }
  return 0;
}

int ClickCommand(const Args& args) {
  HWND control = NeedControl(args.Text(0), args.Number(1));
  return control ? Deliver(control, BM_CLICK, 0, 0, args.Flag(L"--wait")) : 1;
}

// The command a control (or a menu, where the window has no such control)
// sends its window; a disabled control's command too, which no click can send.
int CommandCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  const int id = static_cast<int>(args.Number(1));
  return Deliver(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)),
                 args.Flag(L"--wait"));
}

int SysCommandCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  return window && PostMessageW(window, WM_SYSCOMMAND, static_cast<WPARAM>(args.Number(1)), 0) ? 0 : 1;
}

// A key pressed and released, on a control or on the window's focused one.
int KeyCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  HWND target = window;
  if (args.Count() > 2) {
    target = NeedControl(args.Text(0), args.Number(2));
    if (!target) return 1;
  } else {
    // The focused control when it belongs to the window; otherwise (without a
    // window manager, Wine does not always hand a new dialog the activation)
    // the window itself, which a dialog's key handling accepts as well.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus &&
        (info.hwndFocus == window || IsChild(window, info.hwndFocus)))
      target = info.hwndFocus;
  }
  const UINT key = static_cast<UINT>(args.Number(1));
  const bool wait = args.Flag(L"--wait");
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
  int rc = Deliver(target, WM_KEYDOWN, key, 1 | scan, wait);
  if (key == VK_RETURN || key == VK_ESCAPE) rc |= Deliver(target, WM_CHAR, key, 1 | scan, wait);
  rc |= Deliver(target, WM_KEYUP, key, 1 | scan | static_cast<LPARAM>(0xC0000000u), wait);
  return rc;
}

// Moves a slider as a drag would end: the new position, then the scroll
// notifications the trackbar sends its parent when the thumb is let go.
int SlideCommand(const Args& args) {
  HWND slider = NeedControl(args.Text(0), args.Number(1));
  if (!slider) return 1;
  HWND parent = GetParent(slider);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(slider, TBM_SETPOS, TRUE, args.Number(2), SMTO_ABORTIFHUNG, 5000, &ignored);
  const LRESULT now = Ask(slider, TBM_GETPOS);
  SendMessageTimeoutW(parent, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, now), reinterpret_cast<LPARAM>(slider),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  SendMessageTimeoutW(parent, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  std::printf("pos %ld\n", static_cast<long>(Ask(slider, TBM_GETPOS)));
  return 0;
}

// The active window and the focused control of the window's thread.
int FocusCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return 1;
  std::printf("active %ls\nfocus %d\n", info.hwndActive ? TitleOf(info.hwndActive).c_str() : L"",
              info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0);
  return 0;
}

// The visible tooltip of the process that owns the window.
int TooltipCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
       tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(tip, &process);
    if (process != owner || !IsWindowVisible(tip)) continue;
    // Asked of the tooltip itself: its caption is not where it keeps the tip.
    RECT rect;
    GetWindowRect(tip, &rect);
    std::printf("tip %ls\nwidth %ld\n", TextOf(tip).c_str(), rect.right - rect.left);
    return 0;
  }
  std::printf("tip\n");
  return 1;
}

// Whether the texts of controls fit them in a font (face, pixel height): one
// line per control unless it wraps, and no more lines than its height holds.
//   fit ID 1|0 width=NEED/HAVE lines=NEED/HAVE one_line=WIDTH
int FitsCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  LOGFONTW description{};
  description.lfHeight = -args.Number(2);
  description.lfWeight = FW_NORMAL;
  description.lfQuality = PROOF_QUALITY;
  lstrcpynW(description.lfFaceName, args.Text(1), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&description);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int rc = 0;
  for (std::size_t i = 3; i < args.Count() && rc != 1; ++i) {
    const int id = static_cast<int>(args.Number(i));
    HWND control = GetDlgItem(window, id);
    if (!control) {
      std::fprintf(stderr, "twdriver: no control %d in %ls\n", id, args.Text(0));
      rc = 1;
      break;
    }
    wchar_t text[2048] = L"";
    GetWindowTextW(control, text, 2048);
    RECT client;
    GetClientRect(control, &client);
    int have = client.right;
    bool wraps = true;
    if (IsClass(control, L"Button")) {
      have -= GetSystemMetrics(SM_CXMENUCHECK) + 6;  // the box or circle and its gap
      wraps = (GetWindowLongW(control, GWL_STYLE) & BS_MULTILINE) != 0;
    }
    RECT need{0, 0, have, 0};
    DrawTextW(dc, text, -1, &need, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE) | DT_EXPANDTABS);
    RECT oneLine{0, 0, 0, 0};
    DrawTextW(dc, text, -1, &oneLine, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    const int lines = static_cast<int>((need.bottom + metrics.tmHeight - 1) / metrics.tmHeight);
    int room = client.bottom / metrics.tmHeight;
    if (room < 1) room = 1;
    const bool fits = need.right <= have && lines <= room;
    if (!fits) rc = 2;
    std::printf("fit %d %d width=%ld/%d lines=%d/%d one_line=%ld\n", id, fits ? 1 : 0, need.right, have, lines, room,
                oneLine.right);
  }
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return rc;
}

// Which frame of a bitmap strip (three frames side by side: normal, pressed,
// highlighted) a control shows on the screen now, compared where the two
// overlap: "frame N" (-1 when none matches 95 % of the pixels), "match" the
// best share in percent, "size" the control's.
int ShowsCommand(const Args& args) {
  HWND control = NeedControl(args.Text(0), args.Number(1));
  if (!control) return 1;
  HMODULE module = LoadLibraryExW(args.Text(2), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  // Decoded as tw decodes its skin pictures.
  HBITMAP strip = skin::DecodePicture(module, static_cast<int>(args.Number(3)));
  FreeLibrary(module);
  if (!strip) return 1;
  BITMAP info{};
  GetObjectW(strip, sizeof info, &info);
  const std::vector<DWORD> frames = BitmapPixels(strip, info.bmWidth, info.bmHeight);
  DeleteObject(strip);
  RECT rect;
  GetWindowRect(control, &rect);
  const std::vector<DWORD> shown = ScreenPixels(rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top, frameWidth = info.bmWidth / 3;
  int best = -1, bestPercent = 0;
  for (int frame = 0; frame < 3; ++frame) {
    int matches = 0, total = 0;
    for (int y = 0; y < height && y < info.bmHeight; ++y)
      for (int x = 0; x < width && x < frameWidth; ++x, ++total)
        matches += Close(shown[static_cast<std::size_t>(y) * width + x],
                         frames[static_cast<std::size_t>(y) * info.bmWidth + frame * frameWidth + x]);
    const int percent = total ? matches * 100 / total : 0;
    if (percent > bestPercent || best < 0) best = frame, bestPercent = percent;
  }
  std::printf("frame %d\nmatch %d\nsize %d %d\n", bestPercent >= 95 ? best : -1, bestPercent, width, height);
  return 0;
}

// Waits for a visible window (of another process than NOT_PID, when given)
// and prints its process, its program file, its texts and its buttons.
int BoxCommand(const Args& args) {
  const DWORD limit = static_cast<DWORD>(args.Number(1, 10000)), notPid = static_cast<DWORD>(args.Number(2, 0));
  const DWORD start = GetTickCount();
  HWND box = nullptr;
  DWORD pid = 0;
  for (;;) {
    box = nullptr;
    for (HWND window : FindWindows(args.Text(0))) {
      pid = 0;
      GetWindowThreadProcessId(window, &pid);
      if (IsWindowVisible(window) && pid != notPid) {
        box = window;
        break;
      }
    }
    if (box) break;
    if (GetTickCount() - start >= limit) return 1;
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
    const std::wstring text = TextOf(child);
    if (IsClass(child, L"Static") && !text.empty()) std::printf("text %ls\n", text.c_str());
    if (IsClass(child, L"Button")) std::printf("button %d %ls\n", GetDlgCtrlID(child), text.c_str());
  }
  return 0;
}

// Answers a dialog or message box as its button ID would: waits for a visible
// one, sends it the button's command and waits until that window is gone.
int AnswerCommand(const Args& args) {
  HWND box = WaitVisibleWindow(args.Text(0), static_cast<DWORD>(args.Number(2, 20000)));
  if (!box) {
    std::fprintf(stderr, "twdriver: no window %ls to answer\n", args.Text(0));
    return 1;
  }
  const int id = static_cast<int>(args.Number(1));
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
  for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
  if (!IsWindow(box)) return 0;
  std::fprintf(stderr, "twdriver: %ls did not close on button %d\n", args.Text(0), id);
  return 1;
}

// The system's file dialog: its file name and first filter text on arrival;
// then the path typed in and the dialog confirmed ("-": cancelled).
int FileDialogCommand(const Args& args) {
  HWND dialog = WaitVisibleWindow(args.Text(0), static_cast<DWORD>(args.Number(2, 10000)));
  if (!dialog) return 1;
  // The file name box: the edit control of a combo box in explorer style, a
  // plain edit control otherwise.
  HWND name = GetDlgItem(dialog, 0x47C);
  if (name) {
    if (IsClass(name, L"ComboBoxEx32")) {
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
    if (SendMessageW(types, CB_GETLBTEXTLEN, 0, 0) < 512)
      SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    std::printf("filter_count %d\nfilter_0 [%ls]\n", static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0)), text);
  }
  HWND owner = GetWindow(dialog, GW_OWNER);
  std::printf("owner %ls\n", owner ? TitleOf(owner).c_str() : L"");
  if (std::wcscmp(args.Text(1), L"-") == 0) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 0;
  }
  if (name) SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args.Text(1)));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return 0;
}

// The current directory of a process, read from its process parameters (the
// directory's path follows the standard handles there); empty when unreadable.
std::wstring CurrentDirectoryOf(HANDLE process) {
  using QueryProcess = LONG(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  UNICODE_STRING directory{};
#ifdef _WIN64
  const std::size_t directoryOffset = 0x38;
#else
  const std::size_t directoryOffset = 0x24;
#endif
  std::wstring path;
  if (query && query(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) == 0 &&
      ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, nullptr) &&
      ReadProcessMemory(process, reinterpret_cast<const char*>(peb.ProcessParameters) + directoryOffset, &directory,
                        sizeof directory, nullptr)) {
    path.resize(directory.Length / sizeof(wchar_t));
    if (!ReadProcessMemory(process, directory.Buffer, &path[0], directory.Length, nullptr)) path.clear();
  }
  return path;
}

// The process behind a window: its id, program file, whether it runs elevated
// and its current directory.
int ProcessCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid)) return 1;
  std::printf("pid %lu\n", pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) {
    std::fprintf(stderr, "twdriver: OpenProcess(%lu) failed: %lu\n", pid, GetLastError());
    return 1;
  }
  wchar_t image[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  QueryFullProcessImageNameW(process, 0, image, &size);
  std::printf("image %ls\n", image);
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation{};
  DWORD length = 0;
  if (OpenProcessToken(process, TOKEN_QUERY, &token) &&
      GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length))
    std::printf("elevated %lu\n", elevation.TokenIsElevated);
  else
    std::fprintf(stderr, "twdriver: the token of process %lu cannot be read: %lu\n", pid, GetLastError());
  if (token) CloseHandle(token);
  std::printf("current_directory %ls\n", CurrentDirectoryOf(process).c_str());
  CloseHandle(process);
  return 0;
}

// The open pop-up menu (its window class is "#32768"): where it is on the screen.
int MenuWindowCommand(const Args& args) {
  const DWORD limit = static_cast<DWORD>(args.Number(0, 5000)), start = GetTickCount();
  HWND menu = nullptr;
  while (!(menu = FindWindowW(L"#32768", nullptr)) || !IsWindowVisible(menu)) {
    if (GetTickCount() - start >= limit) {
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

// Sends the cancel request that ends the menu a window tracks.
int MenuCloseCommand(const Args& args) {
  HWND window = Need(args.Text(0));
  if (!window) return 1;
  SendMessageTimeoutW(window, WM_CANCELMODE, 0, 0, SMTO_NORMAL, 5000, nullptr);
  const DWORD start = GetTickCount();
  while (HWND menu = FindWindowW(L"#32768", nullptr)) {
    if (!IsWindowVisible(menu)) break;
    if (GetTickCount() - start >= 5000) return 1;
    Sleep(20);
  }
  return 0;
}

}  // namespace driver
