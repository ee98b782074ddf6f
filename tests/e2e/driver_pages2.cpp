// twdriver commands for the control panel's settings pages: the controls of a
// page (a child dialog of the main window whose id is its template number),
// their states, slider positions and texts, whether the texts fit; clicks,
// commands, key presses and slider movements as the user's input would deliver
// them; the main window's page commands, its tooltips and message boxes; and
// ending a control panel whose process the suite did not start itself.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "link/names.h"

namespace {

const wchar_t* const kMainTitle = kControlPanelTitle;

struct MainSearch {
  HWND window;
};

BOOL CALLBACK FindMain(HWND window, LPARAM data) {
  wchar_t text[64] = L"";
  GetWindowTextW(window, text, 64);
  RECT rect;
  if (std::wcscmp(text, kMainTitle) != 0 || !GetWindowRect(window, &rect)) return TRUE;
  if (rect.right - rect.left != 750 || rect.bottom - rect.top != 550) return TRUE;
  reinterpret_cast<MainSearch*>(data)->window = window;
  return FALSE;
}

// The control panel's main window (a message box carries the same title).
HWND MainWindow() {
  MainSearch search{nullptr};
  EnumWindows(FindMain, reinterpret_cast<LPARAM>(&search));
  return search.window;
}

HWND Page(int pageId) {
  HWND main = MainWindow();
  return main ? GetDlgItem(main, pageId) : nullptr;
}

HWND PageItem(int pageId, int id) {
  HWND page = Page(pageId);
  return page ? GetDlgItem(page, id) : nullptr;
}

int Number(const wchar_t* text) { return static_cast<int>(std::wcstol(text, nullptr, 10)); }

std::wstring OneLine(HWND window) {
  wchar_t text[2048] = L"";
  GetWindowTextW(window, text, 2048);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\r' || *c == L'\n') *c = L'|';
  return text;
}

// One line per control of the page:
//   item ID CLASS enabled=N visible=N checked=N pos=N min=N max=N text=TEXT
int Items(int pageId) {
  HWND page = Page(pageId);
  if (!page) return 1;
  std::printf("page enabled=%d visible=%d\n", IsWindowEnabled(page) ? 1 : 0, IsWindowVisible(page) ? 1 : 0);
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    long checked = -1, pos = -1, minimum = -1, maximum = -1;
    if (lstrcmpiW(cls, L"Button") == 0) checked = static_cast<long>(SendMessageW(child, BM_GETCHECK, 0, 0));
    if (lstrcmpiW(cls, TRACKBAR_CLASSW) == 0) {
      pos = static_cast<long>(SendMessageW(child, TBM_GETPOS, 0, 0));
      minimum = static_cast<long>(SendMessageW(child, TBM_GETRANGEMIN, 0, 0));
      maximum = static_cast<long>(SendMessageW(child, TBM_GETRANGEMAX, 0, 0));
    }
    std::printf("item %d %ls enabled=%d visible=%d checked=%ld pos=%ld min=%ld max=%ld text=%ls\n",
                GetDlgCtrlID(child), cls, IsWindowEnabled(child) ? 1 : 0, IsWindowVisible(child) ? 1 : 0, checked,
                pos, minimum, maximum, OneLine(child).c_str());
  }
  return 0;
}

// A click as the mouse would make it (BM_CLICK), waited for.
int Click(int pageId, int id) {
  HWND control = PageItem(pageId, id);
  if (!control) return 1;
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(control, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored) ? 0 : 1;
}

// The command a button sends, posted straight to the page (also for a disabled
// button, which the mouse cannot click).
int Command(int pageId, int id) {
  HWND page = Page(pageId);
  HWND control = page ? GetDlgItem(page, id) : nullptr;
  if (!control) return 1;
  PostMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  return 0;
}

// Moves a slider as a drag would end: the new position, then the scroll
// notifications the trackbar sends its parent when the thumb is let go.
int Slide(int pageId, int id, int position) {
  HWND page = Page(pageId);
  HWND slider = page ? GetDlgItem(page, id) : nullptr;
  if (!slider) return 1;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(slider, TBM_SETPOS, TRUE, position, SMTO_ABORTIFHUNG, 5000, &ignored);
  const LRESULT now = SendMessageW(slider, TBM_GETPOS, 0, 0);
  SendMessageTimeoutW(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, now), reinterpret_cast<LPARAM>(slider),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  SendMessageTimeoutW(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  std::printf("pos %ld\n", static_cast<long>(SendMessageW(slider, TBM_GETPOS, 0, 0)));
  return 0;
}

// A key pressed and released on a control, as the keyboard delivers it; the
// trackbar moves and notifies its parent itself.
int Key(int pageId, int id, UINT key) {
  HWND control = PageItem(pageId, id);
  if (!control) return 1;
  const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(control, WM_KEYDOWN, key, 1 | (scan << 16), SMTO_ABORTIFHUNG, 5000, &ignored);
  SendMessageTimeoutW(control, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u, SMTO_ABORTIFHUNG, 5000, &ignored);
  return 0;
}

// The centre of a control on the screen: "centre X Y".
int Centre(int pageId, int id) {
  HWND control = PageItem(pageId, id);
  if (!control) return 1;
  RECT rect;
  GetWindowRect(control, &rect);
  std::printf("centre %ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return 0;
}

// Waits until a top-level window titled like the main window but not the main
// window (a message box of the control panel) shows, prints its texts and
// presses the button with the given id (0: none).
int AnswerBox(int buttonId, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  HWND main = MainWindow();
  for (;;) {
    HWND box = nullptr;
    for (HWND window = FindWindowW(nullptr, kMainTitle); window;
         window = FindWindowExW(nullptr, window, nullptr, kMainTitle)) {
      if (window != main && IsWindowVisible(window)) box = window;
    }
    if (box) {
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = L"";
        GetClassNameW(child, cls, 32);
        const std::wstring text = OneLine(child);
        if (lstrcmpiW(cls, L"Static") == 0 && !text.empty()) std::printf("text %ls\n", text.c_str());
        if (lstrcmpiW(cls, L"Button") == 0) std::printf("button %d %ls\n", GetDlgCtrlID(child), text.c_str());
      }
      if (buttonId) {
        HWND button = GetDlgItem(box, buttonId);
        if (!button) return 1;
        PostMessageW(button, BM_CLICK, 0, 0);
      }
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(10);
  }
}

// Whether the texts of a page's controls fit them in the font the control panel
// gives them (face, pixel height): one line per control unless it wraps, and
// no more lines than its height holds.
//   fit ID 1|0 width=NEED/HAVE lines=NEED/HAVE one_line=WIDTH
int Fits(int pageId, const wchar_t* face, int height, int count, wchar_t** ids) {
  HWND page = Page(pageId);
  if (!page) return 1;
  LOGFONTW description{};
  description.lfHeight = -height;
  description.lfWeight = FW_NORMAL;
  description.lfQuality = PROOF_QUALITY;
  lstrcpynW(description.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&description);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int rc = 0;
  for (int i = 0; i < count; ++i) {
    const int id = Number(ids[i]);
    HWND control = GetDlgItem(page, id);
    if (!control) return 1;
    wchar_t cls[32] = L"", text[2048] = L"";
    GetClassNameW(control, cls, 32);
    GetWindowTextW(control, text, 2048);
    RECT client;
    GetClientRect(control, &client);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    int have = client.right;
    bool wraps = true;
    if (lstrcmpiW(cls, L"Button") == 0) {
      have -= GetSystemMetrics(SM_CXMENUCHECK) + 6;  // the box or circle and its gap
      wraps = (style & BS_MULTILINE) != 0;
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

// Waits until the control panel's main window shows the page: "page N".
int WaitPage(int pageId, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND main = MainWindow();
    HWND page = main ? GetDlgItem(main, pageId) : nullptr;
    if (main && IsWindowVisible(main) && page && IsWindowVisible(page)) {
      std::printf("page %d\n", pageId);
      return 0;
    }
    if (GetTickCount() - start >= milliseconds) return 1;
    Sleep(10);
  }
}

// A command of the main window (a page button, for example), posted to it.
int MainCommand(int id) {
  HWND main = MainWindow();
  if (!main) return 1;
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  return 0;
}

// The visible tooltip of the control panel's process: "tip TEXT", "width N".
int Tip() {
  HWND main = MainWindow();
  if (!main) return 1;
  DWORD owner = 0;
  GetWindowThreadProcessId(main, &owner);
  for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
       tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(tip, &process);
    if (process != owner || !IsWindowVisible(tip)) continue;
    wchar_t text[1024] = L"";
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(tip, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    RECT rect;
    GetWindowRect(tip, &rect);
    std::printf("tip %ls\nwidth %ld\n", text, rect.right - rect.left);
    return 0;
  }
  return 1;
}

// The process id of the running control panel: "pid N".
int MainProcess() {
  HWND main = MainWindow();
  if (!main) return 1;
  DWORD process = 0;
  GetWindowThreadProcessId(main, &process);
  std::printf("pid %lu\n", process);
  return 0;
}

// Ends every running control panel: asked to close first, ended by force
// when it does not (a message box of its own may be in the way).
int EndPanels(DWORD milliseconds) {
  for (int round = 0; round < 8; ++round) {
    HWND main = MainWindow();
    if (!main) return 0;
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    PostMessageW(main, WM_CLOSE, 0, 0);
    const DWORD start = GetTickCount();
    while (IsWindow(main) && GetTickCount() - start < milliseconds) Sleep(10);
    if (!IsWindow(main)) continue;
    if (HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process)) {
      TerminateProcess(handle, 1);
      WaitForSingleObject(handle, 5000);
      CloseHandle(handle);
    }
  }
  return MainWindow() ? 1 : 0;
}

}  // namespace

int RunPagesCommand(int argc, wchar_t** argv) {
  const std::wstring command = argv[1];
  if (command == L"page-items" && argc == 3) return Items(Number(argv[2]));
  if (command == L"page-click" && argc == 4) return Click(Number(argv[2]), Number(argv[3]));
  if (command == L"page-command" && argc == 4) return Command(Number(argv[2]), Number(argv[3]));
  if (command == L"page-slide" && argc == 5) return Slide(Number(argv[2]), Number(argv[3]), Number(argv[4]));
  if (command == L"page-key" && argc == 5)
    return Key(Number(argv[2]), Number(argv[3]), static_cast<UINT>(Number(argv[4])));
  if (command == L"page-centre" && argc == 4) return Centre(Number(argv[2]), Number(argv[3]));
  if (command == L"panel-box" && argc >= 3)
    return AnswerBox(Number(argv[2]), argc > 3 ? static_cast<DWORD>(Number(argv[3])) : 10000);
  if (command == L"page-fits" && argc >= 6)
    return Fits(Number(argv[2]), argv[3], Number(argv[4]), argc - 5, argv + 5);
  if (command == L"page-wait" && argc >= 3)
    return WaitPage(Number(argv[2]), argc > 3 ? static_cast<DWORD>(Number(argv[3])) : 20000);
  if (command == L"panel-command" && argc == 3) return MainCommand(Number(argv[2]));
  if (command == L"panel-tip") return Tip();
  if (command == L"panel-pid") return MainProcess();
  if (command == L"panel-end") return EndPanels(argc > 2 ? static_cast<DWORD>(Number(argv[2])) : 3000);
  return -1;
}
