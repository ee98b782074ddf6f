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
      "  set-mode N              as the control panel: store Settings = N and print the result\n",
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Usage();
  std::wstring command = argv[1];
  if (command == L"memory") return Memory();
  if (command == L"settings" && argc == 3) return Settings(argv[2]);
  if (command == L"rights") {
    std::printf("admin %d\n", platform::IsAdministrator() ? 1 : 0);
    return 0;
  }
  if (command == L"limited" && argc >= 3) return Limited(argc, argv);
  if (command == L"set-mode" && argc == 3) return SetMode(argv[2]);
  return Usage();
}
