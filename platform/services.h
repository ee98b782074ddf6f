// The service control manager, both as a client (install, start, stop, query,
// remove) and from inside a service (dispatcher, control handler, status).
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

using ScHandle = std::uintptr_t;

struct ServiceStatus {
  std::uint32_t serviceType = 0;
  std::uint32_t currentState = 0;
  std::uint32_t controlsAccepted = 0;
  std::uint32_t win32ExitCode = 0;
  std::uint32_t serviceSpecificExitCode = 0;
  std::uint32_t checkPoint = 0;
  std::uint32_t waitHint = 0;
};

// States and controls, with the system's numbers.
constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceStartPending = 2;
constexpr std::uint32_t kServiceStopPending = 3;
constexpr std::uint32_t kServiceRunning = 4;
constexpr std::uint32_t kServiceContinuePending = 5;
constexpr std::uint32_t kServicePausePending = 6;
constexpr std::uint32_t kServicePaused = 7;
constexpr std::uint32_t kControlStop = 1;
constexpr std::uint32_t kControlInterrogate = 4;
constexpr std::uint32_t kControlShutdown = 5;
constexpr std::uint32_t kServiceWin32OwnProcess = 0x10;
constexpr std::uint32_t kServiceAutoStart = 2;
constexpr std::uint32_t kServiceErrorIgnore = 0;

struct ServiceDefinition {
  const wchar_t* name;
  const wchar_t* displayName;
  std::uint32_t desiredAccess;
  std::uint32_t serviceType;
  std::uint32_t startType;
  std::uint32_t errorControl;
  const wchar_t* binaryPath;  // as registered, quotes included
};

// Client side: handles are 0 on failure; CloseServiceHandle ignores 0.
ScHandle OpenServiceManager(std::uint32_t access);
ScHandle OpenServiceByName(ScHandle manager, const wchar_t* name, std::uint32_t access);
ScHandle CreateServiceEntry(ScHandle manager, const ServiceDefinition& definition);
bool DeleteServiceEntry(ScHandle service);
bool StartServiceEntry(ScHandle service);
bool ControlServiceEntry(ScHandle service, std::uint32_t control, ServiceStatus* status);
bool QueryServiceState(ScHandle service, ServiceStatus* status);
// QueryServiceConfigW, asked once for the size and then with a zero-filled buffer
// one byte larger: the display name and the binary path, each cut to `chars`
// characters with the terminator. False when the second query fails.
bool QueryServiceNames(ScHandle service, wchar_t* displayName, wchar_t* binaryPath, std::uint32_t chars);
void CloseServiceHandle(ScHandle handle);

// A handle of the manager or of one service, closed when its owner goes out of scope.
struct ScHandleTraits {
  using Value = ScHandle;
  static Value None() { return 0; }
  static void Close(Value handle) { CloseServiceHandle(handle); }
};
using OwnedScHandle = Owned<ScHandleTraits>;

// Service side.
using ServiceEntryFn = void (*)();
using ControlHandlerFn = void (*)(std::uint32_t control);
// StartServiceCtrlDispatcherW with one service: returns when the service has
// stopped; false with *error = GetLastError() when it fails at once.
bool RunServiceDispatcher(const wchar_t* name, ServiceEntryFn entry, std::uint32_t* error);
ScHandle RegisterControlHandler(const wchar_t* name, ControlHandlerFn handler);
bool ReportServiceStatus(ScHandle statusHandle, const ServiceStatus& status);

}  // namespace platform
