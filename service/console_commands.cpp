#include "service/console_commands.h"

#include <cstdint>
#include <cwctype>

#include "link/names.h"
#include "link/program_location.h"
#include "link/service_manager.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "service/service_events.h"
#include "service/trace_recorder.h"

namespace {

constexpr std::uint32_t kPathChars = 260;

void Print(const wchar_t* text) { platform::ConsoleWrite(text); }

// Text with the service name in place of its one "%s".
void PrintWithName(const wchar_t* before, const wchar_t* name, const wchar_t* after) {
  Print(before);
  Print(name);
  Print(after);
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

// The path without the double quotes that enclose it.
const wchar_t* Unquoted(wchar_t* path) {
  wchar_t* start = path;
  if (*start == L'"') {
    ++start;
    wchar_t* end = start;
    while (*end && *end != L'"') ++end;
    *end = 0;
  }
  return start;
}

void PrintUsage() {
  Print(L"-install : to install the service.\n\n");
  Print(L"-remove : to remove the service.\nIf service is running it will be stopped.\n\n");
  Print(L"-stop : to stop the service\n\n");
  Print(L"-start : starts the service.\nIf service is not installed it will be installed.\n\n");
  Print(L"-info : Current service status information.\n\n");
}

// The service is always registered with this program's own full path, quoted,
// so that the service manager never resolves a path with blanks differently.
void Reinstall(const wchar_t* ownPath) {
  if (IsInstalled(kServiceName)) {
    if (RemoveService(kServiceName))
      Print(L"Deleted the old installed Service.\nNow installing the new Service again...\nPlease wait...\n");
    else
      Print(L"Failed to delete the old Service installed");
  }
  wchar_t quoted[kPathChars + 3];
  std::uint32_t length = 0;
  quoted[length++] = L'"';
  for (const wchar_t* c = ownPath; *c; ++c) quoted[length++] = *c;
  quoted[length++] = L'"';
  quoted[length] = 0;
  if (InstallService(kServiceName, kServiceDisplayName, quoted)) {
    // The service's reports in the event log take their texts from this program.
    InstallEventSource(ownPath);
    Print(L"Service installed now verifying the installation...\r\n");
  }
  platform::Sleep(2048);
  if (IsInstalled(kServiceName))
    Print(L"Service sucessfully installed...\n");
  else
    Print(L"Error in getting Service status.\nService may not be installed properly...\n");
}

void Remove() {
  if (IsRunning(kServiceName)) {
    Print(L"Service is running...\nStopping the service...\n");
    StopAndCheck(kServiceName);
  }
  RemoveService(kServiceName);
  platform::Sleep(2048);
  if (IsInstalled(kServiceName)) {
    // Still there (it goes once it stops): so does its event source.
    Print(L"Failed to remove the service.....\n");
  } else {
    RemoveEventSource();
    Print(L"Sucessfully uninstalled the Service...\n");
  }
}

// Starts the service, first registering this program when the service is missing
// or registered from elsewhere. The comparison uses this program's full module
// path, not the possibly relative name it was started by.
void Start(const wchar_t* ownPath) {
  bool registeredHere = false;
  if (IsInstalled(kServiceName)) {
    wchar_t displayName[kServiceTextChars] = L"";
    wchar_t binaryPath[kServiceTextChars] = L"";
    if (QueryConfig(kServiceName, displayName, binaryPath))
      registeredHere = EqualsIgnoringCase(Unquoted(binaryPath), ownPath);
  }
  if (!registeredHere) Reinstall(ownPath);
  StartAndWait(kServiceName);
  if (IsRunning(kServiceName))
    Print(L"Service sucessfully installed and running...\n");
  else
    Print(L"Error in getting Service status.\nService may not be installed properly...\n");
}

// The service is registered from this program only when its full path is
// known and only administrators can change the file and its folder: the
// service runs it with the system's rights at every start.
bool MayRegister(const wchar_t* ownPath) {
  if (!*ownPath) {
    Print(L"Error in getting Service status.\nService may not be installed properly...\n");
    return false;
  }
  const ProgramLocation location = CheckProgramLocation(ownPath);
  if (location == ProgramLocation::AdministratorsOnly) return true;
  PrintWithName(L"The service is not registered from \"", ownPath, L"\": ");
  Print(LocationProblem(location));
  Print(L".\n");
  Print(kSafeFolderAdvice);
  Print(L".\n");
  return false;
}

void Stop() {
  StopAndCheck(kServiceName);
  platform::Sleep(1024);
  if (!IsInstalled(kServiceName)) {
    Print(L"Service is not installed....\n");
    return;
  }
  SendStop(kServiceName);
  StopAndCheck(kServiceName);
  if (IsRunning(kServiceName))
    Print(L"Failure to stop the Service.\n");
  else
    Print(L"Service Stopped successfully.\n");
}

void Info() {
  Print(L"\nTidewarden With Server Tune Technology.\n");
  if (IsInstalled(kServiceName)) {
    wchar_t displayName[kServiceTextChars] = L"";
    wchar_t binaryPath[kServiceTextChars] = L"";
    QueryConfig(kServiceName, displayName, binaryPath);
    PrintWithName(L"", kServiceName, L" is installed.\n");
    PrintWithName(L"Service display name is ", displayName, L"\n");
    PrintWithName(L"Service Executable Path is ", binaryPath, L"\n");
    PrintWithName(L"", kServiceName, IsRunning(kServiceName) ? L" is running.\n" : L" is not running currently.\n");
  } else {
    PrintWithName(L"", kServiceName, L" is not Installed.\n");
  }
  Print(L"\n");
  PrintUsage();
}

}  // namespace

void RunConsoleCommands(int argc, const wchar_t* const* args) {
  // Empty when the path does not fit: nothing is registered then.
  wchar_t ownPath[kPathChars] = L"";
  platform::ModulePath(ownPath, kPathChars);
  for (int i = 1; i < argc; ++i) {
    const wchar_t* arg = args[i];
    if (arg[0] != L'-' && arg[0] != L'/') continue;
    const wchar_t* command = arg + 1;
    if (EqualsIgnoringCase(command, L"install")) {
      if (MayRegister(ownPath)) Reinstall(ownPath);
    } else if (EqualsIgnoringCase(command, L"remove")) {
      Remove();
    } else if (EqualsIgnoringCase(command, L"start")) {
      if (MayRegister(ownPath)) Start(ownPath);
    } else if (EqualsIgnoringCase(command, L"info")) {
      Info();
    } else if (EqualsIgnoringCase(command, L"stop")) {
      Stop();
    } else if (EqualsIgnoringCase(command, L"record")) {
      // The file and the seconds follow; what is missing is reported, not taken
      // from the commands after it.
      auto operand = [&]() -> const wchar_t* {
        return i + 1 < argc && args[i + 1][0] != L'-' && args[i + 1][0] != L'/' ? args[++i] : nullptr;
      };
      const wchar_t* file = operand();
      const wchar_t* seconds = file ? operand() : nullptr;
      RunRecordCommand(file, seconds);
    } else {
      Print(L"\nUnknown arguments. Supported are..\n");
      PrintUsage();
    }
  }
}
