// twupdriver: runs the update library and the control panel's update check
// under Wine for the end-to-end suite. It finds update.dll's calls exactly as
// tw does (loaded from its own folder at the first call, where a copy sits),
// carries tw's version resource, and prints plain "key value" lines.
// Its commands are the rows of the table at the end (`twupdriver help`); the
// message boxes the check shows are read and answered with twdriver.
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "panel/on_request.h"
#include "panel/update_check.h"
#include "panel/update_endpoint.h"
#include "panel/update_settings.h"
#include "panel/update_verify.h"
#include "tests/e2e/driver_commands.h"

namespace {

using driver::Args;

constexpr wchar_t kProgressClass[] = L"Tidewarden.Update.Progress";

std::string Narrow(const std::wstring& text) {
  int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], length, nullptr, nullptr);
  narrow.resize(std::strlen(narrow.c_str()));
  return narrow;
}

int Exports(const Args& args) {
  HMODULE module = LoadLibraryW(args.Text(0));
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

// The options before the pairs: --hidden, --cancel, --max-bytes N and
// --clear-first URL (a file queued and cleared again before the pairs).
int Fetch(const Args& args) {
  bool hidden = false;
  std::string maxBytes;
  std::vector<std::string> clearedFirst;
  const std::vector<std::wstring> words = args.From(0);
  std::size_t at = 0;
  for (; at < words.size() && words[at][0] == L'-'; ++at) {
    if (words[at] == L"--hidden") {
      hidden = true;
    } else if (words[at] == L"--cancel") {
      g_watch.cancel = true;
    } else if (words[at] == L"--max-bytes" && at + 1 < words.size()) {
      maxBytes = Narrow(words[++at]);
    } else if (words[at] == L"--clear-first" && at + 1 < words.size()) {
      clearedFirst.push_back(Narrow(words[++at]));
    } else {
      std::fprintf(stderr, "twupdriver fetch: no option %ls\n", words[at].c_str());
      return 2;
    }
  }
  if (at >= words.size() || (words.size() - at) % 2 != 0) {
    std::fputs("twupdriver fetch: URL PATH pairs expected after the options\n", stderr);
    return 2;
  }

  // An owner window only where the progress window has something to disable.
  if (!hidden)
    g_watch.owner = CreateWindowExW(0, L"STATIC", L"Tidewarden update test owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    40, 40, 300, 200, nullptr, nullptr, nullptr, nullptr);
  g_createHook = SetWindowsHookExW(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
  g_messageHook = SetWindowsHookExW(WH_GETMESSAGE, OnGetMessage, nullptr, GetCurrentThreadId());

  on_request::UpdateCalls* update = on_request::UpdateLibrary();
  if (!update) {
    std::fprintf(stderr, "twupdriver fetch: update.dll or one of its calls not found: %lu\n", GetLastError());
    return 1;
  }
  update->clearFiles();
  for (const std::string& url : clearedFirst) update->addFile(url.c_str(), "C:\\twupdriver-cleared.tmp");
  if (!clearedFirst.empty()) update->clearFiles();
  for (; at + 1 < words.size(); at += 2) update->addFile(Narrow(words[at]).c_str(), Narrow(words[at + 1]).c_str());
  update->setOption("hidden", hidden ? "1" : "0");
  if (!maxBytes.empty()) update->setOption("maxbytes", maxBytes.c_str());
  const DWORD start = GetTickCount();
  const int result = update->downloadFiles(g_watch.owner);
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
// check calls through the process's table of the library's calls, so its
// connection entry is pointed here; every other call reaches the real library.
int g_connectedCalls = 0;
int g_callsAnsweredConnected = 0;

int __stdcall ScriptedIsConnected() { return ++g_connectedCalls <= g_callsAnsweredConnected ? 1 : 0; }

bool ScriptConnection(int answeredConnected) {
  g_callsAnsweredConnected = answeredConnected;
  on_request::UpdateCalls* update = on_request::UpdateLibrary();
  if (!update) {
    std::fprintf(stderr, "twupdriver check: update.dll or one of its calls not found: %lu\n", GetLastError());
    return false;
  }
  update->isConnected = &ScriptedIsConnected;
  return true;
}

int Check(const Args& args) {
  const bool twice = args.Flag(L"--twice");
  bool scripted = false;
  if (args.Flag(L"--offline")) {
    scripted = ScriptConnection(0);
    if (!scripted) return 1;
  }
  if (args.Count() > 0) {
    if (std::wcscmp(args.Text(0), L"--offline-after") != 0 || args.Count() != 2) {
      std::fputs("twupdriver check: [--twice] [--offline | --offline-after N]\n", stderr);
      return 2;
    }
    scripted = ScriptConnection(static_cast<int>(args.Number(1)));
    if (!scripted) return 1;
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

int KeyBits(const Args& args) {
  const std::wstring key = args.Count() ? std::wstring(args.Text(0)) : ReadUpdatePublicKey();
  std::printf("bits %u\n", UsableKeyBits(key));
  return 0;
}

int DataFolder(const Args&) {
  wchar_t base[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, base))) return 1;
  std::printf("data_folder %ls\\Quenvolt\\Tidewarden\n", base);
  return 0;
}

const std::vector<driver::Command> kCommands = {
    {"exports", "DLL", "look the five calls up by their exported names", Exports},
    {"fetch", "[OPTIONS] URL PATH [URL PATH...]",
     "queue the pairs and download them with the library; OPTIONS: --hidden, --cancel (in the progress "
     "window), --max-bytes N, --clear-first URL",
     Fetch},
    {"check", "[--twice] [--offline] [--offline-after N]",
     "the control panel's update check, once or twice; the library's connection test answers 0 (after N calls)",
     Check},
    {"key-bits", "[KEY]", "bits of the publisher's key (the setting's when no KEY)", KeyBits},
    {"data-folder", "", "the update check's data folder", DataFolder},
};

}  // namespace

int wmain(int argc, wchar_t** argv) { return driver::Run("twupdriver", "", kCommands, argc, argv); }
