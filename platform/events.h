// An event that one thread sets to cut another thread's waits short: the
// service's control handler sets it on a stop or shutdown, and the service
// thread's waits (a pass, the start-up wait, the pause after an
// auto-optimisation) end at once instead of running their course.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

// A manual-reset event without a name, not set; 0 when none could be made.
Handle CreateWakeEvent();
// Sets the event: every wait on it ends, now and later. 0 is ignored.
void SetWakeEvent(Handle event);
// Closes the event; 0 is ignored.
void CloseWakeEvent(Handle event);

// Waits up to milliseconds for the event. True when it is set (at once when it
// already was); false when the time ran out. With event 0 this is a plain sleep
// that returns false.
bool WaitForWake(Handle event, std::uint32_t milliseconds);

// Owns one event for its whole life.
class WakeEvent {
 public:
  WakeEvent() : m_event(CreateWakeEvent()) {}
  ~WakeEvent() { CloseWakeEvent(m_event); }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  void Set() { SetWakeEvent(m_event); }
  bool Wait(std::uint32_t milliseconds) const { return WaitForWake(m_event, milliseconds); }

 private:
  Handle m_event;
};

}  // namespace platform
