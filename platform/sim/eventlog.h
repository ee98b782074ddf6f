// The simulated machine's Application event log and Group Policy's signal.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct EventReport {
  std::wstring source;
  std::uint16_t type = 0;
  std::uint32_t messageId = 0;
  std::vector<std::wstring> strings;
};

struct EventLog {
  std::vector<EventReport> reports;  // in the order they were made
  bool refuses = false;              // every report fails
};

// Group Policy's signal that it has applied the machine's policy.
struct PolicyRefresh {
  bool available = true;       // the system offers the signal
  bool watching = false;
  std::uint32_t applied = 0;   // signals still to come: each wait takes one
  bool ended = false;
};

}  // namespace sim
