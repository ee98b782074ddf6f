/*
 * Probes for named mutexes, either by creating one and looking at the error or, for the squeeze,
 * by opening it only.
 */
#include "memengine/mutex_probe.h"

#include <cstdint>

#include "platform/sync.h"

const char kServiceRunningMutexName[] = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";
const wchar_t kSqueezeMutexName[] = L" CSqueezeRam_{9422A4BF-2706-4f6c-81AA-1D25B098796B}_ CSqueezeRam";
const char kTrayMutexName[] = "{9ABFFE44-4395-42f1-AD36-34ECE21C0C1F}";
const char kControlPanelMutexName[] = "{92E36284-1E2E-4fea-9EA1-AECC658B5A0F}";

bool MutexExists(const char* name) {
  std::uint32_t error = 0;
  platform::Handle probe = platform::CreateNamedMutexA(name, true, &error);
  // Closed before returning, or the probe's own handle would keep the mutex alive and make the
  // next probe answer true.
  platform::CloseHandle(probe);
  return error != 0;
}

bool SqueezeRunning() { return platform::NamedMutexOpens(kSqueezeMutexName); }

bool MutexExists(const wchar_t* name) {
  std::uint32_t error = 0;
  platform::Handle probe = platform::CreateNamedMutex(name, true, &error);
  platform::CloseHandle(probe);
  return error != 0;
}
