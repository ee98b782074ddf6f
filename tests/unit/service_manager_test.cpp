// The service manager as the three programs use it, on the simulated manager:
// install, query, start, stop and both removals with their waits, whether the
// service runs (the manager first, the service-running mutex only without it)
// and the private controls the control panel sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "link/names.h"
#include "link/service_manager.h"
#include "platform/services.h"
#include "sim_service_fixture.h"

namespace {

const std::wstring kOwnPath = L"C:\\Program Files\\Tidewarden\\twsrv.exe";
// Spelled as a narrow string because the simulated machine keys its mutexes that way; the probe
// finds a mutex only if it asks for exactly this name.
const std::string kServiceRunningMutex = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";

class ServiceManagerTest : public SimServiceTest {
 protected:
  void Register(std::uint32_t state, const std::wstring& binaryPath = kOwnPath) { RegisterService(state, binaryPath); }
};

TEST_F(ServiceManagerTest, RunningIsAnActiveStateAndOnlyWithoutTheManagerTheMutexDecides) {
  struct Case {
    const char* what;
    bool installed;
    std::uint32_t state;
    bool managerDenied;
    bool mutexExists;
    bool managerSaysRunning;  // IsRunning: the manager alone
    bool running;             // TidewardenServiceRunning: the mutex without the manager
  };
  // Where the manager answers, the mutex says the opposite: a service in
  // session 0 holds it where a user's session cannot see it.
  const std::vector<Case> cases = {
      {"stopped", true, platform::kServiceStopped, false, true, false, false},
      {"start pending", true, platform::kServiceStartPending, false, false, true, true},
      {"stop pending", true, platform::kServiceStopPending, false, true, false, false},
      {"running", true, platform::kServiceRunning, false, false, true, true},
      {"continue pending", true, platform::kServiceContinuePending, false, true, false, false},
      {"pause pending", true, platform::kServicePausePending, false, false, true, true},
      {"paused", true, platform::kServicePaused, false, false, true, true},
      {"not installed", false, 0, false, true, false, false},
      {"no manager, mutex held", true, platform::kServiceStopped, true, true, false, true},
      {"no manager, no mutex", true, platform::kServiceRunning, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Run again before each of the three calls, so that one call's recorded accesses cannot be
    // mistaken for another's. The reset comes first because it would wipe the registration, the
    // denial and the mutex set after it.
    auto prepare = [&] {
      sim::Reset();
      if (c.installed) Register(c.state);
      SM().managerDenied = c.managerDenied;
      if (c.mutexExists) Machine().mutexes[kServiceRunningMutex] = 1;
    };
    prepare();
    EXPECT_EQ(IsRunning(kServiceName), c.managerSaysRunning);
    prepare();
    // Any registered service counts as installed whatever its state, but a manager that cannot be
    // reached gives false even though the service is there.
    EXPECT_EQ(IsInstalled(kServiceName), c.installed && !c.managerDenied);
    prepare();
    EXPECT_EQ(TidewardenServiceRunning(), c.running);
    EXPECT_EQ(SM().managerAccesses, std::vector<std::uint32_t>({0x80000001u})) << "GENERIC_READ | connect, once";
    if (!c.managerDenied) {
      // 0x85 is 0x01 + 0x04 + 0x80, the three rights named below. The attempt is recorded for the
      // "not installed" case too, so the expectation holds for each case in which the manager
      // answers.
      EXPECT_EQ(SM().serviceAccesses, std::vector<std::uint32_t>({0x85u}))
          << "query config, query status, interrogate";
    }
    // The bracket operator adds a zero entry for a missing name, so 0 stands for "no mutex" here.
    // A handle left open by the probe would show as a count above the one set in prepare.
    EXPECT_EQ(Machine().mutexes[kServiceRunningMutex], c.mutexExists ? 1 : 0) << "the probe closes its handle";
    EXPECT_EQ(SM().handlesOpen, 0u);
  }
}

TEST_F(ServiceManagerTest, InstallRegistersAnAutoStartOwnProcessService) {
  ASSERT_TRUE(InstallService(kServiceName, kServiceDisplayName, L"\"C:\\Program Files\\Tidewarden\\twsrv.exe\""));
  sim::SimService* service = Service();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->displayName, L"Tidewarden Performance Optimizer and Tuner Service");
  EXPECT_EQ(service->binaryPath, L"\"C:\\Program Files\\Tidewarden\\twsrv.exe\"");
  // 0xF01FF is SERVICE_ALL_ACCESS. Below it, 0x10 is a service with a process of its own, 2 an
  // automatic start, and 0 lets the system start go on without a message if the service fails.
  EXPECT_EQ(service->desiredAccess, 0xF01FFu);
  EXPECT_EQ(service->serviceType, 0x10u);
  EXPECT_EQ(service->startType, 2u);
  EXPECT_EQ(service->errorControl, 0u);
  // GENERIC_WRITE | SC_MANAGER_CREATE_SERVICE, where the queries connect with GENERIC_READ.
  EXPECT_EQ(SM().managerAccesses.back(), 0x40000002u);
  EXPECT_FALSE(InstallService(kServiceName, kServiceDisplayName, L"x")) << "already there";
}

TEST_F(ServiceManagerTest, QueryConfigCutsLongTexts) {
  Register(platform::kServiceStopped, std::wstring(300, L'p'));
  wchar_t display[kServiceTextChars] = L"";
  wchar_t path[kServiceTextChars] = L"";
  ASSERT_TRUE(QueryConfig(kServiceName, display, path));
  EXPECT_EQ(std::wstring(display), kServiceDisplayName);
  // Of 300 characters the first 255 come back, followed by the terminator that this std::wstring
  // constructor relies on. A long path is thus a shortened success, not a failure of QueryConfig.
  EXPECT_EQ(std::wstring(path), std::wstring(255, L'p'));
}

TEST_F(ServiceManagerTest, StartWaitsWhileTheServiceMakesProgress) {
  struct Case {
    std::uint32_t pendingQueries;
    bool grows;
    bool running;
    std::size_t sleeps;
  };
  const Case cases[] = {
      {0, true, true, 0},    // running at the first query
      {3, true, true, 3},    // three progress reports, then running
      {9, true, false, 5},   // gives up after five waits
      {9, false, false, 1},  // no progress: stops waiting at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pendingQueries);
    sim::Reset();
    Register(platform::kServiceStopped);
    SM().startPendingQueries = c.pendingQueries;
    SM().checkPointGrows = c.grows;
    EXPECT_EQ(StartAndWait(kServiceName), c.running);
    EXPECT_EQ(Machine().sleeps.size(), c.sleeps);
    // The wait is the hint the service itself reports, not a fixed time. With 9 pending queries
    // and a growing check point that makes five such waits and then false; with a check point that
    // stands still, one.
    for (std::uint32_t ms : Machine().sleeps) EXPECT_EQ(ms, SM().startWaitHint);
  }
}

TEST_F(ServiceManagerTest, StopSendsStopThenInterrogate) {
  Register(platform::kServiceRunning);
  EXPECT_TRUE(StopAndCheck(kServiceName));
  ASSERT_EQ(SM().controls.size(), 2u);
  EXPECT_EQ(SM().controls[0].second, 1u);
  EXPECT_EQ(SM().controls[1].second, 4u);
  // A stop attempt shows as two zero-length sleeps, one pair for the stop and the interrogate; the
  // 2048 ms follow because this stop was accepted.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 2048}));
  EXPECT_FALSE(SendStop(kServiceName)) << "a stopped service refuses the stop";
}

TEST_F(ServiceManagerTest, RemovalWaitsForAStubbornServiceAndDeletesItAnyway) {
  Register(platform::kServiceRunning);
  SM().ignoresStop = true;
  // True means that the deletion was accepted, not that the service is gone: this one ignores its
  // stop and is still registered afterwards. A caller that needs the name free must check for
  // itself.
  EXPECT_TRUE(RemoveService(kServiceName));
  // Marked for deletion: the manager removes it once it stops.
  ASSERT_NE(Service(), nullptr);
  EXPECT_TRUE(Service()->deletePending);
  // The later stops are refused, so no 2048 ms wait follows them.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 5121, 0, 0, 2048, 0, 0}));

  sim::Reset();
  Register(platform::kServiceRunning);
  EXPECT_TRUE(RemoveService(kServiceName));
  EXPECT_EQ(Service(), nullptr);
  // Nothing is left to delete, so a repeated removal is reported as a failure.
  EXPECT_FALSE(RemoveService(kServiceName));
}

TEST_F(ServiceManagerTest, SetupRemovalWaitsLongerForAStubbornService) {
  Register(platform::kServiceRunning);
  SM().ignoresStop = true;
  EXPECT_TRUE(RemoveServiceAndWait(kServiceName));
  // Four refused stops (each a stop and an interrogate), 5121 ms after the
  // second, 2048 ms after the third.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 0, 0, 5121, 0, 0, 2048, 0, 0}));
  EXPECT_TRUE(Service()->deletePending);
  // A pending deletion cannot be asked for twice, so the second call fails although the service
  // can still be found.
  EXPECT_FALSE(RemoveServiceAndWait(kServiceName)) << "already marked for deletion";

  sim::Reset();
  EXPECT_FALSE(RemoveServiceAndWait(kServiceName)) << "no service";
  // GENERIC_WRITE | SC_MANAGER_CONNECT, recorded even though there is no service to open
  // afterwards.
  EXPECT_EQ(Machine().serviceManager.managerAccesses.back(), 0x40000001u);

  sim::Reset();
  Register(platform::kServiceStopped);
  EXPECT_TRUE(RemoveServiceAndWait(kServiceName));
  EXPECT_EQ(Service(), nullptr);
  // GENERIC_WRITE | DELETE. The list is searched rather than compared whole, because the stop
  // attempts may open the service with other rights before this.
  EXPECT_NE(std::find(SM().serviceAccesses.begin(), SM().serviceAccesses.end(), 0x40010000u),
            SM().serviceAccesses.end())
      << "the service opened for deletion";
}

TEST_F(ServiceManagerTest, ReloadNoticeReachesOnlyARunningService) {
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
    if (c.installed) Register(c.state);
    SM().managerDenied = c.managerDenied;
    EXPECT_EQ(NotifyService(kControlReload), c.accepted);
    // A stopped service still has the control sent to it and refuses it, hence one control but
    // false. Without a service or a manager nothing is sent. The assertion also guards the index
    // below.
    ASSERT_EQ(SM().controls.size(), c.controlsSent);
    if (c.controlsSent) {
      EXPECT_EQ(SM().controls[0], std::make_pair(std::wstring(L"Tidewarden Service"), 144u));
      EXPECT_EQ(SM().serviceAccesses.back(), 0x20000080u) << "GENERIC_EXECUTE | SERVICE_INTERROGATE";
    }
    EXPECT_EQ(SM().managerAccesses.front(), 0x80000001u);
    EXPECT_EQ(SM().handlesOpen, 0u);
    // The service's state is not touched by the notice.
    if (c.installed) {
      // The simulated manager keys its services by the name in lower case, whereas the recorded
      // controls keep the spelling the caller used.
      EXPECT_EQ(SM().services.at(L"tidewarden service").status.currentState, c.state);
    }
  }
}

}  // namespace
