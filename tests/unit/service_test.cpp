/*
 * Drives the service program through its two entry points, RunConsoleCommands for the command line
 * and ServiceProcessMain for the whole process, and checks what they leave on the simulated
 * machine: console text, registrations, status reports, sleeps and event log entries. The fixtures
 * build on each other: the first runs commands, the second boots a process with its cache,
 * squeeze, options and manager, the third reads the event log. Time is simulated, so a test plans
 * its controls and changes before it calls Main, which as a service returns once a stop has come.
 * A reset gives a fresh machine, so anything a test prepares has to follow it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "link/names.h"
#include "platform/eventlog.h"
#include "platform/services.h"
#include "service/cache_manage.h"
#include "service/console_commands.h"
#include "service/service_events.h"
#include "service/service_host.h"
#include "settings/policy.h"
#include "settings/prg_options.h"
#include "sim_service_fixture.h"

namespace {

const std::wstring kOwnPath = L"C:\\Program Files\\Tidewarden\\twsrv.exe";
// In the narrow form by which the simulated machine keys its mutexes.
const std::string kRunningMutex = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";

class ServiceTest : public SimServiceTest {
 protected:
  // Takes the path first and the state second, the reverse of the fixture's RegisterService, and
  // registers a stopped service unless told otherwise.
  void Register(const std::wstring& binaryPath, std::uint32_t state = platform::kServiceStopped) {
    RegisterService(state, binaryPath);
  }

  // Builds an argument list as a C program gets it, with the program's name at index 0. The
  // pointers in argv refer to the strings in args, so args must be complete before they are taken.
  // The console is cleared first, so the result is the text of this run alone.
  std::wstring Run(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"twsrv");
    std::vector<const wchar_t*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    Machine().console.clear();
    RunConsoleCommands(static_cast<int>(argv.size()), argv.data());
    return Machine().console;
  }
};

TEST_F(ServiceTest, InstallCommandRegistersThisProgramQuoted) {
  std::wstring out = Run({L"/INSTALL"});
  EXPECT_EQ(out, L"Service installed now verifying the installation...\r\nService sucessfully installed...\n");
  ASSERT_NE(Service(), nullptr);
  // The path contains a space, so it is registered in quotes; unquoted, Windows could take
  // "C:\Program" for the program.
  EXPECT_EQ(Service()->binaryPath, L"\"" + kOwnPath + L"\"");

  // The service from the first run is still registered, so this run removes it before it installs,
  // and the output starts with that.
  out = Run({L"-install"});
  EXPECT_EQ(out,
            L"Deleted the old installed Service.\nNow installing the new Service again...\nPlease wait...\n"
            L"Service installed now verifying the installation...\r\nService sucessfully installed...\n");
}

TEST_F(ServiceTest, CommandsNeedADashOrSlash) {
  // Arguments without a prefix, the empty one included, are passed over in silence; an unknown
  // word with a prefix gets the list of commands instead.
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
  // The path is printed just as it is registered, quotes included.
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
    // The install text appears only when the program registered itself anew. Quotes and letter
    // case do not count as a different place, so the third case starts the existing registration.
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
  // Puts the service back into the running state after the successful stop above, so that the next
  // stop has something to fail on.
  Register(kOwnPath, platform::kServiceRunning);
  SM().ignoresStop = true;
  EXPECT_EQ(Run({L"-stop"}), L"Failure to stop the Service.\n");
  EXPECT_EQ(Run({L"-remove"}),
            L"Service is running...\nStopping the service...\nFailed to remove the service.....\n");
  SM().ignoresStop = false;
  // A fresh machine, so that nothing of the failed removal is left for the successful one.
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
  // The order of the texts shows that -start had finished before -info asked for the state;
  // "ignored" between them has no prefix and does not break the sequence.
  EXPECT_LT(started, info);
}

TEST_F(ServiceTest, NothingIsRegisteredWhenTheOwnPathDoesNotFit) {
  for (const wchar_t* command : {L"-install", L"-start"}) {
    SCOPED_TRACE(std::string(command, command + std::wcslen(command)));
    sim::Reset();
    // 3 + 280 + 10 = 293 characters, more than the 260 of MAX_PATH.
    Machine().modulePath = L"C:\\" + std::wstring(280, L'd') + L"\\twsrv.exe";
    // Registered elsewhere and running, so a command that went ahead would have to stop and
    // replace it. Both have to give up before they touch it.
    Register(L"\"D:\\old\\twsrv.exe\"", platform::kServiceRunning);
    EXPECT_EQ(Run({command}), L"Error in getting Service status.\nService may not be installed properly...\n");
    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->binaryPath, L"\"D:\\old\\twsrv.exe\"") << "the old registration untouched";
    EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
    EXPECT_TRUE(SM().controls.empty()) << "nothing stopped, nothing started";
  }
}

// The service runs its file with the system's rights: a file or folder that
// other users can change is never registered, by either command.
TEST_F(ServiceTest, NothingIsRegisteredFromWhereOtherUsersCanChangeTheProgram) {
  const std::wstring ownFolder = L"C:\\Program Files\\Tidewarden";
  platform::FileSecurity usersModify = sim::AdministratorsOnly();
  // One more entry, giving authenticated users the right to modify, is enough to have the folder
  // rejected.
  usersModify.entries.push_back({true, 0x13, sim::kModify, sim::kSidAuthenticatedUsers});
  struct Case {
    const char* what;
    bool unreadable;
    const wchar_t* reason;
  };
  const Case cases[] = {
      {"folder users can change", false, L"users other than administrators can change it or its folder"},
      {"folder whose permissions cannot be read", true, L"who can change it or its folder cannot be read"},
  };
  for (const Case& c : cases) {
    for (const wchar_t* command : {L"-install", L"/START"}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(std::string(command, command + std::wcslen(command)));
      sim::Reset();
      if (c.unreadable)
        Machine().files.Unreadable(ownFolder);
      else
        Machine().files.Put(ownFolder, usersModify);
      // A registration from another folder makes -start want to reinstall, so both commands reach
      // the check.
      Register(L"\"D:\\old\\twsrv.exe\"");
      EXPECT_EQ(Run({command}), L"The service is not registered from \"" + kOwnPath + L"\": " + c.reason +
                                    L".\nInstall Tidewarden in a folder only administrators can change, such as "
                                    L"Program Files.\n");
      ASSERT_NE(Service(), nullptr);
      EXPECT_EQ(Service()->binaryPath, L"\"D:\\old\\twsrv.exe\"");
      EXPECT_EQ(Service()->status.currentState, platform::kServiceStopped) << "not started either";
      // The program file is looked at first and then its folder, each once. A file that passes
      // does not spare the folder, since whoever can change the folder can replace the file.
      EXPECT_EQ(Machine().files.read, std::vector<std::wstring>({kOwnPath, ownFolder}));
    }
  }
  // Other commands do not register anything and need no check.
  sim::Reset();
  Machine().files.Put(ownFolder, usersModify);
  EXPECT_NE(Run({L"-info"}).find(L"Tidewarden Service is not Installed."), std::wstring::npos);
  EXPECT_TRUE(Machine().files.read.empty());
}

// The process: the mutex, the dispatcher, the service entry and the handler.
class ServiceHostTest : public ServiceTest {
 protected:
  // The cache's limits before the process starts (pages of 4 KB).
  static constexpr std::uint32_t kMinimumPages = 100;
  // 32768 pages are 128 MB, and the minimum of 100 pages is 400 KB. A test sees from these two
  // numbers whether the process has put the limits back.
  static constexpr std::uint32_t kMaximumPages = 32768;

  void SetUp() override {
    ServiceTest::SetUp();
    // Gives each test a booted process. A test that needs other settings at start-up calls Boot
    // again with a function that stores them.
    Boot();
  }

  // A fresh machine (as `prepare` leaves it) and process start-up, which
  // already sets first limits.
  void Boot(const std::function<void()>& prepare = {}) {
    sim::Reset();
    Machine().SetPhysicalMemory(1ull << 30);
    Machine().memory.recordOnly = true;
    Machine().cache.minimumPages = kMinimumPages;
    Machine().cache.maximumPages = kMaximumPages;
    // Comes after the defaults, so it can override them, and before the options and the manager
    // are built, so that start-up already sees what it stores.
    if (prepare) prepare();
    // The manager is built on the options, the cache and the squeeze, so the old one has to go
    // before they are replaced.
    manager.reset();
    cache = std::make_unique<CSystemCache>();
    squeeze = std::make_unique<CSqueezeRam>(CSqueezeRam::kServiceStride);
    options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
    manager = std::make_unique<CacheManage>(*options, *cache, *squeeze);
    // The process works with a plain pointer to the manager, which has to be set again at each
    // boot because the former manager no longer exists.
    UseCacheManager(manager.get());
    // Taken after construction, so the times in the tests count from the moment Main can begin.
    start = Machine().nowMs;
  }

  // Unlike Run, this goes through the whole process and leaves the console as it is. With no
  // arguments it becomes the service if the dispatcher accepts it, so the test must have planned a
  // stop beforehand.
  int Main(std::vector<std::wstring> args) {
    args.insert(args.begin(), L"twsrv");
    std::vector<const wchar_t*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return ServiceProcessMain(static_cast<int>(argv.size()), argv.data(), *manager);
  }

  bool LimitsAsFound() const {
    return sim::TheMachine().cache.minimumPages == kMinimumPages && sim::TheMachine().cache.maximumPages == kMaximumPages;
  }

  // A control that reaches the handler `afterMs` after the process started.
  void ControlAt(std::uint32_t afterMs, std::uint32_t control) {
    // The handler is looked up when the event fires, not when it is planned, because at planning
    // time Main has not yet registered it.
    Machine().events.At(start + afterMs, [this, control] { SM().handler(control); });
  }

  // Each status the service reported, with when and whether the cache had its
  // limits of before the start back by then.
  struct Reported {
    std::uint32_t state, checkPoint, waitHint;
    std::uint32_t afterMs;
    bool limitsBack;
  };
  void RecordReports() {
    reports.clear();
    // The limits are read while the report is being made. After Main has returned they are back in
    // any case, and whether that happened before the last report could no longer be told.
    Machine().serviceManager.onReport = [this](const platform::ServiceStatus& status) {
      reports.push_back({status.currentState, status.checkPoint, status.waitHint, Machine().nowMs - start,
                         LimitsAsFound()});
    };
  }

  std::unique_ptr<CSystemCache> cache;
  std::unique_ptr<CSqueezeRam> squeeze;
  std::unique_ptr<CPrgOptions> options;
  // Declared after the three objects it works on, so that it is destroyed before them.
  std::unique_ptr<CacheManage> manager;
  std::uint32_t start = 0;
  std::vector<Reported> reports;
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
    // 13, 1056 and 1063 have texts of their own; 5 stands for the other errors, which share the
    // general one. The exit code is 0 in each case.
    SM().dispatcherError = c.error;
    Machine().console.clear();
    EXPECT_EQ(Main({}), 0);
    EXPECT_EQ(Machine().console, c.text);
  }
  EXPECT_FALSE(Machine().MutexExists(kRunningMutex));
}

TEST_F(ServiceHostTest, RunningMutexIsHeldDuringConsoleCommands) {
  bool heldDuringCommand = false;
  // A sleep is the test's chance to look at the machine while a command is still running. One
  // sighting of the mutex is enough, hence the "or".
  Machine().onSleep = [&](std::uint32_t) { heldDuringCommand |= Machine().MutexExists(kRunningMutex); };
  Main({L"-install"});
  EXPECT_TRUE(heldDuringCommand);
  EXPECT_FALSE(Machine().MutexExists(kRunningMutex));
}

// Start-up sets first limits in every run of the program; a console run puts
// them back before its commands, so that a service they start finds the cache
// as it was, and leaves them so.
TEST_F(ServiceHostTest, ConsoleRunsLeaveTheCacheLimitsAsTheyFoundThem) {
  const std::vector<std::vector<std::wstring>> runs = {{L"-install"}, {L"-remove"}, {L"-info"}, {L"-start"},
                                                       {L"-stop"},    {L"-start", L"-stop", L"-remove"}, {}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.empty() ? "no arguments: the dispatcher refuses a console" : std::string(args[0].begin(), args[0].end()));
    Boot();
    // Without this the checks below would prove nothing, as limits that were never changed also
    // look restored.
    ASSERT_FALSE(LimitsAsFound()) << "start-up set first limits";
    // The answer a program gets from the dispatcher when it was started from a console. It matters
    // for the run without arguments, which has no command to carry out.
    SM().dispatcherError = 1063;
    Register(kOwnPath, platform::kServiceRunning);
    bool asFoundAtEveryWait = true;
    // Here the limits must be right at each wait, hence the "and". A run that never sleeps leaves
    // the flag true and is judged by the final check alone.
    Machine().onSleep = [&](std::uint32_t) { asFoundAtEveryWait &= LimitsAsFound(); };
    Main(args);
    EXPECT_TRUE(asFoundAtEveryWait);
    EXPECT_TRUE(LimitsAsFound());
  }
}

// Whenever a stop or shutdown comes, the wait in progress ends at once: the
// start-up wait, the pause after the first tick's auto-optimisation (with the
// settings' defaults), a pass. The service reports stop pending with a rising
// check point, puts the limits back, and only then reports stopped.
TEST_F(ServiceHostTest, StopEndsEveryWaitAtOnceAndPutsTheLimitsBackFirst) {
  using R = Reported;
  // States are the numbers Windows uses: 1 stopped, 2 start pending, 3 stop pending, 4 running.
  // Each list begins with this report, made at 0 ms while the first limits are still in place.
  const R startPending{2, 0, 8192, 0, false};
  struct Case {
    const char* what;
    std::uint32_t control;
    std::uint32_t afterMs;     // when the control comes
    std::vector<R> expected;   // afterMs of each report
    std::uint32_t ticksTuned;  // TuneServer calls before the stop
  };
  // The start-up wait lasts 1024 ms and the pause 8192 ms. So 500 falls into the first, 1524 and
  // 9024 into the second, and 1024 + 8192 + 100 = 9316 into the pass after it. Tuning follows the
  // pause, which is why only the last case counts a TuneServer call. The closing reports carry the
  // time of the control itself, which shows that no wait was sat out.
  const Case cases[] = {
      {"stop in the start-up wait",
       1,
       500,
       {startPending, {3, 1, 2048, 500, false}, {3, 2, 1024, 500, false}, {1, 0, 2048, 500, true}},
       0},
      {"stop in the pause after the auto-optimisation",
       1,
       1024 + 500,
       {startPending, {4, 0, 1024, 1024, false}, {3, 1, 2048, 1524, false}, {3, 2, 1024, 1524, false},
        {1, 0, 2048, 1524, true}},
       0},
      {"shutdown in the pause after the auto-optimisation",
       5,
       1024 + 8000,
       {startPending, {4, 0, 1024, 1024, false}, {3, 1, 2048, 9024, false}, {3, 2, 1024, 9024, false},
        {1, 0, 2048, 9024, true}},
       0},
      {"stop in a pass",
       1,
       1024 + 8192 + 100,
       {startPending, {4, 0, 1024, 1024, false}, {3, 1, 2048, 9316, false}, {3, 2, 1024, 9316, false},
        {1, 0, 2048, 9316, true}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Boot();
    RecordReports();
    bool mutexHeld = false;
    Machine().onSleep = [&](std::uint32_t) { mutexHeld |= Machine().MutexExists(kRunningMutex); };
    ControlAt(c.afterMs, c.control);
    EXPECT_EQ(Main({}), 0);
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(reports.size(), c.expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(reports[i].state, c.expected[i].state);
      EXPECT_EQ(reports[i].checkPoint, c.expected[i].checkPoint);
      EXPECT_EQ(reports[i].waitHint, c.expected[i].waitHint);
      EXPECT_EQ(reports[i].afterMs, c.expected[i].afterMs);
      EXPECT_EQ(reports[i].limitsBack, c.expected[i].limitsBack);
    }
    // 5 is SERVICE_ACCEPT_STOP (1) plus SERVICE_ACCEPT_SHUTDOWN (4), announced from the first
    // report on.
    EXPECT_EQ(SM().reported.front().controlsAccepted, 5u);
    EXPECT_EQ(SM().reported.front().serviceType, 0x10u);
    EXPECT_EQ(manager->ServerFlushCount, c.ticksTuned);
    EXPECT_TRUE(mutexHeld);
    EXPECT_FALSE(Machine().MutexExists(kRunningMutex));
  }
}

TEST_F(ServiceHostTest, AutoOptimisationOfTheFirstTickStillRunsBeforeAStopEndsItsPause) {
  ControlAt(1024 + 10, platform::kControlStop);
  Main({});
  // The squeeze has a thread of its own, which the simulation runs when told to; before this call
  // its request would not be recorded yet.
  Machine().RunThreads();
  EXPECT_FALSE(Machine().memory.requested.empty()) << "the squeeze was started";
  // 1024 is the complete start-up wait. The pause would have been 8192 ms and is recorded with the
  // 10 ms it really took.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({1024, 10})) << "the pause ended 10 ms in";
}

// The control handler's rows, from each state the service can be in: no row
// reports a running service that is starting or stopping, and a stopping
// service takes no settings any more.
TEST_F(ServiceHostTest, ControlsAnswerWithTheStateTheServiceIsIn) {
  enum class Phase { Starting, Running, Stopping };
  struct Case {
    Phase phase;
    std::uint32_t control;
    std::uint32_t state, waitHint, checkPoint;
    bool reloads;
  };
  // A reload during the start is obeyed although the state stays start pending. A running service
  // answers the status control with a wait hint of 0 and the others with 1024, the unknown control
  // 200 among them. While stopping, even a second stop leaves the check point at 1.
  const Case cases[] = {
      {Phase::Starting, kControlStatus, 2, 8192, 0, false},
      {Phase::Starting, kControlReload, 2, 8192, 0, true},
      {Phase::Starting, platform::kControlInterrogate, 2, 8192, 0, false},
      {Phase::Running, kControlStatus, 4, 0, 0, false},
      {Phase::Running, kControlReload, 4, 1024, 0, true},
      {Phase::Running, platform::kControlInterrogate, 4, 1024, 0, false},
      {Phase::Running, 200, 4, 1024, 0, false},
      {Phase::Stopping, kControlStatus, 3, 2048, 1, false},
      {Phase::Stopping, kControlReload, 3, 2048, 1, false},
      {Phase::Stopping, platform::kControlInterrogate, 3, 2048, 1, false},
      {Phase::Stopping, platform::kControlStop, 3, 2048, 1, false},
      {Phase::Stopping, platform::kControlShutdown, 3, 2048, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << static_cast<int>(c.phase) << ", control " << c.control);
    Boot();
    Store(L"IsAutoOptHour", 0);  // no pause in the first tick
    bool answered = false;
    // 300 ms lies in the start-up wait of 1024 ms. 1124 ms lies 100 ms behind it, in a pass, as
    // the first tick has no pause here.
    const std::uint32_t at = c.phase == Phase::Starting ? 300 : 1024 + 100;
    Machine().events.At(start + at, [&] {
      // Sent from within the same event, so the service has had no chance to leave its wait and is
      // still stopping when the control under test arrives.
      if (c.phase == Phase::Stopping) SM().handler(platform::kControlStop);
      // Stored but not yet read: the manager's mode becomes 2 only if the control makes it read
      // the settings again.
      Store(L"Settings", 2);
      // Counted after the stop above, so that the stop's own report is not taken for the answer.
      const std::size_t reportsBefore = SM().reported.size();
      SM().handler(c.control);
      answered = true;
      EXPECT_EQ(CurrentServiceStatus().currentState, c.state);
      EXPECT_EQ(CurrentServiceStatus().waitHint, c.waitHint);
      EXPECT_EQ(CurrentServiceStatus().checkPoint, c.checkPoint);
      EXPECT_EQ(manager->Settings == 2, c.reloads);
      ASSERT_EQ(SM().reported.size(), reportsBefore + 1) << "every control is answered with a report";
      EXPECT_EQ(SM().reported.back().currentState, c.state);
    });
    ControlAt(5000, platform::kControlStop);
    Main({});
    // The checks above sit in an event; if it never fired they would be skipped and the test would
    // pass without them.
    EXPECT_TRUE(answered);
    EXPECT_EQ(CurrentServiceStatus().currentState, platform::kServiceStopped);
  }
}

// Without the privilege the system refuses every change of the cache limits:
// the service runs on, ticking and trying at its usual cadence, and stops when told.
TEST_F(ServiceHostTest, RefusedCacheCallsNeitherStopTheServiceNorSlowIt) {
  struct Run {
    std::uint32_t ticks;
    std::size_t setAttempts;
    std::uint32_t finalState;
  };
  auto run = [this](bool refused) {
    Boot([&] {
      Store(L"Settings", 2);  // workstation tuning sets limits on every tick at this load
      if (!refused) return;
      // Windows can report success for a privilege change and still leave this error behind when
      // the account does not hold the privilege.
      Machine().privileges.secondAdjustError = platform::kErrNotAllAssigned;
      Machine().cache.setStatus = 0xC0000061;  // STATUS_PRIVILEGE_NOT_HELD
    });
    // Already known after construction, before the service has run.
    EXPECT_EQ(cache->PrivilegeFailed, refused ? 1u : 0u);
    // Drops the limits set during start-up, so that the count covers the run of the service alone.
    Machine().cache.sets.clear();
    // With passes of 201 ms the stop comes 50 ms into the 61st pass after the pause. Ticks fall on
    // passes 1, 5, 9 and so on up to 61, which makes 60 / 4 + 1 = 16.
    ControlAt(1024 + 8192 + 60 * 201 + 50, platform::kControlStop);
    Main({});
    return Run{manager->WorkstationFlushCount, Machine().cache.sets.size(), CurrentServiceStatus().currentState};
  };
  const Run accepted = run(false);
  const Run refused = run(true);
  EXPECT_EQ(accepted.ticks, 16u) << "a tick on the first pass after the pause, then every fourth of 61";
  // Equal counts show that a refusal neither ends the loop nor stretches its waits. The fixed 16
  // above keeps two idle runs from passing as equal.
  EXPECT_EQ(refused.ticks, accepted.ticks);
  EXPECT_EQ(refused.setAttempts, accepted.setAttempts);
  EXPECT_GT(refused.setAttempts, refused.ticks) << "the limits were tried on every tick";
  EXPECT_EQ(refused.finalState, platform::kServiceStopped);
}

// The running service's reports in the event log, in the order it makes them.
class ServiceReportsTest : public ServiceHostTest {
 protected:
  // The settings the summaries show, stored before the service starts.
  static void StoreSettings() {
    // The function is static so that it can be handed to Boot as it is and called from a lambda
    // that captures nothing; it therefore reaches the machine directly.
    sim::Machine& machine = sim::TheMachine();
    for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, std::uint32_t>>{
             {L"Settings", 2}, {L"MemoryFurlexPlus", 1}, {L"RamAvailable", 300}, {L"MaxCacheSize", 65536},
             {L"BasedOnRam", 40}, {L"DataSafe", 1}})
      machine.PutDword(platform::kHiveLocalMachine, kSettingsKeyPath, name, value);
  }
  std::vector<std::uint32_t> ReportedIds() const {
    std::vector<std::uint32_t> ids;
    for (const sim::EventReport& report : sim::TheMachine().eventLog.reports) {
      // Checked here for each report, so a test that only compares identifiers also covers the
      // source.
      EXPECT_EQ(report.source, L"Tidewarden");
      ids.push_back(report.messageId);
    }
    return ids;
  }
  // An index past the end throws and fails the test instead of reading beyond the list.
  const sim::EventReport& Report(std::size_t index) const { return sim::TheMachine().eventLog.reports.at(index); }
  // Two ticks: the first tick's auto-optimisation and its pause, then the
  // fourth pass after it.
  static constexpr std::uint32_t kSecondTickMs = 1024 + 8192 + 4 * CacheManage::kPassMs;
};

// Started with the settings in force, the first tick's auto-optimisation with
// the memory before and after its squeeze, stopped.
TEST_F(ServiceReportsTest, StartAutoOptimisationAndStopAreReported) {
  Boot(StoreSettings);
  // 100 ms into the pause: the figures from before the squeeze have been taken at the first tick,
  // and the new ones are in place well before the second tick reads them.
  Machine().events.At(start + 1024 + 100, [this] {  // the squeeze freed memory
    Machine().extendedStatus.availPhys = 600ull << 20;
    Machine().extendedStatus.memoryLoad = 41;
  });
  // The optimisation is reported at the second tick, so the stop has to come after it. The last
  // figure of that report, 8, is the time between the two ticks in whole seconds: the pause of
  // 8192 ms and four passes.
  ControlAt(kSecondTickMs + 50, platform::kControlStop);
  Main({});
  ASSERT_EQ(ReportedIds(), std::vector<std::uint32_t>({kMsgServiceStarted, kMsgAutoOptimisation, kMsgServiceStopped}));
  EXPECT_EQ(Report(0).type, platform::kEventInformation);
  // The strings follow the stored settings, mode first. The last one names what a policy pins, and
  // no policy is set here.
  EXPECT_EQ(Report(0).strings,
            std::vector<std::wstring>({L"workstation", L"on", L"300", L"65536", L"40", L"on", L"nothing"}));
  // 1 GB at a load of 75 %: half of it, asked at the first tick, seen at the second.
  EXPECT_EQ(Report(1).strings, std::vector<std::wstring>({L"512", L"256", L"75", L"600", L"41", L"8"}));
  EXPECT_TRUE(Report(2).strings.empty());
}

// A service stopped before it ran reports neither start nor stop; a console
// run reports nothing.
TEST_F(ServiceReportsTest, NothingIsReportedByAServiceThatNeverRanOrAConsoleRun) {
  // 500 ms is still within the start-up wait, so the service goes from start pending to stopped
  // without having been running.
  ControlAt(500, platform::kControlStop);
  Main({});
  EXPECT_TRUE(ReportedIds().empty());
  Boot();
  Main({L"-install"});
  Main({L"-info"});
  EXPECT_TRUE(ReportedIds().empty());
}

// The settings read again on the control panel's request and when Group
// Policy has applied the computer's policy: the service works with the
// policy's value at once, and says so.
TEST_F(ServiceReportsTest, ReloadsAreReportedWithTheSettingsInForce) {
  Boot(StoreSettings);
  Machine().events.At(start + 2000, [this] {
    // At 2000 ms the service is in the pause after its first tick, so the reload takes effect in
    // the middle of a wait.
    Store(L"Settings", 1);
    SM().handler(kControlReload);
  });
  Machine().events.At(start + 3000, [this] {
    // The policy's 3 wins over the 1 stored a second earlier, which remains in the settings key.
    Machine().PutDword(platform::kHiveLocalMachine, kPolicyKeyPath, L"Settings", 3);
    Machine().PutDword(platform::kHiveLocalMachine, kPolicyKeyPath, L"RamAvailable", 500);
    Machine().policyRefresh.applied = 1;
    Machine().RunThreads();  // the watch takes the signal
    EXPECT_EQ(manager->Settings, 3u);
    EXPECT_EQ(manager->RamAvailable, 500u);
  });
  // Still within the pause that ends at 9216 ms. No second tick takes place, so the list below
  // holds no report of the auto-optimisation.
  ControlAt(4000, platform::kControlStop);
  Main({});
  ASSERT_EQ(ReportedIds(),
            std::vector<std::uint32_t>({kMsgServiceStarted, kMsgSettingsReloadedOnRequest,
                                        kMsgSettingsReloadedForPolicy, kMsgServiceStopped}));
  EXPECT_EQ(Report(1).strings.front(), L"custom");
  EXPECT_EQ(Report(2).strings, std::vector<std::wstring>({L"server tune", L"on", L"500", L"65536", L"40", L"on",
                                                           L"mode, RAM squeeze floor"}));
  EXPECT_TRUE(Machine().policyRefresh.ended) << "the watch ends with the service";
}

// Without the privilege: an error once at the start, and the refused limits
// once, however many ticks try them again.
TEST_F(ServiceReportsTest, FailedPrivilegeAndRefusedLimitsAreReportedOnce) {
  Boot([] {
    StoreSettings();
    // Both failures have to be in place before the manager is built, since start-up already asks
    // for the privilege and sets limits.
    sim::TheMachine().privileges.secondAdjustError = platform::kErrNotAllAssigned;
    sim::TheMachine().cache.setStatus = 0xC0000061;  // STATUS_PRIVILEGE_NOT_HELD
  });
  // Twenty ticks' worth of passes beyond the second tick, each a fresh chance to report the
  // refusal again.
  ControlAt(kSecondTickMs + 20 * 4 * CacheManage::kPassMs, platform::kControlStop);
  Main({});
  const std::vector<std::uint32_t> ids = ReportedIds();
  // Guards the range of three taken below. Later reports are left open, apart from the single
  // refusal and the stop at the end.
  ASSERT_GE(ids.size(), 3u);
  EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.begin() + 3),
            std::vector<std::uint32_t>({kMsgServiceStarted, kMsgPrivilegeFailed, kMsgCacheLimitsRefused}));
  EXPECT_EQ(Report(1).type, platform::kEventError);
  EXPECT_EQ(Report(2).type, platform::kEventWarning);
  EXPECT_EQ(Report(2).strings.back(), L"0xC0000061");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kMsgCacheLimitsRefused), 1);
  EXPECT_EQ(ids.back(), kMsgServiceStopped);
}

}  // namespace
