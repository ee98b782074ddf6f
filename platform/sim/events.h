// The simulated machine's wake events, and moments of its virtual clock at which
// something happens while a thread waits on one (a stop control arriving half a
// second into a pause, say).
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "platform/handles.h"

namespace sim {

struct Events {
  std::map<platform::Handle, bool> open;  // events not yet closed, and whether each is set
  std::uint32_t created = 0;
  // Actions by the virtual time at which they happen. A wait on an event runs
  // those whose time comes before the wait would end, in order, moving the clock
  // to each; the wait ends there when an action set its event. Plain sleeps do
  // not run them.
  std::multimap<std::uint32_t, std::function<void()>> scheduled;

  void At(std::uint32_t nowMs, std::function<void()> action) { scheduled.emplace(nowMs, std::move(action)); }
  bool IsSet(platform::Handle event) const {
    auto it = open.find(event);
    return it != open.end() && it->second;
  }
};

}  // namespace sim
