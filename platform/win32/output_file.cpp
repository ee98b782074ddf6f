/*
 * Creates a file and writes whole buffers to it. An existing file is an error and is not
 * overwritten, and the Windows failure value becomes 0.
 */
#include "platform/output_file.h"

#include <windows.h>

namespace platform {

Handle CreateNewFile(const wchar_t* path, std::uint32_t* error) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return 0;
  }
  return reinterpret_cast<Handle>(file);
}

bool WriteToFile(Handle file, const void* bytes, std::uint32_t count, std::uint32_t* error) {
  const char* next = static_cast<const char*>(bytes);
  // A write may take only part: if 600 of 1000 bytes go out, the next turn sends the other 400.
  // Zero bytes written counts as failure, or the loop would not end.
  while (count) {
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(file), next, count, &written, nullptr) || written == 0) {
      *error = GetLastError();
      return false;
    }
    next += written;
    count -= written;
  }
  return true;
}

}  // namespace platform
