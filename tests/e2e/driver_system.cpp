// twdriver commands for the system around the programs: what it reports of
// memory and rights, the settings objects on the real registry, starting and
// ending processes, and what a program file carries (version, manifest,
// strings).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/rights.h"
#include "settings/prg_options.h"
#include "tests/e2e/driver.h"

namespace driver {

// Returns the new process's id, or 0 when it could not be started. The arguments are joined with
// single blanks and put in as they are, so one that contains a blank must come with its own quotes
// to arrive as one.
unsigned long StartProgram(const std::wstring& argv0, const wchar_t* program,
                           const std::vector<std::wstring>& arguments) {
  // The quoted first word is only what the program sees as its own name; which file runs is
  // decided by the program parameter, so the two may differ.
  std::wstring commandLine = L"\"" + argv0 + L"\"";
  for (const std::wstring& argument : arguments) commandLine += L" " + argument;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  if (!CreateProcessW(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
    return 0;
  }
  // Closing the handles does not end the process; it runs on, and callers know it by its id alone.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return process.dwProcessId;
}

int MemoryCommand(const Args&) {
  MEMORYSTATUS basic{};
  basic.dwLength = sizeof basic;
  GlobalMemoryStatus(&basic);
  // The extended call fails unless dwLength is set first. The older call returns nothing, so only
  // this one can make the command fail.
  MEMORYSTATUSEX extended{};
  extended.dwLength = sizeof extended;
  if (!GlobalMemoryStatusEx(&extended)) return 1;
  std::printf("basic_total %lu\nextended_total %llu\n", static_cast<unsigned long>(basic.dwTotalPhys),
              static_cast<unsigned long long>(extended.ullTotalPhys));
  return 0;
}

// A wrong word ends with 2 before any settings object is made.
int SettingsCommand(const Args& args) {
  CPrgOptions::Flavour which;
  if (std::wcscmp(args.Text(0), L"panel") == 0)
    which = CPrgOptions::Flavour::ControlPanel;
  else if (std::wcscmp(args.Text(0), L"service") == 0)
    which = CPrgOptions::Flavour::Service;
  else {
    std::fputs("twdriver settings: panel or service\n", stderr);
    return 2;
  }
  CPrgOptions options(which);
  std::printf("can_write %d\nphysical %llu\n", options.CanWrite() ? 1 : 0,
              static_cast<unsigned long long>(options.PhysicalBytes()));
  return 0;
}

int PanelSettingsCommand(const Args&) {
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  std::printf("mode %u\nmax_cache_size %u\nvista_check %u\n", options.GetSettings(), options.GetMaxCacheSize(),
              options.GetVistaCheckMsgBox());
  return 0;
}

// The exit code is 0 whatever SetSettings returns, so a case has to read the printed result.
int SetModeCommand(const Args& args) {
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  const std::uint32_t result = options.SetSettings(static_cast<std::uint32_t>(args.Number(0)));
  std::printf("can_write %d\nresult %u\n", options.CanWrite() ? 1 : 0, result);
  return 0;
}

int RightsCommand(const Args&) {
  std::printf("admin %d\n", platform::IsAdministrator() ? 1 : 0);
  return 0;
}

// Starts this program again with the given arguments under the limited token
// that is linked to the elevated one, waits for it and passes on its exit code.
int LimitedCommand(const Args& args) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &token)) {
    std::fprintf(stderr, "OpenProcessToken failed: %lu\n", GetLastError());
    return 1;
  }
  TOKEN_LINKED_TOKEN linked{};
  DWORD length = 0;
  // A linked token exists only where Windows has split the user's rights in two; otherwise this
  // fails and the command ends with 1. The handle it hands back belongs to this process and is
  // closed once the child has been started.
  if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &length)) {
    std::fprintf(stderr, "GetTokenInformation(TokenLinkedToken) failed: %lu\n", GetLastError());
    CloseHandle(token);
    return 1;
  }
  CloseHandle(token);

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
  // Unlike in StartProgram, each argument gets its own quotes, so blanks survive: "start" and "a
  // b" become "start" "a b" after the program's path.
  for (const std::wstring& argument : args.From(0)) commandLine += L" \"" + argument + L"\"";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Handles are inherited (TRUE), so that what the child prints goes where this program's
  // redirected output goes.
  const BOOL started = CreateProcessAsUserW(linked.LinkedToken, self, &commandLine[0], nullptr, nullptr, TRUE, 0,
                                            nullptr, nullptr, &startup, &process);
  CloseHandle(linked.LinkedToken);
  if (!started) {
    std::fprintf(stderr, "CreateProcessAsUserW failed: %lu\n", GetLastError());
    return 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // Stays 1, a failure, if the exit code cannot be read.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The first argument serves both as the file to run and as the name the program sees.
int StartCommand(const Args& args) {
  const DWORD pid = StartProgram(args.Text(0), args.Text(0), args.From(1));
  if (pid) std::printf("pid %lu\n", pid);
  return pid ? 0 : 1;
}

// Runs the second argument under the name given first: with a.exe, C:\b.exe and x, the file
// C:\b.exe runs with the command line "a.exe" x.
int StartAsCommand(const Args& args) {
  const DWORD pid = StartProgram(args.Text(0), args.Text(1), args.From(2));
  if (pid) std::printf("pid %lu\n", pid);
  return pid ? 0 : 1;
}

// Ends a process at once (a test is over with it) and waits until it is gone.
int TerminateCommand(const Args& args) {
  // SYNCHRONIZE is needed for the wait below, PROCESS_TERMINATE for the ending itself.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(args.Number(0)));
  if (!process) return 1;
  // TerminateProcess only sets the ending going, hence the wait, which lasts five seconds at most.
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  return 0;
}

// Whether a process runs, and its program file: Wine hands a process id to
// the next process soon after, so a case checks that the id is still its own.
int ProcessAliveCommand(const Args& args) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(args.Number(0)));
  DWORD code = 0;
  // An ended process can still be opened while another handle to it exists, so opening it proves
  // nothing; the exit code decides.
  const bool alive = process && GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  // Stays empty for a process that is not alive, so the image line is printed in either case.
  wchar_t image[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  if (alive) QueryFullProcessImageNameW(process, 0, image, &size);
  if (process) CloseHandle(process);
  std::printf("alive %d\nimage %ls\n", alive ? 1 : 0, image);
  return 0;
}

int VersionCommand(const Args& args) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(args.Text(0), &ignored);
  if (!size) {
    std::fprintf(stderr, "GetFileVersionInfoSizeW failed: %lu\n", GetLastError());
    return 1;
  }
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(args.Text(0), 0, size, &block[0])) return 1;
  wchar_t* text = nullptr;
  UINT length = 0;
  // The text points into block, so it is not freed and is good only as long as block lives. Only
  // the US English Unicode strings are looked up.
  if (!VerQueryValueW(&block[0], L"\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&text),
                      &length))
    return 1;
  std::printf("FileVersion %ls\n", text);
  return 0;
}

int ManifestCommand(const Args& args) {
  // Loaded as data, the file's resources can be read without running its code.
  HMODULE module = LoadLibraryExW(args.Text(0), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  int rc = 1;
  // Resource type 24 is RT_MANIFEST. Without such a resource, or without a level in it, rc stays
  // 1.
  if (HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // The resource has no closing zero, so its length must come from SizeofResource.
    const std::string text(data, SizeofResource(module, resource));
    std::size_t at = text.find("requestedExecutionLevel level=\"");
    const std::size_t controls = text.find("Microsoft.Windows.Common-Controls");
    if (at != std::string::npos) {
      // 31 is the length of the searched text with its opening quote, so at now stands on the
      // level's first letter; level="asInvoker" prints asInvoker.
      at += 31;
      std::printf("level %s\n", text.substr(at, text.find('"', at) - at).c_str());
      std::printf("common_controls %d\n", controls != std::string::npos ? 1 : 0);
      rc = 0;
    }
  }
  FreeLibrary(module);
  return rc;
}

int StringCommand(const Args& args) {
  HMODULE module = LoadLibraryExW(args.Text(0), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  // A number without a string leaves this empty, and the command still ends with 0.
  wchar_t text[512] = L"";
  LoadStringW(module, static_cast<UINT>(args.Number(1)), text, 512);
  FreeLibrary(module);
  std::printf("text %ls\n", text);
  return 0;
}

// What the event log's reader shows for a report of a source whose message file
// is FILE: the message of that number in FILE's message table (US English), the
// report's strings put in for %1, %2 ...
int EventMessageCommand(const Args& args) {
  HMODULE module = LoadLibraryExW(args.Text(0), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return 1;
  // Must outlive the FormatMessageW call, since arguments holds only pointers into these strings.
  const std::vector<std::wstring> inserts = args.From(2);
  std::vector<DWORD_PTR> arguments;
  for (const std::wstring& insert : inserts) arguments.push_back(reinterpret_cast<DWORD_PTR>(insert.c_str()));
  DWORD flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  // Without strings there is no array to read from, so %1 and the like stay in the text as they
  // are.
  if (inserts.empty()) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(flags, module, static_cast<DWORD>(args.Number(1)), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                     reinterpret_cast<wchar_t*>(&text), 0,
                     arguments.empty() ? nullptr : reinterpret_cast<va_list*>(arguments.data()));
  // Kept before FreeLibrary, which may change the last error.
  const DWORD error = GetLastError();
  FreeLibrary(module);
  if (length == 0) {
    std::printf("error %lu\n", error);
    return 1;
  }
  std::wstring message(text, length);
  LocalFree(text);
  std::size_t start = 0;
  // A line break at the end gives no empty last line: "a\r\nb\r\n" has 6 characters, prints a and
  // b, and start reaches 6.
  while (start < message.size()) {
    std::size_t end = message.find(L"\r\n", start);
    if (end == std::wstring::npos) end = message.size();
    std::printf("line %ls\n", message.substr(start, end - start).c_str());
    start = end + 2;
  }
  return 0;
}

int RegisteredMessageCommand(const Args& args) {
  std::printf("id %u\n", RegisterWindowMessageW(args.Text(0)));
  return 0;
}

// From FOLDER as the current directory, whether a library that only FOLDER
// holds loads by its bare name, before and after the programs' start-up switch.
int LibrarySearchCommand(const Args& args) {
  if (!SetCurrentDirectoryW(args.Text(0))) return 1;
  const wchar_t* library = args.Text(1);
  // The library is freed after each try; if it stayed loaded, the second try would find it by name
  // without searching.
  auto loads = [library] {
    HMODULE module = LoadLibraryW(library);
    if (module) FreeLibrary(module);
    return module ? 1 : 0;
  };
  const int before = loads();
  const bool switched = platform::KeepLibrariesOutOfCurrentDirectory();
  std::printf("loaded_before %d\nswitched %d\nloaded_after %d\n", before, switched ? 1 : 0, loads());
  return 0;
}

}  // namespace driver
