/*
 * Carries out each request on a service through freshly opened handles that are closed again on
 * return. The stopping functions build on one another: SendStop delivers the control, StopAndCheck
 * adds a wait and a new query, and both removals repeat these while holding a handle of their own
 * for the deletion. StartAndWait follows the progress the service reports, and the last two
 * functions fill in the Tidewarden service's name themselves.
 */
#include "link/service_manager.h"

#include "link/mutex_probe.h"
#include "link/names.h"
#include "platform/services.h"
#include "platform/sync.h"

namespace {

constexpr std::uint32_t kManagerRead = 0x80000001;   // GENERIC_READ | connect
constexpr std::uint32_t kManagerWrite = 0x40000001;  // GENERIC_WRITE | connect
constexpr std::uint32_t kManagerCreate = 0x40000002; // GENERIC_WRITE | create service
constexpr std::uint32_t kServiceQuery = 0x85;        // query config, query status, interrogate
constexpr std::uint32_t kServiceConfig = 0x5;        // query config, query status
constexpr std::uint32_t kServiceStop = 0x200000A0;   // GENERIC_EXECUTE | stop | interrogate
constexpr std::uint32_t kServiceStart = 0x20000014;  // GENERIC_EXECUTE | start | query status
constexpr std::uint32_t kServiceControl = 0x20000080; // GENERIC_EXECUTE | interrogate: the private controls
constexpr std::uint32_t kServiceDelete = 0x40010000; // GENERIC_WRITE | delete
constexpr std::uint32_t kServiceAllAccess = 0xF01FF;

// The manager and one service, opened together (the service only when the
// manager opened) and closed service first.
class ServiceHandles {
 public:
  ServiceHandles(const wchar_t* name, std::uint32_t managerAccess, std::uint32_t serviceAccess)
      : m_manager(platform::OpenServiceManager(managerAccess)),
        m_service(m_manager ? platform::OpenServiceByName(m_manager.Get(), name, serviceAccess) : 0) {}

  platform::ScHandle Manager() const { return m_manager.Get(); }
  platform::ScHandle Service() const { return m_service.Get(); }

  // Close now, ahead of the end of the scope: the service's handle alone, or both.
  void CloseService() { m_service.Reset(); }
  void Close() {
    m_service.Reset();
    m_manager.Reset();
  }

 private:
  // The order of these two members matters: m_service's initialiser reads m_manager, and
  // destruction runs in reverse, closing the service before the manager.
  platform::OwnedScHandle m_manager;
  platform::OwnedScHandle m_service;
};

// Stop pending is left out, so StopAndCheck can return true, and a removal can go on to the
// deletion, while the service is still winding down.
bool IsRunningState(std::uint32_t state) {
  return state == platform::kServiceStartPending || state == platform::kServiceRunning ||
         state == platform::kServicePausePending || state == platform::kServicePaused;
}

bool ReportsRunning(const ServiceHandles& handles) {
  platform::ServiceStatus status;
  return handles.Service() && platform::QueryServiceState(handles.Service(), &status) &&
         IsRunningState(status.currentState);
}

}  // namespace

bool IsInstalled(const wchar_t* name) { return ServiceHandles(name, kManagerRead, kServiceQuery).Service() != 0; }

// The temporary lives until the end of the full expression, so its handles are still open while
// ReportsRunning queries them.
bool IsRunning(const wchar_t* name) { return ReportsRunning(ServiceHandles(name, kManagerRead, kServiceQuery)); }

bool QueryConfig(const wchar_t* name, wchar_t* displayName, wchar_t* binaryPath) {
  ServiceHandles handles(name, kManagerRead, kServiceConfig);
  // Both buffers must have room for kServiceTextChars characters, as that one size is passed for
  // the two of them. They are not written when the service cannot be opened.
  return handles.Service() &&
         platform::QueryServiceNames(handles.Service(), displayName, binaryPath, kServiceTextChars);
}

bool SendStop(const wchar_t* name) {
  ServiceHandles handles(name, kManagerRead, kServiceStop);
  if (!handles.Service()) return false;
  platform::ServiceStatus status;
  // The answer to the stop is kept before the interrogate reuses status; whether the interrogate
  // succeeds does not change the result.
  bool stopped = platform::ControlServiceEntry(handles.Service(), platform::kControlStop, &status);
  platform::Sleep(0);
  platform::ControlServiceEntry(handles.Service(), platform::kControlInterrogate, &status);
  platform::Sleep(0);
  return stopped;
}

bool StopAndCheck(const wchar_t* name) {
  // A stop that is not accepted gives false at once, without the wait and without asking whether
  // the service runs.
  if (!SendStop(name)) return false;
  platform::Sleep(2048);
  return !IsRunning(name);
}

bool StartAndWait(const wchar_t* name) {
  ServiceHandles handles(name, kManagerRead, kServiceStart);
  if (!handles.Service() || !platform::StartServiceEntry(handles.Service())) return false;
  platform::ServiceStatus status;
  if (!platform::QueryServiceState(handles.Service(), &status)) return false;
  // At most five waits, each as long as the service's latest hint. Check points 1, 2, 2 end the
  // loop after the second wait. A service that has reached running with check point 0 also leaves
  // through the break, so the result is taken from the state and not from how the loop ended.
  for (int wait = 0; wait < 5 && status.currentState != platform::kServiceRunning; ++wait) {
    const std::uint32_t checkPoint = status.checkPoint;
    platform::Sleep(status.waitHint);
    if (!platform::QueryServiceState(handles.Service(), &status)) return false;
    if (status.checkPoint <= checkPoint) break;  // no progress: stop waiting
  }
  return status.currentState == platform::kServiceRunning;
}

bool InstallService(const wchar_t* name, const wchar_t* displayName, const wchar_t* binaryPath) {
  const platform::OwnedScHandle manager(platform::OpenServiceManager(kManagerCreate));
  if (!manager) return false;
  platform::ServiceDefinition definition{name,
                                         displayName,
                                         kServiceAllAccess,
                                         platform::kServiceWin32OwnProcess,
                                         platform::kServiceAutoStart,
                                         platform::kServiceErrorIgnore,
                                         binaryPath};
  const platform::OwnedScHandle service(platform::CreateServiceEntry(manager.Get(), definition));
  // The service is now registered but not started; the handle closes on return.
  return static_cast<bool>(service);
}

bool RemoveService(const wchar_t* name) {
  ServiceHandles handles(name, kManagerWrite, kServiceDelete);
  // Opening for deletion comes first, so a service that this caller may not delete is not stopped
  // either. The handle carries no stop right, which is why SendStop opens its own.
  if (!handles.Service()) return false;
  SendStop(name);
  // Each wait is spent only on a service that still runs. If every stop is accepted and none takes
  // effect, the waits add up to 5121 + 3 * 2048 = 11265 ms.
  if (IsRunning(name)) platform::Sleep(5121);
  if (IsRunning(name)) {
    StopAndCheck(name);
    platform::Sleep(2048);
  }
  if (IsRunning(name)) StopAndCheck(name);
  return platform::DeleteServiceEntry(handles.Service());
}

bool RemoveServiceAndWait(const wchar_t* name) {
  ServiceHandles handles(name, kManagerWrite, kServiceDelete);
  if (!handles.Service()) return false;
  // Unlike RemoveService, the first stop already includes the 2048 ms wait. With four accepted
  // stops that take no effect, the waits come to 4 * 2048 + 5121 + 2048 = 15361 ms, during which
  // the caller is blocked.
  StopAndCheck(name);
  if (IsRunning(name)) {
    StopAndCheck(name);
    platform::Sleep(5121);
  }
  if (IsRunning(name)) {
    StopAndCheck(name);
    platform::Sleep(2048);
  }
  if (IsRunning(name)) StopAndCheck(name);
  // The deletion is tried whatever the stops achieved, and its outcome alone is the result from
  // here on.
  return platform::DeleteServiceEntry(handles.Service());
}

bool TidewardenServiceRunning() {
  ServiceHandles handles(kServiceName, kManagerRead, kServiceQuery);
  // The mutex is asked only here: with the manager open, a missing service or a failed query gives
  // false without a look at it.
  if (!handles.Manager()) return MutexExists(kServiceRunningMutexName);
  return ReportsRunning(handles);
}

bool NotifyService(std::uint32_t control) {
  ServiceHandles handles(kServiceName, kManagerRead, kServiceControl);
  if (!handles.Manager()) return false;
  bool accepted = false;
  if (handles.Service()) {
    platform::ServiceStatus status;
    accepted = platform::ControlServiceEntry(handles.Service(), control, &status);
    platform::Sleep(0);
    handles.CloseService();
    platform::Sleep(0);
  }
  handles.Close();
  platform::Sleep(0);
  return accepted;
}
