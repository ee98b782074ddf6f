// The service-manager operations of the Tidewarden service, shared by the
// service's console commands and the control panel. Each opens the service
// manager and the service by name and closes both before it returns.
#pragma once
#include <cstdint>

extern const wchar_t kServiceName[];         // "Tidewarden Service"
extern const wchar_t kServiceDisplayName[];  // "Tidewarden Performance Optimizer and Tuner Service"

// Room for the display name and the binary path QueryConfig copies.
constexpr std::uint32_t kServiceTextChars = 256;

bool IsInstalled(const wchar_t* name);
// Start pending, running, pause pending and paused count as running.
bool IsRunning(const wchar_t* name);
// The registered display name and binary path, each cut to kServiceTextChars.
bool QueryConfig(const wchar_t* name, wchar_t* displayName, wchar_t* binaryPath);
// Sends the stop control (then an interrogate); true when the stop was accepted.
bool SendStop(const wchar_t* name);
// SendStop, a 2048 ms wait, then whether the service no longer runs.
bool StopAndCheck(const wchar_t* name);
// Starts the service and waits while it reports progress; true once running.
bool StartAndWait(const wchar_t* name);
// Stops the service as far as it goes within the waits, then deletes it (the
// manager removes a still-running service once it stops).
bool RemoveService(const wchar_t* name);
// Registers the service for automatic start under the local system account,
// running binaryPath (which the caller quotes).
bool InstallService(const wchar_t* name, const wchar_t* displayName, const wchar_t* binaryPath);
