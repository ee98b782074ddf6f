// What the control panel's pages ask of the Tidewarden service through the
// service manager: whether it runs, and the private controls they send it.
#pragma once
#include <cstdint>

// Asks the service manager: the states start pending, running, pause pending
// and paused count as running; every other state, a service that is not
// installed and a failed query count as stopped. Only when the manager cannot
// be opened at all does the service-running mutex decide (a service in session
// 0 creates that mutex where a user's session cannot see it).
bool PanelServiceRunning();

// Sends a private control code (the mode page sends 144, the reload request)
// with the access the control needs. True only when the service accepted it;
// a missing, stopped or unanswering service gives false.
bool NotifyService(std::uint32_t control);
