// The simulated service control manager and the program's console.
#include <algorithm>
#include <cwctype>

#include "platform/process.h"
#include "platform/services.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {
std::wstring Fold(const std::wstring& text) {
  std::wstring folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return folded;
}
}  // namespace

SimService* ServiceManager::Find(const std::wstring& name) {
  auto it = services.find(Fold(name));
  return it == services.end() ? nullptr : &it->second;
}

}  // namespace sim

namespace platform {
namespace {

constexpr ScHandle kManagerHandle = 0xA000;
// Handles map to names, not to pointers, so one whose service has been erased resolves to null in
// `ServiceOf` instead of pointing at a dead entry.
std::map<ScHandle, std::wstring> g_serviceHandles;
ScHandle g_nextService = 0xB000;

sim::ServiceManager& SM() { return sim::TheMachine().serviceManager; }

sim::SimService* ServiceOf(ScHandle handle) {
  auto it = g_serviceHandles.find(handle);
  return it == g_serviceHandles.end() ? nullptr : SM().Find(it->second);
}

ScHandle NewServiceHandle(const std::wstring& name) {
  ScHandle handle = g_nextService++;
  g_serviceHandles[handle] = name;
  // Manager and service handles share this count, so a test can check that it returns to zero.
  ++SM().handlesOpen;
  return handle;
}

// A pending state moves on as the manager is asked about it.
void Settle(sim::SimService& service) {
  // With `pendingQueriesLeft` at 2 after a start, the first two queries report start pending with
  // check points 2 and 3, and the third reports running with check point and wait hint cleared.
  ServiceStatus& status = service.status;
  if (status.currentState == kServiceStartPending) {
    if (service.pendingQueriesLeft > 0) {
      --service.pendingQueriesLeft;
      if (SM().checkPointGrows) ++status.checkPoint;
      return;
    }
    status.currentState = kServiceRunning;
    status.checkPoint = 0;
    status.waitHint = 0;
  } else if (status.currentState == kServiceStopPending) {
    if (service.pendingQueriesLeft > 0) {
      --service.pendingQueriesLeft;
      return;
    }
    status.currentState = kServiceStopped;
  }
  // Deletion waits until the service has stopped. Until then a marked service can still be opened,
  // and its name cannot be created again.
  if (status.currentState == kServiceStopped && service.deletePending) {
    SM().services.erase(sim::Fold(service.name));
  }
}

// Cuts the text to fit: "service" with `chars` 4 gives "ser". `chars` must be at least 1, as the
// terminator is written in any case.
void Copy(wchar_t* to, const std::wstring& from, std::uint32_t chars) {
  std::uint32_t i = 0;
  for (; i < from.size() && i + 1 < chars; ++i) to[i] = from[i];
  to[i] = 0;
}

}  // namespace

ScHandle OpenServiceManager(std::uint32_t access) {
  sim::SimScope scope;
  // Recorded before the refusal, so denied attempts show as well. The access is only noted: later
  // calls do not check it.
  SM().managerAccesses.push_back(access);
  if (SM().managerDenied) return 0;
  ++SM().handlesOpen;
  return kManagerHandle;
}

ScHandle OpenServiceByName(ScHandle manager, const wchar_t* name, std::uint32_t access) {
  sim::SimScope scope;
  SM().serviceAccesses.push_back(access);
  sim::SimService* service = SM().Find(name);
  if (manager != kManagerHandle || !service) return 0;  // marked for deletion: still there
  return NewServiceHandle(service->name);
}

ScHandle CreateServiceEntry(ScHandle manager, const ServiceDefinition& d) {
  sim::SimScope scope;
  // A name still marked for deletion counts as taken.
  if (manager != kManagerHandle || SM().Find(d.name)) return 0;
  sim::SimService service;
  service.name = d.name;
  service.displayName = d.displayName;
  service.binaryPath = d.binaryPath;
  service.desiredAccess = d.desiredAccess;
  service.serviceType = d.serviceType;
  service.startType = d.startType;
  service.errorControl = d.errorControl;
  // The new entry starts out stopped, from the default status in `SimService`.
  SM().services[sim::Fold(d.name)] = service;
  return NewServiceHandle(d.name);
}

bool DeleteServiceEntry(ScHandle handle) {
  sim::SimScope scope;
  sim::SimService* service = ServiceOf(handle);
  if (!service || service->deletePending) return false;
  service->deletePending = true;
  // A stopped service disappears within this call. One in a pending state uses up one of its
  // queries here.
  Settle(*service);
  return true;
}

bool StartServiceEntry(ScHandle handle) {
  sim::SimScope scope;
  sim::SimService* service = ServiceOf(handle);
  if (!service || SM().startFails || service->status.currentState != kServiceStopped) return false;
  // Not settled here, so even with `startPendingQueries` at 0 the state reads start pending until
  // the first query moves it to running.
  service->status.currentState = kServiceStartPending;
  service->status.checkPoint = 1;
  service->status.waitHint = SM().startWaitHint;
  service->pendingQueriesLeft = SM().startPendingQueries;
  return true;
}

bool ControlServiceEntry(ScHandle handle, std::uint32_t control, ServiceStatus* status) {
  sim::SimScope scope;
  sim::SimService* service = ServiceOf(handle);
  if (!service) return false;
  // Noted before the outcome is known, so controls the service ignores or cannot take are listed
  // too.
  SM().controls.emplace_back(service->name, control);
  ServiceStatus& state = service->status;
  bool ok = true;
  if (control == kControlStop) {
    if (state.currentState == kServiceStopped || SM().ignoresStop) {
      ok = false;  // not running, or the service does not answer
    } else {
      state.currentState = kServiceStopPending;
      service->pendingQueriesLeft = SM().stopPendingQueries;
      // This takes the first step itself. With `stopPendingQueries` at 0 the service is stopped on
      // return; with 2, this call and the next query report stop pending, and the query after that
      // reports stopped.
      Settle(*service);
    }
  } else if (state.currentState == kServiceStopped) {
    // Other controls succeed in every state but stopped, and change nothing.
    ok = false;
  }
  if (status) *status = state;
  return ok;
}

bool QueryServiceState(ScHandle handle, ServiceStatus* status) {
  sim::SimScope scope;
  sim::SimService* service = ServiceOf(handle);
  if (!service) return false;
  // Copied first because `Settle` may erase the service. The query that completes a deletion then
  // still answers, with the state held before it.
  ServiceStatus current = service->status;
  Settle(*service);
  // A service that settled (and was not deleted by it) reports its new state.
  if (sim::SimService* still = ServiceOf(handle)) current = still->status;
  *status = current;
  return true;
}

bool QueryServiceNames(ScHandle handle, wchar_t* displayName, wchar_t* binaryPath, std::uint32_t chars) {
  sim::SimScope scope;
  sim::SimService* service = ServiceOf(handle);
  if (!service) return false;
  Copy(displayName, service->displayName, chars);
  Copy(binaryPath, service->binaryPath, chars);
  return true;
}

void CloseServiceHandle(ScHandle handle) {
  sim::SimScope scope;
  if (handle == kManagerHandle) {
    --SM().handlesOpen;
    return;
  }
  // Only a handle still in the table lowers the count, so closing one twice does not count twice.
  if (g_serviceHandles.erase(handle)) --SM().handlesOpen;
}

// No `SimScope` here: `entry` is the code under test, and its allocations must be counted as its
// own.
bool RunServiceDispatcher(const wchar_t*, ServiceEntryFn entry, std::uint32_t* error) {
  if (SM().dispatcherError) {
    *error = SM().dispatcherError;
    return false;
  }
  // Runs on the caller's thread, so the dispatcher returns only once the service's entry function
  // has.
  entry();
  return true;
}

ScHandle RegisterControlHandler(const wchar_t*, ControlHandlerFn handler) {
  // Kept so that a test can send the service controls by calling it.
  SM().handler = handler;
  return 0x5EED;
}

bool ReportServiceStatus(ScHandle, const ServiceStatus& status) {
  sim::SimScope scope;
  SM().reported.push_back(status);
  // Called after the status is stored, so the callback finds it as the last element of `reported`.
  if (SM().onReport) SM().onReport(status);
  return true;
}

std::uint32_t ModulePath(wchar_t* out, std::uint32_t chars) {
  const std::wstring& path = sim::TheMachine().modulePath;
  // All or nothing, never cut: a path of 10 characters needs `chars` of 11. With 10 the result is
  // 0 and an empty string.
  if (path.size() + 1 > chars) {
    if (chars) out[0] = 0;
    return 0;
  }
  Copy(out, path, chars);
  return static_cast<std::uint32_t>(path.size());
}

bool KeepLibrariesOutOfCurrentDirectory() { return true; }

void ConsoleWrite(const wchar_t* text) {
  sim::SimScope scope;
  sim::TheMachine().console += text;
}

}  // namespace platform
