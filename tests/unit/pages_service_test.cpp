// The pages' link to the service on the simulated service manager: the running
// state behind the status page's line and button, and the reload notice of the
// mode page.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "panel/pages/service_link.h"
#include "service/service_control.h"
#include "sim_fixture.h"

namespace {

const std::string kServiceRunningMutex = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";

class PagesServiceTest : public SimMachineTest {
 protected:
  // The record is filed under the service's name in lower case, and the reload test looks it up by
  // that same key, so the two spellings must change together.
  void Install(std::uint32_t state) {
    sim::SimService service;
    service.name = kServiceName;
    service.status.currentState = state;
    Machine().serviceManager.services[L"tidewarden service"] = service;
  }
  // The handle count is read before the base class's TearDown runs, so it describes what the test
  // itself left behind.
  void TearDown() override {
    EXPECT_EQ(Machine().serviceManager.handlesOpen, 0u) << "a service-manager handle was left open";
    SimMachineTest::TearDown();
  }
};

// The mutex decides only when the manager cannot be opened. In the other rows its flag is set
// against the expected answer, so a probe that consulted it would fail: stopped with the mutex
// held is still not running, and so is a service that is not installed. Of the pending states,
// start and pause count as running, stop and continue do not.
TEST_F(PagesServiceTest, RunningByTheServiceManagerOrElseByTheMutex) {
  struct Case {
    const char* what;
    bool installed;
    std::uint32_t state;
    bool managerDenied;
    bool mutexExists;
    bool running;
  };
  const std::vector<Case> cases = {
      {"stopped", true, platform::kServiceStopped, false, true, false},
      {"start pending", true, platform::kServiceStartPending, false, false, true},
      {"stop pending", true, platform::kServiceStopPending, false, true, false},
      {"running", true, platform::kServiceRunning, false, false, true},
      {"continue pending", true, platform::kServiceContinuePending, false, true, false},
      {"pause pending", true, platform::kServicePausePending, false, false, true},
      {"paused", true, platform::kServicePaused, false, false, true},
      {"not installed", false, 0, false, true, false},
      {"no manager, mutex held", true, platform::kServiceStopped, true, true, true},
      {"no manager, no mutex", true, platform::kServiceRunning, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    if (c.installed) Install(c.state);
    Machine().serviceManager.managerDenied = c.managerDenied;
    if (c.mutexExists) Machine().mutexes[kServiceRunningMutex] = 1;
    EXPECT_EQ(PanelServiceRunning(), c.running);
    EXPECT_EQ(Machine().serviceManager.managerAccesses.front(), 0x80000001u);
    // A row without the mutex expects 0 here, so a probe that created one and left it behind would
    // also fail.
    EXPECT_EQ(Machine().mutexes[kServiceRunningMutex], c.mutexExists ? 1 : 0) << "the probe closes its handle";
    EXPECT_EQ(Machine().serviceManager.handlesOpen, 0u);
  }
}

// The control log counts attempts, not successes: a stopped service is sent the control and
// refuses it, giving one entry and a false result. Without a service or a manager nothing is sent.
TEST_F(PagesServiceTest, ReloadNoticeReachesOnlyARunningService) {
  struct Case {
    const char* what;
    bool installed;
    std::uint32_t state;
    bool managerDenied;
    bool accepted;
    std::size_t controlsSent;
  };
  const std::vector<Case> cases = {
      {"running", true, platform::kServiceRunning, false, true, 1},
      {"stopped", true, platform::kServiceStopped, false, false, 1},
      {"not installed", false, 0, false, false, 0},
      {"no manager", true, platform::kServiceRunning, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    if (c.installed) Install(c.state);
    Machine().serviceManager.managerDenied = c.managerDenied;
    EXPECT_EQ(NotifyService(144), c.accepted);
    const auto& sm = Machine().serviceManager;
    // This has to be an ASSERT, because the block below indexes the first control and would read
    // past an empty list.
    ASSERT_EQ(sm.controls.size(), c.controlsSent);
    if (c.controlsSent) {
      EXPECT_EQ(sm.controls[0], std::make_pair(std::wstring(kServiceName), 144u));
      EXPECT_EQ(sm.serviceAccesses.back(), 0x20000080u) << "GENERIC_EXECUTE | SERVICE_INTERROGATE";
    }
    EXPECT_EQ(sm.managerAccesses.front(), 0x80000001u);
    EXPECT_EQ(sm.handlesOpen, 0u);
    // The service's state is not touched by the notice.
    if (c.installed) {
      EXPECT_EQ(sm.services.at(L"tidewarden service").status.currentState, c.state);
    }
  }
}

}  // namespace
