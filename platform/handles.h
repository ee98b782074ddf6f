// Kernel object handles as the seam passes them: opaque, 0 for none.
#pragma once
#include <cstdint>

namespace platform {

using Handle = std::uintptr_t;

// Closes a handle from CreateNamedMutex or OpenProcessToken; 0 is ignored.
void CloseHandle(Handle handle);

}  // namespace platform
