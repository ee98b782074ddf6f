// The service manager as the three programs use it: the service's console
// commands, the tray monitor and the control panel install, start, stop, query
// and remove the Tidewarden service here, and nowhere else. Each operation
// opens the manager and the service with the access it needs and closes both
// before it returns.
#pragma once
#include <cstdint>

// Room for the display name and the binary path QueryConfig copies.
constexpr std::uint32_t kServiceTextChars = 256;

bool IsInstalled(const wchar_t* name);
// Asks the service manager alone: start pending, running, pause pending and
// paused count as running; every other state, a service that is not installed,
// a manager that cannot be opened and a failed query count as stopped.
bool IsRunning(const wchar_t* name);
// The registered display name and binary path, each cut to kServiceTextChars.
bool QueryConfig(const wchar_t* name, wchar_t* displayName, wchar_t* binaryPath);
// Sends the stop control (then an interrogate); true when the stop was accepted.
bool SendStop(const wchar_t* name);
// SendStop, a 2048 ms wait, then whether the service no longer runs.
bool StopAndCheck(const wchar_t* name);
// Starts the service and waits while it reports progress; true once running.
bool StartAndWait(const wchar_t* name);
// Registers the service for automatic start under the local system account,
// running binaryPath (which the caller quotes).
bool InstallService(const wchar_t* name, const wchar_t* displayName, const wchar_t* binaryPath);

// Both removals stop the service as far as it goes within their waits, then
// delete it (the manager removes a still-running service once it stops). False
// when the service cannot be opened for deletion or the deletion fails.
// The console's removal: a stop, then up to two more after waits of 5121 ms and
// 2048 ms.
bool RemoveService(const wchar_t* name);
// The setup dialog's, which waits longer: up to four stops, with waits of 5121
// and 2048 ms after the second and third.
bool RemoveServiceAndWait(const wchar_t* name);

// Whether the Tidewarden service runs, as the tray menu's check mark and the
// status page show it. The service manager decides as IsRunning does; only when
// the manager cannot be opened at all does the service-running mutex decide. (A
// service in session 0 creates that mutex where a program in a user's session
// cannot see it, so the mutex alone would always read "stopped" there.)
bool TidewardenServiceRunning();

// Sends the Tidewarden service a private control code of link/names.h with the
// access the control needs. True only when the service accepted it; a missing,
// stopped or unanswering service gives false.
bool NotifyService(std::uint32_t control);
