// twrecorder: stands in for a program the tray monitor starts (tw.exe, the help
// viewer). It appends what it was started with to launches.txt beside itself:
//   launch <own file name> show <show state> args <the rest of its command line>
// and exits at once.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain() {
  wchar_t self[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  wchar_t* name = std::wcsrchr(self, L'\\');
  if (!name) return 1;
  *name++ = L'\0';

  // The command line after the program's own name, quoted or not.
  const wchar_t* rest = GetCommandLineW();
  if (*rest == L'"') {
    rest = std::wcschr(rest + 1, L'"');
    rest = rest ? rest + 1 : L"";
  } else {
    while (*rest && *rest != L' ' && *rest != L'\t') ++rest;
  }
  while (*rest == L' ' || *rest == L'\t') ++rest;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;

  wchar_t log[MAX_PATH + 16];
  std::swprintf(log, MAX_PATH + 16, L"%ls\\launches.txt", self);
  FILE* out = _wfopen(log, L"a");
  if (!out) return 1;
  std::fwprintf(out, L"launch %ls show %d args %ls\n", name, show, rest);
  std::fclose(out);
  return 0;
}
