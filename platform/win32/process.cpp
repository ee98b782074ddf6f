#include "platform/process.h"

#include <windows.h>

namespace platform {

std::uint32_t ModulePath(wchar_t* out, std::uint32_t chars) {
  DWORD written = GetModuleFileNameW(nullptr, out, chars);
  if (written == 0 || written >= chars) {
    if (chars) out[0] = 0;
    return 0;
  }
  return written;
}

bool KeepLibrariesOutOfCurrentDirectory() {
  // Both switches are looked up rather than imported: the programs still start
  // on systems that lack them.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  // Where it exists, bare names are searched for in the program's folder and
  // the system folders only (never the current directory nor PATH).
  using SetDefaults = BOOL(WINAPI*)(DWORD);
  auto defaults = reinterpret_cast<SetDefaults>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  const bool restricted = defaults && defaults(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // Older systems: an empty library directory removes the current directory
  // from the search order.
  using SetDirectory = BOOL(WINAPI*)(LPCWSTR);
  auto directory = reinterpret_cast<SetDirectory>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
  const bool emptied = directory && directory(L"");
  return restricted || emptied;
}

void ConsoleWrite(const wchar_t* text) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!output || output == INVALID_HANDLE_VALUE) return;
  DWORD length = static_cast<DWORD>(lstrlenW(text));
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(output, &mode)) {
    WriteConsoleW(output, text, length, &written, nullptr);
    return;
  }
  // Redirected to a file or a pipe: the console's code page, as a console shows it.
  char buffer[4096];
  int bytes = WideCharToMultiByte(GetConsoleOutputCP() ? GetConsoleOutputCP() : CP_ACP, 0, text,
                                  static_cast<int>(length), buffer, sizeof buffer, nullptr, nullptr);
  if (bytes > 0) WriteFile(output, buffer, static_cast<DWORD>(bytes), &written, nullptr);
}

}  // namespace platform
