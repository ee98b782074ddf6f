// The simulated event log records each report; Group Policy's signal comes as
// often as a test says, and then the watch ends (nothing else would signal).
#include "platform/eventlog.h"
#include "platform/group_policy.h"
#include "platform/sim/machine.h"

namespace platform {

bool WriteEventLog(const wchar_t* source, std::uint16_t type, std::uint32_t messageId, const wchar_t* const* strings,
                   std::uint16_t count) {
  sim::SimScope scope;
  sim::EventLog& log = sim::TheMachine().eventLog;
  if (log.refuses) return false;
  sim::EventReport report{source, type, messageId, {}};
  for (std::uint16_t i = 0; i < count; ++i) report.strings.emplace_back(strings[i]);
  log.reports.push_back(std::move(report));
  return true;
}

bool WatchMachinePolicy() {
  sim::SimScope scope;
  sim::PolicyRefresh& refresh = sim::TheMachine().policyRefresh;
  if (!refresh.available) return false;
  refresh.watching = true;
  return true;
}

bool WaitForMachinePolicy() {
  sim::SimScope scope;
  sim::PolicyRefresh& refresh = sim::TheMachine().policyRefresh;
  if (!refresh.watching || refresh.ended || refresh.applied == 0) return false;
  --refresh.applied;
  return true;
}

void EndMachinePolicyWatch() {
  sim::SimScope scope;
  sim::TheMachine().policyRefresh.ended = true;
}

}  // namespace platform
