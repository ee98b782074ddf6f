// Owners for the kernel handles that Windows-only code (the windows of the
// programs, update.dll) gets straight from the system as HANDLE: processes and
// threads, files. Portable code holds the seam's platform::OwnedHandle instead.
#pragma once
#include <windows.h>

#include "platform/handles.h"

namespace platform {

// Processes, threads, mutexes: null when there is none.
struct NativeHandleTraits {
  using Value = HANDLE;
  static Value None() { return nullptr; }
  static void Close(Value handle) { ::CloseHandle(handle); }
};
using NativeHandle = Owned<NativeHandleTraits>;

// Files from CreateFileW, which gives INVALID_HANDLE_VALUE, not null, when it fails.
struct NativeFileTraits {
  using Value = HANDLE;
  static Value None() { return INVALID_HANDLE_VALUE; }
  static void Close(Value handle) { ::CloseHandle(handle); }
};
using NativeFile = Owned<NativeFileTraits>;

}  // namespace platform
