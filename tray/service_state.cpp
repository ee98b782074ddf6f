/*
 * Finds the service's state by opening the manager, then the service, then querying it. The answer
 * starts as false and only a successful query can raise it, so failures after the manager opens
 * need no branch of their own and still reach the handle closing.
 */
#include "tray/service_state.h"

#include <cstdint>

#include "memengine/mutex_probe.h"
#include "platform/services.h"
#include "service/service_control.h"

namespace {
constexpr std::uint32_t kManagerRead = 0x80000001;  // GENERIC_READ | connect
constexpr std::uint32_t kServiceQuery = 0x85;       // query config, query status, interrogate
}  // namespace

bool TidewardenServiceRunning() {
  platform::ScHandle manager = platform::OpenServiceManager(kManagerRead);
  if (!manager) return MutexExists(kServiceRunningMutexName);
  bool running = false;
  if (platform::ScHandle service = platform::OpenServiceByName(manager, kServiceName, kServiceQuery)) {
    platform::ServiceStatus status;
    if (platform::QueryServiceState(service, &status)) {
      const std::uint32_t state = status.currentState;
      // Counting start pending keeps the check mark set while a service just started is still
      // coming up.
      running = state == platform::kServiceStartPending || state == platform::kServiceRunning ||
                state == platform::kServicePausePending || state == platform::kServicePaused;
    }
    platform::CloseServiceHandle(service);
  }
  platform::CloseServiceHandle(manager);
  return running;
}
