#include "service/service_host.h"

#include <atomic>
#include <optional>

#include "link/names.h"
#include "platform/group_policy.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "service/cache_manage.h"
#include "service/console_commands.h"
#include "service/service_events.h"

namespace {

constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr std::uint32_t kErrorFailedServiceControllerConnect = 1063;

constexpr std::uint32_t kStartHintMs = 8192;
constexpr std::uint32_t kStartWaitMs = 1024;
constexpr std::uint32_t kRunningHintMs = 1024;
// A stop: the handler's report covers the rest of the tick in progress and the
// limits put back; the service thread's report, once the loop has ended, the
// limits alone.
constexpr std::uint32_t kStopHintMs = 2048;
constexpr std::uint32_t kWindingDownHintMs = 1024;
constexpr std::uint32_t kStoppedHintMs = 2048;

CacheManage* g_manager = nullptr;
// The running service's reports; made afresh at each start of the service.
std::optional<ServiceEvents> g_events;
platform::ServiceStatus g_status;
platform::ScHandle g_statusHandle = 0;

// The status record is written by the control handler's thread and by the
// service thread: one at a time, and each report sent whole.
std::atomic_flag g_statusBusy = ATOMIC_FLAG_INIT;

class StatusLock {
 public:
  StatusLock() {
    while (g_statusBusy.test_and_set(std::memory_order_acquire)) platform::Sleep(0);
  }
  ~StatusLock() { g_statusBusy.clear(std::memory_order_release); }
  StatusLock(const StatusLock&) = delete;
  StatusLock& operator=(const StatusLock&) = delete;
};

void Report() { platform::ReportServiceStatus(g_statusHandle, g_status); }

bool Stopping() {
  return g_status.currentState == platform::kServiceStopPending || g_status.currentState == platform::kServiceStopped;
}

// The service thread, once the loop has ended and before the limits go back:
// the next step of the stop.
void ReportWindingDown() {
  StatusLock lock;
  g_status.currentState = platform::kServiceStopPending;
  ++g_status.checkPoint;
  g_status.waitHint = kWindingDownHintMs;
  Report();
}

// The settings read again, unless the service is stopping (the loop that would
// use them is ending): for the reload control and for Group Policy's signal.
void ReloadUnlessStopping(ReloadReason reason) {
  bool stopping;
  {
    StatusLock lock;
    stopping = Stopping();
  }
  if (stopping) return;
  platform::Sleep(0);
  g_manager->ReloadSettings();
  if (g_events) g_events->SettingsReloaded(reason, g_manager->InForce());
}

// A thread of its own waits for Group Policy to apply the machine's policy and
// has the settings read again each time, so that a changed policy takes effect
// at once rather than at the next periodic reading.
void WatchPolicy(void*) {
  while (platform::WaitForMachinePolicy()) ReloadUnlessStopping(ReloadReason::ForPolicy);
}

}  // namespace

void UseCacheManager(CacheManage* manager) { g_manager = manager; }

const platform::ServiceStatus& CurrentServiceStatus() { return g_status; }

void ServiceEntry() {
  {
    StatusLock lock;
    g_status = platform::ServiceStatus{};
    g_status.serviceType = platform::kServiceWin32OwnProcess;
    g_status.controlsAccepted = 5;  // stop and shutdown
    g_status.waitHint = kStartHintMs;
  }
  g_events.emplace();
  g_manager->ReportTo(&*g_events);
  g_statusHandle = platform::RegisterControlHandler(kServiceName, ServiceControlHandler);
  {
    StatusLock lock;
    g_status.currentState = platform::kServiceStartPending;
    g_status.waitHint = kStartHintMs;
    Report();
  }

  g_manager->WaitUnlessStopping(kStartWaitMs);
  bool running = false;
  {
    StatusLock lock;
    if (g_status.currentState == platform::kServiceStartPending) {  // no stop came in the meantime
      g_status.currentState = platform::kServiceRunning;
      g_status.waitHint = kRunningHintMs;
      Report();
      running = true;
    }
  }
  if (running) {
    g_events->Started(g_manager->InForce(), g_manager->SystemCache());
    if (platform::WatchMachinePolicy()) platform::StartThread(&WatchPolicy, nullptr);
  }

  // Stopped before it ran: no pass, but the first limits still go back.
  g_manager->ServiceLoop(ReportWindingDown);
  platform::EndMachinePolicyWatch();
  if (running) g_events->Stopped();

  StatusLock lock;
  g_status.waitHint = kStoppedHintMs;
  g_status.checkPoint = 0;
  g_status.currentState = platform::kServiceStopped;
  Report();
}

void ServiceControlHandler(std::uint32_t control) {
  if (control == kControlReload) ReloadUnlessStopping(ReloadReason::OnRequest);

  StatusLock lock;
  switch (control) {
    case platform::kControlStop:
    case platform::kControlShutdown:
      if (!Stopping()) {
        g_status.currentState = platform::kServiceStopPending;
        g_status.checkPoint = 1;
        g_status.waitHint = kStopHintMs;
        g_manager->RequestStop();
      }
      break;
    case kControlStatus:
      if (g_status.currentState == platform::kServiceRunning) g_status.waitHint = 0;
      break;
    default:
      // The reload control, interrogate and anything else: the state as it is
      // (starting, running or stopping), never a running service that is not.
      break;
  }
  Report();
}

int ServiceProcessMain(int argc, const wchar_t* const* args, CacheManage& manager) {
  g_manager = &manager;
  std::uint32_t error = 0;
  const platform::OwnedHandle running(platform::CreateNamedMutexA(kServiceRunningMutexName, true, &error));
  if (argc > 1) {
    // A console run leaves the machine as it found it: the first limits that
    // start-up set go back before any command runs, so that a service these
    // commands start finds the cache as it was.
    manager.RestoreLimits();
    RunConsoleCommands(argc, args);
  } else if (!platform::RunServiceDispatcher(kServiceName, ServiceEntry, &error)) {
    manager.RestoreLimits();
    switch (error) {
      case kErrorInvalidData:
        platform::ConsoleWrite(L"\nInvalid Data : Unable to connect with Service Controller.\n");
        break;
      case kErrorServiceAlreadyRunning:
        platform::ConsoleWrite(L"\nService is already running.\n");
        break;
      case kErrorFailedServiceControllerConnect:
        platform::ConsoleWrite(L"\nUnable to connect with Service Controller.\n");
        break;
      default:
        platform::ConsoleWrite(L"\nUnable to start Service.\n");
        break;
    }
  }
  return 0;
}
