// Whether the Tidewarden service runs, as the tray menu's check mark shows it.
#pragma once

// Asks the service manager first: running for the states start pending,
// running, pause pending and paused; not running for every other state, for a
// service that is not installed and for a failed query. Only when the manager
// cannot be opened at all does the service-running mutex decide. (A service in
// session 0 creates that mutex where a monitor in a user's session cannot see
// it, so the mutex alone would always read "stopped" there.)
bool TidewardenServiceRunning();
