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
