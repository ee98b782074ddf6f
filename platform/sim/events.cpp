// The simulated wake events: waits cost no real time; the virtual clock moves
// by what the wait lasted.
#include "platform/events.h"
#include "platform/sim/machine.h"

namespace platform {
namespace {

Handle g_nextEvent = 0xE000;

sim::Machine& M() { return sim::TheMachine(); }

// Records a wait that lasted `elapsed` (the clock already moved), as a sleep would.
void Waited(std::uint32_t elapsed) {
  M().sleeps.push_back(elapsed);
  if (M().onSleep) M().onSleep(elapsed);
}

}  // namespace

Handle CreateWakeEvent() {
  sim::SimScope scope;
  const Handle event = g_nextEvent++;
  M().events.open[event] = false;
  ++M().events.created;
  return event;
}

void SetWakeEvent(Handle event) {
  sim::SimScope scope;
  auto it = M().events.open.find(event);
  if (it != M().events.open.end()) it->second = true;
}

void CloseWakeEvent(Handle event) {
  sim::SimScope scope;
  M().events.open.erase(event);
}

bool WaitForWake(Handle event, std::uint32_t milliseconds) {
  sim::SimScope scope;
  sim::Events& events = M().events;
  if (events.IsSet(event)) return true;
  const std::uint32_t start = M().nowMs;
  const std::uint32_t end = start + milliseconds;
  while (!events.scheduled.empty() && events.scheduled.begin()->first <= end) {
    auto next = events.scheduled.begin();
    const std::uint32_t at = next->first < M().nowMs ? M().nowMs : next->first;
    std::function<void()> action = std::move(next->second);
    events.scheduled.erase(next);
    M().nowMs = at;
    action();
    if (events.IsSet(event)) {
      Waited(at - start);
      return true;
    }
  }
  if (M().nowMs < end) M().nowMs = end;
  Waited(milliseconds);
  return events.IsSet(event);
}

}  // namespace platform
