// The service setup dialog's work on the simulated service manager: the exact
// progress lines of each path, what it leaves registered and the Run value. (The
// waits of its removal are tested with the service manager's operations.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/names.h"
#include "panel/setup_run.h"
#include "platform/services.h"
#include "sim_service_fixture.h"

namespace {

using Lines = std::vector<std::wstring>;

// The folder name has a space in it, so the registration must put quotes round this path; the
// tests add them where they expect it.
const std::wstring kServicePath = L"C:\\Program Files\\Tidewarden\\twsrv.exe";

// Stands in for the dialog during RunSetupSteps: the lines and counts record what the run asked
// for, while the two flags are inputs to set before it starts.
class RecordingSteps : public SetupSteps {
 public:
  void AddLine(const std::wstring& text) override { lines.push_back(text); }
  void StartTrayMonitor() override { ++trayStarts; }
  // The tray monitor writes its Run value again as it ends.
  void CloseTrayMonitor() override {
    ++trayCloses;
    // With the tray running, closing it brings the Run value back. A removal that deleted the
    // value first and closed the tray afterwards would therefore leave it behind.
    if (trayRunning)
      sim::TheMachine().PutString(platform::kHiveLocalMachine, kRunKeyPath, kRunValueName,
                                  L"C:\\Tidewarden\\twtray.exe");
  }
  // The answer tells the run whether another panel was there to close. On true the removal pauses
  // once more, the last 1024 in its expected sleeps; on false it goes on without that pause.
  bool CloseControlPanels() override {
    ++panelCloses;
    return panelOpen;
  }

  Lines lines;
  int trayStarts = 0;
  int trayCloses = 0;
  int panelCloses = 0;
  bool panelOpen = false;
  bool trayRunning = false;
};

// Tests here arrange the machine, run one job and compare the recorder, the registration and the
// pauses. The base classes then check for handles and registry keys left open, on the paths that
// end early too.
class SetupRunTest : public SimServiceTest {
 protected:
  // The old path differs from kServicePath, so binaryPath shows afterwards whether the old
  // registration or a new one is in place.
  void Register(std::uint32_t state) { RegisterService(state, L"\"C:\\Old\\twsrv.exe\""); }
  void PutRunValue() {
    Machine().PutString(platform::kHiveLocalMachine, kRunKeyPath, kRunValueName, L"C:\\Tidewarden\\twtray.exe");
  }
  bool RunValueExists() { return Machine().FindValue(platform::kHiveLocalMachine, kRunKeyPath, kRunValueName); }

  // Ties the path to the flag: without the file the path is empty too. A test that needs another
  // mix, or a recorder with its flags set, builds its own job.
  RecordingSteps Run(SetupMode mode, bool available = true) {
    SetupJob job;
    job.mode = mode;
    job.serviceName = kServiceName;
    job.displayName = kServiceDisplayName;
    job.serviceFileAvailable = available;
    job.serviceFilePath = available ? kServicePath : L"";
    RecordingSteps steps;
    RunSetupSteps(job, steps);
    return steps;
  }
};

// The first four lines appear only because an old service had to go; the five after them are the
// same as in a fresh install.
TEST_F(SetupRunTest, InstallOverAnOldServiceReplacesItAndStartsEverything) {
  Register(platform::kServiceRunning);
  const RecordingSteps steps = Run(SetupMode::Install);
  EXPECT_EQ(steps.lines, (Lines{L"Old service installed. Removing old service...", L"Deleted the old installed Service.",
                                L"Now installing the new Service again.", L"Please wait...",
                                L"Installing Tidewarden Service...", L"Tidewarden Service successfully installed...",
                                L"Starting Tidewarden Service..", L"Starting Tidewarden Tray Icon...",
                                L"Press OK to continue"}));
  ASSERT_NE(Service(), nullptr);
  EXPECT_EQ(Service()->binaryPath, L"\"" + kServicePath + L"\"") << "the new file, quoted";
  EXPECT_EQ(Service()->displayName, kServiceDisplayName);
  EXPECT_EQ(Service()->startType, platform::kServiceAutoStart);
  EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
  EXPECT_EQ(steps.trayStarts, 1);
  EXPECT_EQ(steps.trayCloses, 0);
  EXPECT_EQ(steps.panelCloses, 0);
}

TEST_F(SetupRunTest, FreshInstallRegistersStartsAndWaitsASecond) {
  const RecordingSteps steps = Run(SetupMode::Install);
  EXPECT_EQ(steps.lines, (Lines{L"Installing Tidewarden Service...", L"Tidewarden Service successfully installed...",
                                L"Starting Tidewarden Service..", L"Starting Tidewarden Tray Icon...",
                                L"Press OK to continue"}));
  ASSERT_NE(Service(), nullptr);
  EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
  // The whole list is compared, so a second pause, or one of another length, fails the test. 1024
  // ms is the second in the test's name.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({1024}));
  EXPECT_EQ(steps.trayStarts, 1);
}

TEST_F(SetupRunTest, InstallWithoutTheServiceFileDoesNothing) {
  const RecordingSteps steps = Run(SetupMode::Install, false);
  EXPECT_EQ(steps.lines, (Lines{L"Tidewarden Service file \"twsrv.exe\" not found in current path.",
                                L"Installation will not continue..", L"Press OK to continue"}));
  EXPECT_EQ(Service(), nullptr);
  EXPECT_EQ(steps.trayStarts, 0);
  EXPECT_TRUE(Machine().sleeps.empty());
}

// A chosen file whose copy failed leaves no path: nothing is removed, nothing
// registered, and the dialog says so with its lines for a missing file.
TEST_F(SetupRunTest, InstallAfterAFailedCopyRegistersNothing) {
  Register(platform::kServiceRunning);
  SetupJob job;
  job.mode = SetupMode::Install;
  job.serviceName = kServiceName;
  job.displayName = kServiceDisplayName;
  // The flag says the file is there while serviceFilePath stays empty, a mix Run() cannot make.
  // Going by the flag alone would remove the running service with nothing to put in its place.
  job.serviceFileAvailable = true;
  RecordingSteps steps;
  RunSetupSteps(job, steps);
  EXPECT_EQ(steps.lines, (Lines{L"Tidewarden Service file \"twsrv.exe\" not found in current path.",
                                L"Installation will not continue..", L"Press OK to continue"}));
  ASSERT_NE(Service(), nullptr);
  EXPECT_EQ(Service()->binaryPath, L"\"C:\\Old\\twsrv.exe\"") << "the old service untouched";
  EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
  EXPECT_EQ(steps.trayStarts, 0);
}

// The service runs its file with the system's rights: from a file or folder
// that other users can change, nothing is registered and the old service stays.
TEST_F(SetupRunTest, InstallRefusesAFileOtherUsersCanChange) {
  platform::FileSecurity usersWrite = sim::AdministratorsOnly();
  usersWrite.entries.push_back({true, 0, 0x2, sim::kSidUsers});
  struct Case {
    const char* what;
    std::wstring path;
    bool unreadable;
    const wchar_t* reason;
  };
  // The folder counts as much as the file, since whoever can change the folder can swap the file.
  // Permissions that cannot be read lead to a refusal as well, with a reason of their own.
  const Case cases[] = {
      {"the file", kServicePath, false, L"users other than administrators can change it or its folder"},
      {"its folder", L"C:\\Program Files\\Tidewarden", false,
       L"users other than administrators can change it or its folder"},
      {"unreadable", L"C:\\Program Files\\Tidewarden", true, L"who can change it or its folder cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp() runs once for the whole test, so each case resets the machine itself; otherwise the
    // permissions of the case before would still apply. Register() has to follow, as the reset
    // also clears the service.
    sim::Reset();
    Register(platform::kServiceRunning);
    if (c.unreadable)
      Machine().files.Unreadable(c.path);
    else
      Machine().files.Put(c.path, usersWrite);
    const RecordingSteps steps = Run(SetupMode::Install);
    EXPECT_EQ(steps.lines,
              (Lines{L"Tidewarden Service is not registered from \"" + kServicePath + L"\": " + c.reason + L".",
                     L"Install Tidewarden in a folder only administrators can change, such as Program Files.",
                     L"Installation will not continue..", L"Press OK to continue"}));
    ASSERT_NE(Service(), nullptr);
    EXPECT_EQ(Service()->binaryPath, L"\"C:\\Old\\twsrv.exe\"");
    EXPECT_EQ(Service()->status.currentState, platform::kServiceRunning);
    // This pins the order: the file is judged before the old service is touched. A stop sent first
    // would leave the machine without a running service once the install is refused.
    EXPECT_TRUE(SM().controls.empty()) << "the old service was not stopped";
    EXPECT_EQ(steps.trayStarts, 0);
  }
}

TEST_F(SetupRunTest, InstallWithoutTheServiceManagerReportsTheError) {
  SM().managerDenied = true;
  const RecordingSteps steps = Run(SetupMode::Install);
  EXPECT_EQ(steps.lines,
            (Lines{L"Error in getting Tidewarden Service status. Tidewarden Service may not be installed properly.",
                   L"Press OK to continue"}));
  EXPECT_EQ(steps.trayStarts, 0);
}

TEST_F(SetupRunTest, InstallOverAServiceAlreadyMarkedForDeletion) {
  Register(platform::kServiceRunning);
  // Both settings are needed. With the mark alone the service would vanish once it stopped, and
  // its name would be free for a new registration; ignoring the stop keeps the marked entry in
  // place.
  Service()->deletePending = true;
  SM().ignoresStop = true;
  const RecordingSteps steps = Run(SetupMode::Install);
  EXPECT_EQ(steps.lines, (Lines{L"Old service installed. Removing old service...",
                                L"Failed to delete the old Service installed",
                                L"Tidewarden Service successfully installed...", L"Starting Tidewarden Service..",
                                L"Starting Tidewarden Tray Icon...", L"Press OK to continue"}))
      << "the old registration stays; no new one can be made";
  EXPECT_EQ(Service()->binaryPath, L"\"C:\\Old\\twsrv.exe\"");
}

// The expected pauses split into 0, 0, 2048 for the stop and its wait, then 1024, then 0, 0 for
// the removal, then 4096, and a last 1024 for the panel.
TEST_F(SetupRunTest, RemoveDeletesTheServiceTheRunValueAndClosesTheOthers) {
  Register(platform::kServiceRunning);
  PutRunValue();
  RecordingSteps steps;
  steps.panelOpen = true;
  steps.trayRunning = true;
  SetupJob job;
  job.mode = SetupMode::Remove;
  job.serviceName = kServiceName;
  job.displayName = kServiceDisplayName;
  RunSetupSteps(job, steps);
  EXPECT_EQ(steps.lines, (Lines{L"Tidewarden Service removed successfully", L"Press OK to continue"}));
  EXPECT_EQ(Service(), nullptr);
  EXPECT_FALSE(RunValueExists()) << "also the value the tray monitor wrote as it ended";
  EXPECT_EQ(steps.trayCloses, 1);
  EXPECT_EQ(steps.panelCloses, 1);
  // Stop and wait, a second, the removal (its stop refused: nothing left to
  // stop), four seconds, and a second after asking the other control panel to close.
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({0, 0, 2048, 1024, 0, 0, 4096, 1024}));
}

TEST_F(SetupRunTest, RemoveWhenNotInstalledStillCleansUp) {
  PutRunValue();
  // Nothing is registered, yet the run must still close the tray and the panels and delete the Run
  // value, so that leftovers without a service can be cleared too.
  const RecordingSteps steps = Run(SetupMode::Remove, false);
  EXPECT_EQ(steps.lines, (Lines{L"Tidewarden Service not installed..", L"Press OK to continue"}));
  EXPECT_FALSE(RunValueExists()) << "the Run value goes in any case";
  EXPECT_EQ(steps.trayCloses, 1);
  EXPECT_EQ(steps.panelCloses, 1);
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({1024})) << "no control panel to wait for";
}

TEST_F(SetupRunTest, RemoveOfAServiceThatWillNotStopReportsTheError) {
  Register(platform::kServiceRunning);
  SM().ignoresStop = true;
  const RecordingSteps steps = Run(SetupMode::Remove, false);
  EXPECT_EQ(steps.lines, (Lines{L"Error Removing Tidewarden Service...", L"Press OK to continue"}));
  ASSERT_NE(Service(), nullptr);
  // A service that is still running is only marked for deletion, so it is still found here. The
  // run reports an error although the mark has been set.
  EXPECT_TRUE(Service()->deletePending) << "deleted by the manager once it stops";
}

}  // namespace
