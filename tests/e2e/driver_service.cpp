// twdriver commands for the Tidewarden service: its state under the service
// manager, controls sent to it, its registration.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "link/names.h"
#include "link/service_manager.h"
#include "tests/e2e/driver.h"

namespace driver {
namespace {

DWORD State(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// Sends a control and, for a stop, times how long the service takes to stop.
int Control(DWORD code) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS) : nullptr;
  if (!service) {
    std::printf("open_error %lu\n", GetLastError());
    if (manager) CloseServiceHandle(manager);
    return 1;
  }
  SERVICE_STATUS status{};
  DWORD start = GetTickCount();
  BOOL ok = ControlService(service, code, &status);
  DWORD error = ok ? 0 : GetLastError();
  DWORD stoppedAfter = 0;
  if (ok && code == SERVICE_CONTROL_STOP) {
    while (State(service) != SERVICE_STOPPED && GetTickCount() - start < 20000) Sleep(10);
    stoppedAfter = GetTickCount() - start;
  }
  std::printf("ok %d\nerror %lu\nreported_state %lu\nstate %lu\n", ok ? 1 : 0, error, status.dwCurrentState,
              State(service));
  if (code == SERVICE_CONTROL_STOP) std::printf("stopped_after_ms %lu\n", stoppedAfter);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return 0;
}

int Wait(DWORD wanted, DWORD milliseconds) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_QUERY_STATUS) : nullptr;
  DWORD start = GetTickCount();
  DWORD state = 0;
  while (service && (state = State(service)) != wanted && GetTickCount() - start < milliseconds) Sleep(20);
  std::printf("state %lu\n", state);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return state == wanted ? 0 : 1;
}

// Sends the same control many times; prints how many were accepted.
int Repeat(DWORD code, int times) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS) : nullptr;
  int accepted = 0;
  for (int i = 0; service && i < times; ++i) {
    SERVICE_STATUS status{};
    if (ControlService(service, code, &status)) ++accepted;
  }
  std::printf("accepted %d\nstate %lu\n", accepted, service ? State(service) : 0);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return 0;
}

// Starts and stops the service again and again, timing each stop.
int Cycles(int times) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS) : nullptr;
  int completed = 0;
  DWORD slowest = 0;
  for (int i = 0; service && i < times; ++i) {
    if (!StartServiceW(service, 0, nullptr)) break;
    DWORD start = GetTickCount();
    while (State(service) != SERVICE_RUNNING && GetTickCount() - start < 10000) Sleep(10);
    if (State(service) != SERVICE_RUNNING) break;
    SERVICE_STATUS status{};
    start = GetTickCount();
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) break;
    while (State(service) != SERVICE_STOPPED && GetTickCount() - start < 10000) Sleep(5);
    DWORD took = GetTickCount() - start;
    if (took > slowest) slowest = took;
    if (State(service) != SERVICE_STOPPED) break;
    ++completed;
  }
  std::printf("completed %d\nslowest_stop_ms %lu\n", completed, slowest);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return 0;
}

// Starts the service, waits until it runs, lets `delay` pass (the first tick
// pauses 8 s after its auto-optimisation with the settings' defaults) and
// times a stop from the control to the stopped state.
int StartThenStop(DWORD delay) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceW(manager, kServiceName, SERVICE_ALL_ACCESS) : nullptr;
  if (!service || !StartServiceW(service, 0, nullptr)) {
    std::printf("start_error %lu\n", GetLastError());
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
    return 1;
  }
  DWORD start = GetTickCount();
  while (State(service) != SERVICE_RUNNING && GetTickCount() - start < 10000) Sleep(5);
  std::printf("running_after_ms %lu\n", GetTickCount() - start);
  Sleep(delay);
  SERVICE_STATUS status{};
  start = GetTickCount();
  const BOOL ok = ControlService(service, SERVICE_CONTROL_STOP, &status);
  const DWORD error = ok ? 0 : GetLastError();
  // What the control handler reported.
  std::printf("report %lu %lu %lu %lu\n", GetTickCount() - start, status.dwCurrentState, status.dwCheckPoint,
              status.dwWaitHint);
  // Every report on the way, with its check point and wait hint.
  DWORD lastState = status.dwCurrentState, lastCheckPoint = status.dwCheckPoint;
  for (;;) {
    SERVICE_STATUS now{};
    if (!QueryServiceStatus(service, &now)) break;
    if (now.dwCurrentState != lastState || now.dwCheckPoint != lastCheckPoint) {
      std::printf("report %lu %lu %lu %lu\n", GetTickCount() - start, now.dwCurrentState, now.dwCheckPoint,
                  now.dwWaitHint);
      lastState = now.dwCurrentState;
      lastCheckPoint = now.dwCheckPoint;
    }
    if (now.dwCurrentState == SERVICE_STOPPED || GetTickCount() - start > 20000) break;
    Sleep(1);
  }
  std::printf("ok %d\nerror %lu\nstate %lu\nstopped_after_ms %lu\n", ok ? 1 : 0, error, State(service),
              GetTickCount() - start);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return 0;
}

}  // namespace

int ServiceControlCommand(const Args& args) { return Control(static_cast<DWORD>(args.Number(0))); }

int ServiceControlRepeatCommand(const Args& args) {
  return Repeat(static_cast<DWORD>(args.Number(0)), static_cast<int>(args.Number(1)));
}

int ServiceWaitCommand(const Args& args) {
  return Wait(static_cast<DWORD>(args.Number(0)), static_cast<DWORD>(args.Number(1, 10000)));
}

// Registers the service with another program's path, as an older install would.
int ServiceRegisterCommand(const Args& args) {
  const bool ok = InstallService(kServiceName, kServiceDisplayName, args.Text(0));
  std::printf("ok %d\n", ok ? 1 : 0);
  return ok ? 0 : 1;
}

int ServiceStartThenStopCommand(const Args& args) { return StartThenStop(static_cast<DWORD>(args.Number(0))); }

int ServiceCyclesCommand(const Args& args) { return Cycles(static_cast<int>(args.Number(0))); }

}  // namespace driver
