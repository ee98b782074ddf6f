/*
 * Lists drives and opens and flushes volumes through direct Win32 calls.
 */
#include "platform/volumes.h"

#include <windows.h>

namespace platform {

std::uint32_t LogicalDriveMask() { return GetLogicalDrives(); }

std::uint32_t DriveType(const wchar_t* rootPath) { return GetDriveTypeW(rootPath); }

Handle OpenVolume(const wchar_t* devicePath) {
  HANDLE volume = CreateFileW(devicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW signals failure with -1, not null; callers get 0 instead.
  if (volume == INVALID_HANDLE_VALUE) return 0;
  return reinterpret_cast<Handle>(volume);
}

// The flush needs the write access OpenVolume asks for.
bool FlushBuffers(Handle volume) { return FlushFileBuffers(reinterpret_cast<HANDLE>(volume)) != FALSE; }

}  // namespace platform
