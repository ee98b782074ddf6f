// twdriver: a small Windows console program that the end-to-end suite runs under
// Wine to exercise the real programs' code and to read what the system reports.
// Each command prints plain "key value" lines and exits 0 on success.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/rights.h"
#include "settings/prg_options.h"

namespace {

int Usage() {
  std::fputs(
      "usage: twdriver COMMAND\n"
      "  memory                  what GlobalMemoryStatus and GlobalMemoryStatusEx report\n"
      "  settings panel|service  construct that program's settings object on the real registry\n"
      "  rights                  the administrative-rights test of this process\n"
      "  limited COMMAND...      run twdriver COMMAND... through the linked limited token\n"
      "  set-mode N              as the control panel: store Settings = N and print the result\n"
      "  version FILE            the FileVersion text of FILE's version resource\n"
      "  manifest FILE           the execution level asked for by FILE's embedded manifest\n"
      "  wait-window TITLE [MS]  wait until a top-level window with this title exists\n"
      "  close-window TITLE      ask that window to close and wait until it is gone\n"
      "  item-text TITLE ID      the text of control ID in that window\n"
      "  snapshot                CMemStatus next to GlobalMemoryStatusEx\n"
      "  cache                   CSystemCache's answers next to the native calls' own\n"
      "  guard                   fault inside the guard and carry on\n"
      "  squeeze MB [--wait-go]  run one squeeze and watch it\n"
      "  signal-go               release the squeezes waiting with --wait-go\n"
      "  squeeze-idle [MS]       wait until no squeeze runs in the session\n"
      "  squeeze-to-end MB       run one squeeze to its end: peak and left-over commit, the mutex after\n"
      "  service-control CODE    send a control to the service (a stop is timed)\n"
      "  service-wait STATE [MS] wait until the service reaches a state\n"
      "  service-register PATH   register the service with another binary path\n"
      "  service-start-then-stop MS  start, wait until running and MS more, time a stop\n"
      "  service-mutex           whether the service-running mutex exists\n"
      "  tray-entry TITLE        whether that window has its notification-area entry (id 1)\n"
      "  tray-wait-entry TITLE 0|1 [MS]  wait until the entry is gone or there\n"
      "  tray-windows TITLE      how many top-level windows carry this title\n"
      "  tray-command TITLE ID [--send]  post (or send and time) a menu command\n"
      "  tray-notify TITLE MOUSE the shell's callback with a mouse message (0x205, 0x201)\n"
      "  tray-forget TITLE       delete the window's entry, as a restarted shell would\n"
      "  taskbar-created         broadcast \"TaskbarCreated\"\n"
      "  taskbar-message         the number \"TaskbarCreated\" is registered as\n"
      "  refusing-shell MS       a shell tray window in front that refuses every entry for MS\n"
      "  menu-window [MS]        where the open pop-up menu is\n"
      "  menu-close TITLE        end the menu that window tracks\n"
      "  tray-mutex squeeze|tray whether that mutex exists (the squeeze mutex is only opened)\n"
      "  squeeze-wait 0|1 [MS]   wait until no squeeze runs or one does (only opening the mutex)\n"
      "  start PROGRAM [ARGS]    start a program with this process's token, not waiting\n"
      "  tray-icons TWTRAY ARTDIR|- V/T|busy...  the monitor's pictures, pixel by pixel\n"
      "  gdi-redraws TWTRAY N    N gauge redraws through the cache; GDI objects before and after\n"
      "  leaks-tray TITLE WARM N the running monitor's GDI objects and handles around N timer ticks\n"
      "  leaks-panel TITLE PAGE WARM N  the same for the control panel: N page ticks and repaints\n"
      "  window-elevation TITLE  whether the process behind that window runs elevated\n",
      stderr);
  return 2;
}

int Memory() {
  MEMORYSTATUS basic{};
  basic.dwLength = sizeof basic;
  GlobalMemoryStatus(&basic);
  MEMORYSTATUSEX extended{};
  extended.dwLength = sizeof extended;
  if (!GlobalMemoryStatusEx(&extended)) return 1;
  std::printf("basic_total %lu\nextended_total %llu\n", static_cast<unsigned long>(basic.dwTotalPhys),
              static_cast<unsigned long long>(extended.ullTotalPhys));
  return 0;
}

int Settings(const wchar_t* flavour) {
  CPrgOptions::Flavour which;
  if (std::wcscmp(flavour, L"panel") == 0)
    which = CPrgOptions::Flavour::ControlPanel;
  else if (std::wcscmp(flavour, L"service") == 0)
    which = CPrgOptions::Flavour::Service;
  else
    return Usage();
  CPrgOptions options(which);
  std::printf("can_write %d\nphysical %llu\n", options.CanWrite() ? 1 : 0,
              static_cast<unsigned long long>(options.PhysicalBytes()));
  return 0;
}

// Starts this program again with the given arguments under the limited token that
// is linked to the elevated one, waits for it and passes on its exit code.
int Limited(int argc, wchar_t** argv) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &token)) {
    std::fprintf(stderr, "OpenProcessToken failed: %lu\n", GetLastError());
    return 1;
  }
  TOKEN_LINKED_TOKEN linked{};
  DWORD length = 0;
  if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &length)) {
    std::fprintf(stderr, "GetTokenInformation(TokenLinkedToken) failed: %lu\n", GetLastError());
    CloseHandle(token);
    return 1;
  }
  CloseHandle(token);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  for (int i = 2; i < argc; ++i) commandLine += L" \"" + std::wstring(argv[i]) + L"\"";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessAsUserW(linked.LinkedToken, self, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(linked.LinkedToken);
  if (!started) {
    std::fprintf(stderr, "CreateProcessAsUserW failed: %lu\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int SetMode(const wchar_t* value) {
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  std::uint32_t result = options.SetSettings(static_cast<std::uint32_t>(std::wcstoul(value, nullptr, 10)));
  std::printf("can_write %d\nresult %u\n", options.CanWrite() ? 1 : 0, result);
  return 0;
}

int Version(const wchar_t* file) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (!size) {
    std::fprintf(stderr, "GetFileVersionInfoSizeW failed: %lu\n", GetLastError());
    return 1;
  }
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(file, 0, size, &block[0])) return 1;
  wchar_t* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(&block[0], L"\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                      &length))
    return 1;
  std::printf("FileVersion %ls\n", text);
  return 0;
}

int Manifest(const wchar_t* file) {
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  int rc = 1;
  if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    std::string text(data, SizeofResource(module, resource));
    std::size_t at = text.find("requestedExecutionLevel level=\"");
    std::size_t controls = text.find("Microsoft.Windows.Common-Controls");
    if (at != std::string::npos) {
      at += 31;
      std::printf("level %s\n", text.substr(at, text.find('"', at) - at).c_str());
      std::printf("common_controls %d\n", controls != std::string::npos ? 1 : 0);
      rc = 0;
    }
  }
  FreeLibrary(module);
  return rc;
}

HWND WaitWindow(const wchar_t* title, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND window = FindWindowW(nullptr, title)) return window;
    if (GetTickCount() - start >= milliseconds) return nullptr;
    Sleep(20);
  }
}

int CloseWindowByTitle(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) return 1;
  PostMessageW(window, WM_CLOSE, 0, 0);
  for (int i = 0; i < 250 && IsWindow(window); ++i) Sleep(20);
  return IsWindow(window) ? 1 : 0;
}

int ItemText(const wchar_t* title, int id) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) return 1;
  wchar_t text[2048] = L"";
  GetDlgItemTextW(window, id, text, 2048);
  for (wchar_t* c = text; *c; ++c)
    if (*c == L'\r' || *c == L'\n') *c = L'|';
  std::printf("%ls\n", text);
  return 0;
}

}  // namespace

int RunMemoryCommand(int argc, wchar_t** argv);   // driver_memory.cpp
int RunServiceCommand(int argc, wchar_t** argv);  // driver_service.cpp
int RunPanelCommand(int argc, wchar_t** argv);    // driver_panel.cpp
int RunTrayCommand(int argc, wchar_t** argv);     // driver_tray.cpp
int RunStatusModeCommand(int argc, wchar_t** argv);  // driver_status_mode.cpp
int RunPagesCommand(int argc, wchar_t** argv);    // driver_pages2.cpp
int RunLeaksCommand(int argc, wchar_t** argv);    // driver_leaks.cpp
int RunInstallerCommand(int argc, wchar_t** argv);  // driver_installer.cpp

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  if (int rc = RunMemoryCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunServiceCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunPanelCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunTrayCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunStatusModeCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunPagesCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunLeaksCommand(argc, argv); rc >= 0) return rc;
  if (int rc = RunInstallerCommand(argc, argv); rc >= 0) return rc;
  std::wstring command = argv[1];
  if (command == L"memory") return Memory();
  if (command == L"settings" && argc == 3) return Settings(argv[2]);
  if (command == L"rights") {
    std::printf("admin %d\n", platform::IsAdministrator() ? 1 : 0);
    return 0;
  }
  if (command == L"limited" && argc >= 3) return Limited(argc, argv);
  if (command == L"set-mode" && argc == 3) return SetMode(argv[2]);
  if (command == L"version" && argc == 3) return Version(argv[2]);
  if (command == L"manifest" && argc == 3) return Manifest(argv[2]);
  if (command == L"wait-window" && argc >= 3)
    return WaitWindow(argv[2], argc > 3 ? std::wcstoul(argv[3], nullptr, 10) : 5000) ? 0 : 1;
  if (command == L"close-window" && argc == 3) return CloseWindowByTitle(argv[2]);
  if (command == L"item-text" && argc == 4) return ItemText(argv[2], std::wcstol(argv[3], nullptr, 10));
  return Usage();
}
