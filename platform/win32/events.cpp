/*
 * Wraps a manual-reset Windows event: once set it stays set, so a wait begun later returns at
 * once. With a zero handle, setting and closing do nothing and waiting is a plain sleep.
 */
#include "platform/events.h"

#include <windows.h>

namespace platform {

Handle CreateWakeEvent() { return reinterpret_cast<Handle>(CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

void SetWakeEvent(Handle event) {
  if (event) SetEvent(reinterpret_cast<HANDLE>(event));
}

void CloseWakeEvent(Handle event) {
  if (event) ::CloseHandle(reinterpret_cast<HANDLE>(event));
}

bool WaitForWake(Handle event, std::uint32_t milliseconds) {
  if (!event) {
    ::Sleep(milliseconds);
    return false;
  }
  return WaitForSingleObject(reinterpret_cast<HANDLE>(event), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace platform
