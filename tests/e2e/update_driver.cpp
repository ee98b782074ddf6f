// twupdriver: runs the update library and the control panel's update check
// under Wine for the end-to-end suite, and reads the setup dialog's progress
// list. It imports update.dll exactly as tw does, carries tw's version
// resource, and prints plain "key value" lines.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "link/names.h"
#include "panel/update_check.h"
#include "panel/update_endpoint.h"
#include "panel/update_settings.h"
#include "panel/update_verify.h"
#include "update/update.h"

namespace {

const wchar_t* const kCaption = kControlPanelTitle;
constexpr wchar_t kProgressClass[] = L"Tidewarden.Update.Progress";

int Usage() {
  std::fputs(
      "usage: twupdriver COMMAND\n"
      "  exports DLL                 look the five calls up by their exported names\n"
      "  fetch [--hidden] [--cancel] [--max-bytes N] [--clear-first URL] URL PATH [URL PATH]...\n"
      "                              queue the pairs and download them with the library\n"
      "  check [--twice] [--offline | --offline-after N]\n"
      "                              the control panel's update check, once or twice; the\n"
      "                              library's connection test answers 0 (after N calls)\n"
      "  key-bits [KEY]              bits of the publisher's key (the setting's when no KEY)\n"
      "  box-text                    the texts of the check's message box\n"
      "  box-press ID                press button ID of that box and wait until it closes\n"
      "  data-folder                 the update check's data folder\n"
      "  list-items TITLE ID         the lines of list box ID in the window titled TITLE\n",
      stderr);
  return 2;
}

std::string Narrow(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(std::strlen(narrow.c_str()));
  return narrow;
}

int Exports(const wchar_t* dll) {
  HMODULE module = LoadLibraryW(dll);
  if (!module) {
    std::fprintf(stderr, "LoadLibraryW failed: %lu\n", GetLastError());
    return 1;
  }
  const char* names[] = {"_QVIsConnected@0", "_QVClearFiles@0", "_QVAddFile@8", "_QVSetOption@8",
                         "_QVDownloadFiles@4"};
  for (const char* name : names) std::printf("%s %d\n", name, GetProcAddress(module, name) ? 1 : 0);
  FreeLibrary(module);
  return 0;
}

// What the hooks saw of the library's progress window.
struct Watch {
  HWND owner = nullptr;
  HWND progress = nullptr;
  bool cancel = false;
  bool sawOwnerDisabled = false;
  bool sawProgressVisible = false;
} g_watch;
HHOOK g_createHook = nullptr;
HHOOK g_messageHook = nullptr;

LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, kProgressClass) == 0) {
      g_watch.progress = window;
      if (g_watch.cancel) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
  }
  return CallNextHookEx(g_createHook, code, wParam, lParam);
}

// Every message the library's loop takes off the queue while it downloads.
LRESULT CALLBACK OnGetMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && g_watch.progress && IsWindow(g_watch.progress)) {
    if (g_watch.owner && !IsWindowEnabled(g_watch.owner)) g_watch.sawOwnerDisabled = true;
    if (IsWindowVisible(g_watch.progress)) g_watch.sawProgressVisible = true;
  }
  return CallNextHookEx(g_messageHook, code, wParam, lParam);
}

int Fetch(int argc, wchar_t** argv) {
  bool hidden = false;
  std::string maxBytes;
  std::vector<std::string> clearedFirst;
  int at = 2;
  for (; at < argc && argv[at][0] == L'-'; ++at) {
    if (std::wcscmp(argv[at], L"--hidden") == 0) {
      hidden = true;
    } else if (std::wcscmp(argv[at], L"--cancel") == 0) {
      g_watch.cancel = true;
    } else if (std::wcscmp(argv[at], L"--max-bytes") == 0 && at + 1 < argc) {
      maxBytes = Narrow(argv[++at]);
    } else if (std::wcscmp(argv[at], L"--clear-first") == 0 && at + 1 < argc) {
      clearedFirst.push_back(Narrow(argv[++at]));
    } else {
      return Usage();
    }
  }
  if (at >= argc || (argc - at) % 2 != 0) return Usage();

  // An owner window only where the progress window has something to disable.
  if (!hidden)
    g_watch.owner = CreateWindowExW(0, L"STATIC", L"Tidewarden update test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    40, 40, 300, 200, nullptr, nullptr, nullptr, nullptr);
  g_createHook = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  g_messageHook = SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, GetCurrentThreadId());

  QVClearFiles();
  for (const std::string& url : clearedFirst) QVAddFile(url.c_str(), "C:\\twupdriver-cleared.tmp");
  if (!clearedFirst.empty()) QVClearFiles();
  for (; at + 1 < argc; at += 2) QVAddFile(Narrow(argv[at]).c_str(), Narrow(argv[at + 1]).c_str());
  QVSetOption("hidden", hidden ? "1" : "0");
  if (!maxBytes.empty()) QVSetOption("maxbytes", maxBytes.c_str());
  const DWORD start = GetTickCount();
  const int result = QVDownloadFiles(g_watch.owner);
  const DWORD took = GetTickCount() - start;

  std::printf("result %d\nprogress_window %d\nprogress_visible %d\nowner_disabled_meanwhile %d\n"
              "owner_enabled_after %d\nprogress_gone_after %d\nmilliseconds %lu\n",
              result, g_watch.progress ? 1 : 0, g_watch.sawProgressVisible ? 1 : 0,
              g_watch.sawOwnerDisabled ? 1 : 0, IsWindowEnabled(g_watch.owner) ? 1 : 0,
              g_watch.progress && IsWindow(g_watch.progress) ? 0 : 1, static_cast<unsigned long>(took));
  UnhookWindowsHookEx(g_messageHook);
  UnhookWindowsHookEx(g_createHook);
  // The owner goes with the process: under Wine without a window manager,
  // destroying a shown top-level window waits two seconds for nothing.
  return 0;
}

// The connection test as a machine without a connection answers it: the
// library's own test cannot say 0 under Wine, which always reports a LAN. The
// check's call goes through this program's import of _QVIsConnected@0, so the
// import's slot is pointed here; every other call reaches the real library.
#if defined(_WIN64)
extern "C" void* g_isConnectedImport asm("__imp_QVIsConnected");
#else
extern "C" void* g_isConnectedImport asm("__imp__QVIsConnected@0");
#endif
int g_connectedCalls = 0;
int g_callsAnsweredConnected = 0;

int __stdcall ScriptedIsConnected() { return ++g_connectedCalls <= g_callsAnsweredConnected ? 1 : 0; }

bool ScriptConnection(int answeredConnected) {
  g_callsAnsweredConnected = answeredConnected;
  DWORD was = 0;
  if (!VirtualProtect(&g_isConnectedImport, sizeof g_isConnectedImport, PAGE_READWRITE, &was)) return false;
  g_isConnectedImport = reinterpret_cast<void*>(&ScriptedIsConnected);
  VirtualProtect(&g_isConnectedImport, sizeof g_isConnectedImport, was, &was);
  return true;
}

int Check(int argc, wchar_t** argv) {
  bool twice = false;
  bool scripted = false;
  for (int at = 2; at < argc; ++at) {
    if (std::wcscmp(argv[at], L"--twice") == 0) {
      twice = true;
    } else if (std::wcscmp(argv[at], L"--offline") == 0) {
      scripted = ScriptConnection(0);
      if (!scripted) return 1;
    } else if (std::wcscmp(argv[at], L"--offline-after") == 0 && at + 1 < argc) {
      scripted = ScriptConnection(static_cast<int>(std::wcstol(argv[++at], nullptr, 10)));
      if (!scripted) return 1;
    } else {
      return Usage();
    }
  }
  // As the control panel's application object does at start-up.
  AppendProductTag(UpdateEndpoint(), ReadProductTag());
  std::printf("endpoint %ls\n", UpdateEndpoint().c_str());
  std::fflush(stdout);
  for (int press = 1; press <= (twice ? 2 : 1); ++press) {
    const DWORD start = GetTickCount();
    RunUpdateCheck(nullptr);
    std::printf("press_%d_returned_after_ms %lu\n", press, static_cast<unsigned long>(GetTickCount() - start));
    std::fflush(stdout);
  }
  if (scripted) std::printf("is_connected_calls %d\n", g_connectedCalls);
  return 0;
}

int KeyBits(int argc, wchar_t** argv) {
  const std::wstring key = argc > 2 ? std::wstring(argv[2]) : ReadUpdatePublicKey();
  std::printf("bits %u\n", UsableKeyBits(key));
  return 0;
}

// The message box of the check: a visible dialog titled "Quenvolt Tidewarden"
// that is not a control panel's main window (which has the update button).
constexpr int kUpdateButtonId = 2115;

BOOL CALLBACK TakeBox(HWND window, LPARAM context) {
  wchar_t title[64] = L"";
  wchar_t name[16] = L"";
  GetWindowTextW(window, title, 64);
  GetClassNameW(window, name, 16);
  if (IsWindowVisible(window) && std::wcscmp(title, kCaption) == 0 && std::wcscmp(name, L"#32770") == 0 &&
      !GetDlgItem(window, kUpdateButtonId)) {
    *reinterpret_cast<HWND*>(context) = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindBox() {
  HWND found = nullptr;
  EnumWindows(TakeBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND WaitBox(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND box = FindBox()) return box;
    if (GetTickCount() - start >= milliseconds) return nullptr;
    Sleep(20);
  }
}

// Collects the texts of the box's static controls, line breaks shown as < and >.
BOOL CALLBACK AddStaticText(HWND child, LPARAM context) {
  wchar_t name[16] = L"";
  GetClassNameW(child, name, 16);
  wchar_t value[1024] = L"";
  GetWindowTextW(child, value, 1024);
  if (_wcsicmp(name, L"Static") == 0 && value[0]) {
    for (wchar_t* c = value; *c; ++c) {
      if (*c == L'\r') *c = L'<';
      if (*c == L'\n') *c = L'>';
    }
    *reinterpret_cast<std::wstring*>(context) += value;
  }
  return TRUE;
}

int BoxText() {
  HWND box = WaitBox(20000);
  if (!box) return 1;
  std::wstring text;
  EnumChildWindows(box, AddStaticText, reinterpret_cast<LPARAM>(&text));
  std::printf("text %ls\n", text.c_str());
  return 0;
}

int BoxPress(int id) {
  HWND box = WaitBox(20000);
  if (!box) return 1;
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
  return IsWindow(box) ? 1 : 0;
}

int ListItems(const wchar_t* title, int id) {
  HWND window = FindWindowW(nullptr, title);
  HWND list = window ? GetDlgItem(window, id) : nullptr;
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

int DataFolder() {
  wchar_t base[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, base))) return 1;
  std::printf("data_folder %ls\\Quenvolt\\Tidewarden\n", base);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  const std::wstring command = argv[1];
  if (command == L"exports" && argc == 3) return Exports(argv[2]);
  if (command == L"fetch") return Fetch(argc, argv);
  if (command == L"check") return Check(argc, argv);
  if (command == L"key-bits" && argc <= 3) return KeyBits(argc, argv);
  if (command == L"box-text") return BoxText();
  if (command == L"box-press" && argc == 3) return BoxPress(std::wcstol(argv[2], nullptr, 10));
  if (command == L"data-folder") return DataFolder();
  if (command == L"list-items" && argc == 4) return ListItems(argv[2], std::wcstol(argv[3], nullptr, 10));
  return Usage();
}
