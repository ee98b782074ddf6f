/*
 * Answers whether the service runs and passes control codes to it, opening the service manager
 * afresh for each call and keeping no handle afterwards.
 */
#include "panel/pages/service_link.h"

#include "memengine/mutex_probe.h"
#include "platform/services.h"
#include "platform/sync.h"
#include "service/service_control.h"

namespace {
constexpr std::uint32_t kManagerRead = 0x80000001;    // GENERIC_READ | connect
// For a service, GENERIC_EXECUTE includes the right to send user-defined controls, the codes 128
// to 255.
constexpr std::uint32_t kServiceControl = 0x20000080;  // GENERIC_EXECUTE | interrogate
}  // namespace

bool PanelServiceRunning() {
  const platform::ScHandle manager = platform::OpenServiceManager(kManagerRead);
  if (!manager) return MutexExists(kServiceRunningMutexName);
  platform::CloseServiceHandle(manager);
  // The manager handle served only to show that the manager can be reached; the query itself needs
  // just the service's name.
  return IsRunning(kServiceName);
}

bool NotifyService(std::uint32_t control) {
  const platform::ScHandle manager = platform::OpenServiceManager(kManagerRead);
  if (!manager) return false;
  const platform::ScHandle service = platform::OpenServiceByName(manager, kServiceName, kServiceControl);
  bool accepted = false;
  if (service) {
    platform::ServiceStatus status;
    accepted = platform::ControlServiceEntry(service, control, &status);
    platform::Sleep(0);
    platform::CloseServiceHandle(service);
    platform::Sleep(0);
  }
  platform::CloseServiceHandle(manager);
  platform::Sleep(0);
  return accepted;
}
