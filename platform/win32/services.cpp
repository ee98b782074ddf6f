/*
 * Wraps both sides of the Windows service interface. A controlling program opens the manager,
 * opens or creates a service through it, works on that handle and closes both. A service process
 * calls RunServiceDispatcher, whose entry function registers a control handler and reports status
 * with the handle it gets back. The two callbacks are kept in globals, so a process can host one
 * service at a time.
 */
#include "platform/services.h"

#include <windows.h>

#include <cstring>

namespace platform {
namespace {

SC_HANDLE ToSc(ScHandle handle) { return reinterpret_cast<SC_HANDLE>(handle); }
ScHandle FromSc(SC_HANDLE handle) { return reinterpret_cast<ScHandle>(handle); }

void CopyStatus(const SERVICE_STATUS& from, ServiceStatus* to) {
  to->serviceType = from.dwServiceType;
  to->currentState = from.dwCurrentState;
  to->controlsAccepted = from.dwControlsAccepted;
  to->win32ExitCode = from.dwWin32ExitCode;
  to->serviceSpecificExitCode = from.dwServiceSpecificExitCode;
  to->checkPoint = from.dwCheckPoint;
  to->waitHint = from.dwWaitHint;
}

// Copies at most chars - 1 characters and then terminates: with chars 4, "abcdef" becomes "abc". A
// null source gives an empty string. chars has to be at least 1, because the terminator is written
// in every case.
void CopyCut(wchar_t* to, const wchar_t* from, std::uint32_t chars) {
  std::uint32_t i = 0;
  for (; from && from[i] && i + 1 < chars; ++i) to[i] = from[i];
  to[i] = 0;
}

// The system's callbacks have fixed signatures with no room for these pointers, so the thunks
// below find their targets here.
ServiceEntryFn g_entry = nullptr;
ControlHandlerFn g_handler = nullptr;

void WINAPI ServiceMainThunk(DWORD, LPWSTR*) { g_entry(); }
void WINAPI HandlerThunk(DWORD control) { g_handler(control); }

}  // namespace

ScHandle OpenServiceManager(std::uint32_t access) { return FromSc(OpenSCManagerW(nullptr, nullptr, access)); }

ScHandle OpenServiceByName(ScHandle manager, const wchar_t* name, std::uint32_t access) {
  return FromSc(OpenServiceW(ToSc(manager), name, access));
}

ScHandle CreateServiceEntry(ScHandle manager, const ServiceDefinition& d) {
  // The nulls mean no load-order group, no tag, no dependencies and the LocalSystem account
  // without a password.
  return FromSc(CreateServiceW(ToSc(manager), d.name, d.displayName, d.desiredAccess, d.serviceType, d.startType,
                               d.errorControl, d.binaryPath, nullptr, nullptr, nullptr, nullptr, nullptr));
}

bool DeleteServiceEntry(ScHandle service) { return DeleteService(ToSc(service)) != FALSE; }

bool StartServiceEntry(ScHandle service) { return StartServiceW(ToSc(service), 0, nullptr) != FALSE; }

bool ControlServiceEntry(ScHandle service, std::uint32_t control, ServiceStatus* status) {
  SERVICE_STATUS raw{};
  BOOL ok = ControlService(ToSc(service), control, &raw);
  // Copied on failure too: the caller then sees what the system filled in, or zeros.
  if (status) CopyStatus(raw, status);
  return ok != FALSE;
}

bool QueryServiceState(ScHandle service, ServiceStatus* status) {
  SERVICE_STATUS raw{};
  if (!QueryServiceStatus(ToSc(service), &raw)) return false;
  CopyStatus(raw, status);
  return true;
}

bool QueryServiceNames(ScHandle service, wchar_t* displayName, wchar_t* binaryPath, std::uint32_t chars) {
  DWORD needed = 0;
  // Meant to fail: without a buffer the call only reports the bytes needed.
  QueryServiceConfigW(ToSc(service), nullptr, 0, &needed);
  if (needed == 0) return false;
  void* buffer = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed + 1);
  if (!buffer) return false;
  auto* config = static_cast<QUERY_SERVICE_CONFIGW*>(buffer);
  bool ok = QueryServiceConfigW(ToSc(service), config, needed + 1, &needed) != FALSE;
  if (ok) {
    // The strings lie inside the same heap block as the structure, so they are copied out before
    // it is freed.
    CopyCut(displayName, config->lpDisplayName, chars);
    CopyCut(binaryPath, config->lpBinaryPathName, chars);
  }
  HeapFree(GetProcessHeap(), 0, buffer);
  return ok;
}

void CloseServiceHandle(ScHandle handle) {
  if (handle) ::CloseServiceHandle(ToSc(handle));
}

bool RunServiceDispatcher(const wchar_t* name, ServiceEntryFn entry, std::uint32_t* error) {
  // Set before the dispatcher starts, since it calls ServiceMainThunk on another thread.
  g_entry = entry;
  wchar_t serviceName[256];
  CopyCut(serviceName, name, 256);
  SERVICE_TABLE_ENTRYW table[] = {{serviceName, ServiceMainThunk}, {nullptr, nullptr}};
  // Blocks until the service has stopped; false comes back at once when the process was not
  // started as a service.
  if (StartServiceCtrlDispatcherW(table)) return true;
  *error = GetLastError();
  return false;
}

ScHandle RegisterControlHandler(const wchar_t* name, ControlHandlerFn handler) {
  // Stored first, because a control can arrive as soon as the handler is registered.
  g_handler = handler;
  return reinterpret_cast<ScHandle>(RegisterServiceCtrlHandlerW(name, HandlerThunk));
}

bool ReportServiceStatus(ScHandle statusHandle, const ServiceStatus& s) {
  SERVICE_STATUS raw{s.serviceType, s.currentState, s.controlsAccepted, s.win32ExitCode,
                     s.serviceSpecificExitCode, s.checkPoint, s.waitHint};
  return SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(statusHandle), &raw) != FALSE;
}

}  // namespace platform
