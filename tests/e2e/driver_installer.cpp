// twdriver commands for the setup program's work: the rights of a program it
// started, read from the process behind a window.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Whether the process that owns the top-level window titled `title` runs with an
// elevated token: "pid N" and "elevated 0|1".
int WindowElevation(const wchar_t* title) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) {
    std::fprintf(stderr, "no window titled %ls\n", title);
    return 1;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) {
    std::fprintf(stderr, "OpenProcess(%lu) failed: %lu\n", pid, GetLastError());
    return 1;
  }
  HANDLE token = nullptr;
  TOKEN_ELEVATION elevation{};
  DWORD length = 0;
  bool read = OpenProcessToken(process, TOKEN_QUERY, &token) &&
              GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length);
  DWORD error = GetLastError();
  if (token) CloseHandle(token);
  CloseHandle(process);
  if (!read) {
    std::fprintf(stderr, "the token of process %lu cannot be read: %lu\n", pid, error);
    return 1;
  }
  std::printf("pid %lu\nelevated %lu\n", pid, elevation.TokenIsElevated);
  return 0;
}

}  // namespace

int RunInstallerCommand(int argc, wchar_t** argv) {
  const std::wstring command = argv[1];
  if (command == L"window-elevation" && argc == 3) return WindowElevation(argv[2]);
  return -1;
}
