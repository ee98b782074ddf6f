// The running program: its own path and its console.
#pragma once
#include <cstdint>

namespace platform {

// GetModuleFileNameW for the program: the characters written (without the
// terminator), 0 on failure.
std::uint32_t ModulePath(wchar_t* out, std::uint32_t chars);

// Writes text to standard output (wide characters on a console).
void ConsoleWrite(const wchar_t* text);

}  // namespace platform
