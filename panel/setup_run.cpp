#include "panel/setup_run.h"

#include "link/names.h"
#include "link/program_location.h"
#include "link/service_manager.h"
#include "platform/sync.h"
#include "settings/registry.h"

namespace {

constexpr std::uint32_t kRunKeyAccess = 0x2001F;  // KEY_READ | KEY_WRITE

void InstallSteps(const SetupJob& job, SetupSteps& steps) {
  const wchar_t* name = job.serviceName;
  if (IsInstalled(name)) {
    steps.AddLine(L"Old service installed. Removing old service...");
    if (RemoveServiceAndWait(name)) {
      steps.AddLine(L"Deleted the old installed Service.");
      steps.AddLine(L"Now installing the new Service again.");
      steps.AddLine(L"Please wait...");
    } else {
      steps.AddLine(L"Failed to delete the old Service installed");
    }
  }
  // The service manager runs the path as a command line: quoted, so that a
  // blank in a folder name cannot make it run another program.
  const std::wstring quoted = L"\"" + job.serviceFilePath + L"\"";
  if (InstallService(name, job.displayName, quoted.c_str())) steps.AddLine(L"Installing Tidewarden Service...");
  if (IsInstalled(name))
    steps.AddLine(L"Tidewarden Service successfully installed...");
  else
    steps.AddLine(L"Error in getting Tidewarden Service status. Tidewarden Service may not be installed properly.");
  platform::Sleep(1024);
  if (IsInstalled(name)) {
    steps.AddLine(L"Starting Tidewarden Service..");
    StartAndWait(name);
    steps.StartTrayMonitor();
    steps.AddLine(L"Starting Tidewarden Tray Icon...");
  }
}

// The service runs its file with the system's rights at every start: it is
// registered only from where no user but an administrator can replace it.
bool MayRegister(const std::wstring& path, SetupSteps& steps) {
  const ProgramLocation location = CheckProgramLocation(path.c_str());
  if (location == ProgramLocation::AdministratorsOnly) return true;
  steps.AddLine(L"Tidewarden Service is not registered from \"" + path + L"\": " + LocationProblem(location) + L".");
  steps.AddLine(std::wstring(kSafeFolderAdvice) + L".");
  return false;
}

void DeleteRunValue() {
  CRegistry run(platform::kHiveLocalMachine, kRunKeyAccess);
  if (run.Open(platform::kHiveLocalMachine, kRunKeyPath)) run.DeleteValue(kRunValueName);
  run.Close();
}

void RemoveSteps(const SetupJob& job, SetupSteps& steps) {
  const wchar_t* name = job.serviceName;
  DeleteRunValue();

  StopAndCheck(name);
  platform::Sleep(1024);
  if (IsInstalled(name)) {
    RemoveServiceAndWait(name);
    platform::Sleep(4096);
    steps.AddLine(IsInstalled(name) ? L"Error Removing Tidewarden Service..." : L"Tidewarden Service removed successfully");
  } else {
    steps.AddLine(L"Tidewarden Service not installed..");
  }
  steps.CloseTrayMonitor();
  // The tray monitor writes its Run value again as it ends: gone for good only now.
  DeleteRunValue();
  if (steps.CloseControlPanels()) platform::Sleep(1024);
}

}  // namespace

void RunSetupSteps(const SetupJob& job, SetupSteps& steps) {
  if (job.mode == SetupMode::Remove) {
    RemoveSteps(job, steps);
  } else if (!job.serviceFileAvailable || job.serviceFilePath.empty()) {
    // Also a chosen file that could not be copied: nothing is registered.
    steps.AddLine(L"Tidewarden Service file \"twsrv.exe\" not found in current path.");
    steps.AddLine(L"Installation will not continue..");
  } else if (!MayRegister(job.serviceFilePath, steps)) {
    steps.AddLine(L"Installation will not continue..");
  } else {
    InstallSteps(job, steps);
  }
  steps.AddLine(L"Press OK to continue");
}
