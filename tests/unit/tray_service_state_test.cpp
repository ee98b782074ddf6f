// The service state behind the tray menu's "Enable Tidewarden" check mark.
#include <gtest/gtest.h>

#include <string>

#include "service/service_control.h"
#include "sim_fixture.h"
#include "tray/service_state.h"

namespace {

// Checks how TidewardenServiceRunning() decides: the service manager's answer counts when the
// manager can be opened, and the named mutex is only the fallback. Tests set up both sources on
// the simulated machine, often contradicting each other, to show which one was used. The fixture
// also checks after each test that no service-manager handle is left open.
const std::string kServiceRunningMutex = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";

class TrayServiceStateTest : public SimMachineTest {
 protected:
  // The simulated manager files a service under its name in lower case, while service.name keeps
  // the spelling of kServiceName.
  void Install(std::uint32_t state) {
    sim::SimService service;
    service.name = kServiceName;
    service.status.currentState = state;
    Machine().serviceManager.services[L"tidewarden service"] = service;
  }
  void TearDown() override {
    EXPECT_EQ(Machine().serviceManager.handlesOpen, 0u) << "a service-manager handle was left open";
    SimMachineTest::TearDown();
  }
};

// Start pending, running, pause pending and paused count as running; the other three states do
// not. The mutex is set to the opposite each time, so a probe that consulted it would fail.
TEST_F(TrayServiceStateTest, TheServiceManagerDecidesByState) {
  struct Case {
    std::uint32_t state;
    bool running;
  };
  const Case cases[] = {{platform::kServiceStopped, false},      {platform::kServiceStartPending, true},
                        {platform::kServiceStopPending, false},  {platform::kServiceRunning, true},
                        {platform::kServiceContinuePending, false}, {platform::kServicePausePending, true},
                        {platform::kServicePaused, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    sim::Reset();
    Install(c.state);
    // The mutex of a service in another session says nothing here.
    Machine().mutexes[kServiceRunningMutex] = c.running ? 0 : 1;
    EXPECT_EQ(TidewardenServiceRunning(), c.running);
    // The access masks are compared exactly, because asking for more rights than needed could be
    // refused to an ordinary user.
    EXPECT_EQ(Machine().serviceManager.managerAccesses.back(), 0x80000001u);
    EXPECT_EQ(Machine().serviceManager.serviceAccesses.back(), 0x85u);
  }
}

// A manager that opens but does not know the service has given its answer; the mutex is not asked.
TEST_F(TrayServiceStateTest, NotInstalledIsNotRunningWhateverTheMutexSays) {
  Machine().mutexes[kServiceRunningMutex] = 1;
  EXPECT_FALSE(TidewardenServiceRunning());
}

// The stopped service is installed but cannot be seen, so the same setup gives false without the
// mutex and true with it.
TEST_F(TrayServiceStateTest, WithoutTheManagerTheMutexDecides) {
  Machine().serviceManager.managerDenied = true;
  Install(platform::kServiceStopped);
  EXPECT_FALSE(TidewardenServiceRunning());
  Machine().mutexes[kServiceRunningMutex] = 1;
  EXPECT_TRUE(TidewardenServiceRunning());
  EXPECT_EQ(Machine().mutexes[kServiceRunningMutex], 1) << "the probe closes its handle";
}

}  // namespace
