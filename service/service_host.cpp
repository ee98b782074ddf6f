#include "service/service_host.h"

#include "memengine/mutex_probe.h"
#include "platform/handles.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "service/cache_manage.h"
#include "service/console_commands.h"
#include "service/service_control.h"

namespace {

constexpr std::uint32_t kErrorInvalidData = 13;
constexpr std::uint32_t kErrorServiceAlreadyRunning = 1056;
constexpr std::uint32_t kErrorFailedServiceControllerConnect = 1063;

CacheManage* g_manager = nullptr;
platform::ServiceStatus g_status;
platform::ScHandle g_statusHandle = 0;

void Report() { platform::ReportServiceStatus(g_statusHandle, g_status); }

}  // namespace

void UseCacheManager(CacheManage* manager) { g_manager = manager; }

const platform::ServiceStatus& CurrentServiceStatus() { return g_status; }

void ServiceEntry() {
  g_status = platform::ServiceStatus{};
  g_status.serviceType = platform::kServiceWin32OwnProcess;
  g_status.controlsAccepted = 5;  // stop and shutdown
  g_status.waitHint = 8192;
  g_statusHandle = platform::RegisterControlHandler(kServiceName, ServiceControlHandler);

  g_status.currentState = platform::kServiceStartPending;
  g_status.waitHint = 8192;
  Report();
  platform::Sleep(1024);
  g_status.currentState = platform::kServiceRunning;
  g_status.waitHint = 1024;
  Report();

  g_manager->ServiceLoop();

  g_status.waitHint = 2048;
  g_status.currentState = platform::kServiceStopped;
  Report();
}

void ServiceControlHandler(std::uint32_t control) {
  switch (control) {
    case platform::kControlStop:
    case platform::kControlShutdown:
      g_status.waitHint = 2048;
      g_status.currentState = platform::kServiceStopPending;
      g_manager->RunFlag = 0;
      break;
    case kControlStatus:
      if (g_manager->RunFlag) {
        g_status.waitHint = 0;
        g_status.currentState = platform::kServiceRunning;
      } else {
        g_status.waitHint = 2048;
        g_status.currentState = platform::kServiceStopPending;
      }
      break;
    case kControlReload:
      platform::Sleep(0);
      g_manager->ReloadSettings();
      g_status.currentState = platform::kServiceRunning;
      break;
    default:
      g_status.currentState = platform::kServiceRunning;
      break;
  }
  Report();
}

int ServiceProcessMain(int argc, const wchar_t* const* args, CacheManage& manager) {
  g_manager = &manager;
  std::uint32_t error = 0;
  platform::Handle running = platform::CreateNamedMutexA(kServiceRunningMutexName, true, &error);
  if (argc > 1) {
    RunConsoleCommands(argc, args);
  } else if (!platform::RunServiceDispatcher(kServiceName, ServiceEntry, &error)) {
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
  platform::CloseHandle(running);
  return 0;
}
