// The running program: its own path and its console.
#pragma once
#include <cstdint>

namespace platform {

// GetModuleFileNameW for the program: the characters written (without the
// terminator), 0 on failure.
std::uint32_t ModulePath(wchar_t* out, std::uint32_t chars);

// Writes text to standard output (wide characters on a console).
void ConsoleWrite(const wchar_t* text);

// Takes the current directory out of the search for libraries loaded by bare
// name, so that a library planted in whatever folder the program was started
// from (or a file dialog browsed to) is never loaded into it. Systems before
// Windows XP SP1 have no switch for it; there it does nothing and returns false.
bool KeepLibrariesOutOfCurrentDirectory();

}  // namespace platform
