// A new file written from start to end, for the programs' own output (a
// recorded memory trace): created only where no file of that name exists, so
// that nothing the user had is overwritten.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

constexpr std::uint32_t kErrorFileExists = 80;

// Creates the file for writing, others may read it meanwhile. 0 on failure,
// with the system's error code in *error (kErrorFileExists when the name is
// taken). The handle is closed with CloseHandle.
Handle CreateNewFile(const wchar_t* path, std::uint32_t* error);

// Writes all the bytes at the end of what was written. False, with the system's
// error code in *error, when not all of them were written.
bool WriteToFile(Handle file, const void* bytes, std::uint32_t count, std::uint32_t* error);

}  // namespace platform
