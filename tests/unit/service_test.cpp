#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/services.h"
#include "service/cache_manage.h"
#include "service/console_commands.h"
#include "service/service_control.h"
#include "service/service_host.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

const std::wstring kOwnPath = L"C:\\Program Files\\Tidewarden\\twsrv.exe";
const std::string kRunningMutex = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";

class ServiceTest : public SimMachineTest {
 protected:
  void TearDown() override {
    EXPECT_EQ(SM().handlesOpen, 0u) << "a service-manager handle was left open";
    SimMachineTest::TearDown();
  }
  sim::ServiceManager& SM() { return Machine().serviceManager; }
  sim::SimService* Service() { return SM().Find(kServiceName); }

  // A registered service in the given state.
  void Register(const std::wstring& binaryPath, std::uint32_t state = platform::kServiceStopped) {
    sim::SimService service;
    service.name = kServiceName;
    service.displayName = kServiceDisplayName;
    service.binaryPath = binaryPath;
    service.status.currentState = state;
    SM().services[L"tidewarden service"] = service;
  }

  std::wstring Run(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"twsrv");
    std::vector<const wchar_t*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    Machine().console.clear();
    RunConsoleCommands(static_cast<int>(argv.size()), argv.data());
    return Machine().console;
  }
};

TEST_F(ServiceTest, RunningMeansAnyActiveState) {
  struct Case {
    std::uint32_t state;
    bool running;
  };
  for (const Case& c : {Case{1, false}, Case{2, true}, Case{3, false}, Case{4, true}, Case{5, false}, Case{6, true},
                        Case{7, true}}) {
    SCOPED_TRACE(c.state);
    Register(kOwnPath, c.state);
    EXPECT_EQ(IsRunning(kServiceName), c.running);
  }
  SM().services.clear();
  EXPECT_FALSE(IsRunning(kServiceName));
  EXPECT_FALSE(IsInstalled(kServiceName));
  SM().managerDenied = true;
  Register(kOwnPath, 4);
  EXPECT_FALSE(IsInstalled(kServiceName));
  EXPECT_FALSE(IsRunning(kServiceName));
}

TEST_F(ServiceTest, InstallRegistersAnAutoStartOwnProcessService) {
  ASSERT_TRUE(InstallService(kServiceName, kServiceDisplayName, L"\"C:\\Program Files\\Tidewarden\\twsrv.exe\""));
  sim::SimService* service = Service();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->displayName, L"Tidewarden Performance Optimizer and Tuner Service");
  EXPECT_EQ(service->binaryPath, L"\"C:\\Program Files\\Tidewarden\\twsrv.exe\"");
  EXPECT_EQ(service->desiredAccess, 0xF01FFu);
  EXPECT_EQ(service->serviceType, 0x10u);
  EXPECT_EQ(service->startType, 2u);
  EXPECT_EQ(service->errorControl, 0u);
  EXPECT_EQ(SM().managerAccesses.back(), 0x40000002u);
  EXPECT_FALSE(InstallService(kServiceName, kServiceDisplayName, L"x")) << "already there";
}

TEST_F(ServiceTest, QueryConfigCutsLongTexts) {
  Register(std::wstring(300, L'p'));
  wchar_t display[kServiceTextChars] = L"";
  wchar_t path[kServiceTextChars] = L"";
  ASSERT_TRUE(QueryConfig(kServiceName, display, path));
  EXPECT_EQ(std::wstring(display), kServiceDisplayName);
  EXPECT_EQ(std::wstring(path), std::wstring(255, L'p'));
}

TEST_F(ServiceTest, StartWaitsWhileTheServiceMakesProgress) {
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
    Register(kOwnPath);
    SM().startPendingQueries = c.pendingQueries;
    SM().checkPointGrows = c.grows;
    EXPECT_EQ(StartAndWait(kServiceName), c.running);
    EXPECT_EQ(Machine().sleeps.size(), c.sleeps);
    for (std::uint32_t ms : Machine().sleeps) EXPECT_EQ(ms, SM().startWaitHint);
  }
}

TEST_F(ServiceTest, StopSendsStopThenInterrogate) {
  Register(kOwnPath, platform::kServiceRunning);
  EXPECT_TRUE(StopAndCheck(kServiceName));
  ASSERT_EQ(SM().controls.size(), 2u);
  EXPECT_EQ(SM().controls[0].second, 1u);
  EXPECT_EQ(SM().controls[1].second, 4u);
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 2048}));
  EXPECT_FALSE(SendStop(kServiceName)) << "a stopped service refuses the stop";
}

TEST_F(ServiceTest, RemovalWaitsForAStubbornServiceAndDeletesItAnyway) {
  Register(kOwnPath, platform::kServiceRunning);
  SM().ignoresStop = true;
  EXPECT_TRUE(RemoveService(kServiceName));
  // Marked for deletion: the manager removes it once it stops.
  ASSERT_NE(Service(), nullptr);
  EXPECT_TRUE(Service()->deletePending);
  // The later stops are refused, so no 2048 ms wait follows them.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 5121, 0, 0, 2048, 0, 0}));

  sim::Reset();
  Register(kOwnPath, platform::kServiceRunning);
  EXPECT_TRUE(RemoveService(kServiceName));
  EXPECT_EQ(Service(), nullptr);
  EXPECT_FALSE(RemoveService(kServiceName));
}

TEST_F(ServiceTest, InstallCommandRegistersThisProgramQuoted) {
  std::wstring out = Run({L"/INSTALL"});
  EXPECT_EQ(out, L"Service installed now verifying the installation...\r\nService sucessfully installed...\n");
  ASSERT_NE(Service(), nullptr);
  EXPECT_EQ(Service()->binaryPath, L"\"" + kOwnPath + L"\"");

  out = Run({L"-install"});
  EXPECT_EQ(out,
            L"Deleted the old installed Service.\nNow installing the new Service again...\nPlease wait...\n"
            L"Service installed now verifying the installation...\r\nService sucessfully installed...\n");
}

TEST_F(ServiceTest, CommandsNeedADashOrSlash) {
  EXPECT_EQ(Run({L"install", L"info2", L""}), L"");
  EXPECT_EQ(Service(), nullptr);
  EXPECT_EQ(Run({L"-bogus"}),
            L"\nUnknown arguments. Supported are..\n-install : to install the service.\n\n"
            L"-remove : to remove the service.\nIf service is running it will be stopped.\n\n"
            L"-stop : to stop the service\n\n"
            L"-start : starts the service.\nIf service is not installed it will be installed.\n\n"
            L"-info : Current service status information.\n\n");
}

TEST_F(ServiceTest, InfoDescribesTheService) {
  const std::wstring usage =
      L"\n-install : to install the service.\n\n"
      L"-remove : to remove the service.\nIf service is running it will be stopped.\n\n"
      L"-stop : to stop the service\n\n"
      L"-start : starts the service.\nIf service is not installed it will be installed.\n\n"
      L"-info : Current service status information.\n\n";
  EXPECT_EQ(Run({L"-info"}),
            L"\nTidewarden With Server Tune Technology.\nTidewarden Service is not Installed.\n" + usage);
  Register(L"\"C:\\tw\\twsrv.exe\"", platform::kServiceRunning);
  EXPECT_EQ(Run({L"/Info"}), L"\nTidewarden With Server Tune Technology.\nTidewarden Service is installed.\n"
                             L"Service display name is Tidewarden Performance Optimizer and Tuner Service\n"
                             L"Service Executable Path is \"C:\\tw\\twsrv.exe\"\n"
                             L"Tidewarden Service is running.\n" +
                                 usage);
}

TEST_F(ServiceTest, StartReinstallsFromThisProgramWhenRegisteredElsewhere) {
  struct Case {
    const char* what;
    std::wstring registered;  // empty: not installed
    bool reinstalled;
  };
  const Case cases[] = {
      {"not installed", L"", true},
      {"registered here", L"\"" + kOwnPath + L"\"", false},
      {"registered here, other case, unquoted", L"c:\\program files\\tidewarden\\TWSRV.EXE", false},
      {"registered elsewhere", L"\"D:\\old\\twsrv.exe\"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    if (!c.registered.empty()) Register(c.registered);
    std::wstring out = Run({L"-start"});
    EXPECT_EQ(out.find(L"Service installed now verifying") != std::wstring::npos, c.reinstalled);
    EXPECT_NE(out.find(L"Service sucessfully installed and running...\n"), std::wstring::npos) << std::string(out.begin(), out.end());
    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
    if (c.reinstalled) {
      EXPECT_EQ(Service()->binaryPath, L"\"" + kOwnPath + L"\"");
    }
  }
}

TEST_F(ServiceTest, StopAndRemoveCommands) {
  EXPECT_EQ(Run({L"-stop"}), L"Service is not installed....\n");
  Register(kOwnPath, platform::kServiceRunning);
  EXPECT_EQ(Run({L"-stop"}), L"Service Stopped successfully.\n");
  Register(kOwnPath, platform::kServiceRunning);
  SM().ignoresStop = true;
  EXPECT_EQ(Run({L"-stop"}), L"Failure to stop the Service.\n");
  EXPECT_EQ(Run({L"-remove"}),
            L"Service is running...\nStopping the service...\nFailed to remove the service.....\n");
  SM().ignoresStop = false;
  sim::Reset();
  Register(kOwnPath, platform::kServiceRunning);
  EXPECT_EQ(Run({L"-remove"}), L"Service is running...\nStopping the service...\nSucessfully uninstalled the Service...\n");
  EXPECT_EQ(Service(), nullptr);
}

TEST_F(ServiceTest, SeveralCommandsRunInOrder) {
  std::wstring out = Run({L"-start", L"ignored", L"-info"});
  std::size_t started = out.find(L"Service sucessfully installed and running...\n");
  std::size_t info = out.find(L"Tidewarden Service is running.\n");
  ASSERT_NE(started, std::wstring::npos);
  ASSERT_NE(info, std::wstring::npos);
  EXPECT_LT(started, info);
}

// The process: the mutex, the dispatcher, the service entry and the handler.
class ServiceHostTest : public ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    Machine().SetPhysicalMemory(1ull << 30);
    Machine().memory.recordOnly = true;
    options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
    manager = std::make_unique<CacheManage>(*options, cache, squeeze);
    UseCacheManager(manager.get());
  }
  int Main(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"twsrv");
    std::vector<const wchar_t*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return ServiceProcessMain(static_cast<int>(argv.size()), argv.data(), *manager);
  }

  CSystemCache cache;
  CSqueezeRam squeeze{CSqueezeRam::kServiceStride};
  std::unique_ptr<CPrgOptions> options;
  std::unique_ptr<CacheManage> manager;
};

TEST_F(ServiceHostTest, DispatcherFailuresAreExplained) {
  struct Case {
    std::uint32_t error;
    const wchar_t* text;
  };
  const Case cases[] = {{13, L"\nInvalid Data : Unable to connect with Service Controller.\n"},
                        {1056, L"\nService is already running.\n"},
                        {1063, L"\nUnable to connect with Service Controller.\n"},
                        {5, L"\nUnable to start Service.\n"}};
  for (const Case& c : cases) {
    SM().dispatcherError = c.error;
    Machine().console.clear();
    EXPECT_EQ(Main({}), 0);
    EXPECT_EQ(Machine().console, c.text);
  }
  EXPECT_FALSE(Machine().MutexExists(kRunningMutex));
}

TEST_F(ServiceHostTest, RunningMutexIsHeldDuringConsoleCommands) {
  bool heldDuringCommand = false;
  Machine().onSleep = [&](std::uint32_t) { heldDuringCommand |= Machine().MutexExists(kRunningMutex); };
  Main({L"-install"});
  EXPECT_TRUE(heldDuringCommand);
  EXPECT_FALSE(Machine().MutexExists(kRunningMutex));
}

TEST_F(ServiceHostTest, ServiceReportsItsLifeAndStopsOnControl) {
  for (std::uint32_t control : {platform::kControlStop, platform::kControlShutdown}) {
    SCOPED_TRACE(control);
    SM().reported.clear();
    manager->RunFlag = 1;
    int passes = 0;
    bool mutexHeld = false;
    Machine().onSleep = [&](std::uint32_t ms) {
      if (ms != CacheManage::kPassMs) return;
      mutexHeld |= Machine().MutexExists(kRunningMutex);
      if (++passes == 3) SM().handler(control);
    };
    EXPECT_EQ(Main({}), 0);
    EXPECT_TRUE(mutexHeld);
    EXPECT_EQ(passes, 3) << "the loop ends within one pass of the control";
    const auto& reported = SM().reported;
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(reported[0].currentState, 2u);
    EXPECT_EQ(reported[0].waitHint, 8192u);
    EXPECT_EQ(reported[0].controlsAccepted, 5u);
    EXPECT_EQ(reported[0].serviceType, 0x10u);
    EXPECT_EQ(reported[1].currentState, 4u);
    EXPECT_EQ(reported[1].waitHint, 1024u);
    EXPECT_EQ(reported[2].currentState, 3u);
    EXPECT_EQ(reported[2].waitHint, 2048u);
    EXPECT_EQ(reported[3].currentState, 1u);
    EXPECT_EQ(reported[3].waitHint, 2048u);
  }
}

TEST_F(ServiceHostTest, PrivateControlsAnswerStatusAndReload) {
  SM().handler = nullptr;
  manager->RunFlag = 1;
  Machine().onSleep = [&](std::uint32_t ms) {
    if (ms != 1024 || !SM().handler) return;
    // Running: the status control reports running with no wait.
    SM().handler(kControlStatus);
    EXPECT_EQ(CurrentServiceStatus().currentState, 4u);
    EXPECT_EQ(CurrentServiceStatus().waitHint, 0u);
    // The reload control takes the new mode at once.
    Store(L"Settings", 2);
    SM().handler(kControlReload);
    EXPECT_EQ(manager->Settings, 2u);
    EXPECT_EQ(CurrentServiceStatus().currentState, 4u);
    // Unknown controls (interrogate included) report running, wait hint kept.
    SM().handler(4);
    EXPECT_EQ(CurrentServiceStatus().currentState, 4u);
    EXPECT_EQ(CurrentServiceStatus().waitHint, 0u);
    SM().handler(platform::kControlStop);
    SM().handler(kControlStatus);
    EXPECT_EQ(CurrentServiceStatus().currentState, 3u);
    EXPECT_EQ(CurrentServiceStatus().waitHint, 2048u);
    Machine().onSleep = nullptr;
  };
  Main({});
  EXPECT_EQ(CurrentServiceStatus().currentState, 1u);
}

}  // namespace
