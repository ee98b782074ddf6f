#include "platform/group_policy.h"

#include <windows.h>

namespace platform {
namespace {

using RegisterFn = BOOL(WINAPI*)(HANDLE event, BOOL machine);

// The one watch of the process; its events live until the process ends, so
// that a thread still waiting on them never meets a closed handle.
HANDLE g_applied = nullptr;  // set by the system, reset by the wait
HANDLE g_ended = nullptr;    // set once the watch ends

// userenv.dll from the system folder, never from wherever else the search for
// a library by its bare name would look.
HMODULE LoadUserEnv() {
  wchar_t path[MAX_PATH];
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  const wchar_t name[] = L"\\userenv.dll";
  if (length == 0 || length + sizeof name / sizeof name[0] > MAX_PATH) return nullptr;
  lstrcatW(path, name);
  return LoadLibraryW(path);
}

}  // namespace

bool WatchMachinePolicy() {
  if (g_applied) return true;
  HMODULE userenv = LoadUserEnv();
  if (!userenv) return false;
  auto registerNotification = reinterpret_cast<RegisterFn>(
      reinterpret_cast<void*>(GetProcAddress(userenv, "RegisterGPNotification")));
  HANDLE applied = registerNotification ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
  HANDLE ended = applied ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
  if (!ended || !registerNotification(applied, TRUE)) {
    if (ended) CloseHandle(ended);
    if (applied) CloseHandle(applied);
    FreeLibrary(userenv);
    return false;
  }
  g_ended = ended;
  g_applied = applied;  // userenv.dll stays loaded with the registration
  return true;
}

bool WaitForMachinePolicy() {
  if (!g_applied) return false;
  const HANDLE events[2] = {g_ended, g_applied};
  return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

void EndMachinePolicyWatch() {
  if (g_ended) SetEvent(g_ended);
}

}  // namespace platform
