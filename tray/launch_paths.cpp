/*
 * Builds paths and command lines in the caller's buffers as plain text, without looking whether a
 * file exists. Lengths are worked out in full before the first write, which is what leaves the
 * outputs untouched on failure. To control the service, the tray window passes the text from
 * NetServiceArguments through SystemProgramCommand to CreateProcessW.
 */
#include "tray/launch_paths.h"

#include <cwchar>

#include "link/names.h"

const wchar_t kControlPanelFile[] = L"tw.exe";
const wchar_t kHelpFile[] = L"tidewarden.chm";
const wchar_t kNetProgram[] = L"net.exe";
const wchar_t kTaskManagerProgram[] = L"Taskmgr.exe";

bool PathBesideModule(const wchar_t* modulePath, const wchar_t* fileName, wchar_t* out, std::size_t capacity) {
  // The directory ends at the last separator; a bare drive ("C:twtray.exe")
  // names the drive's current directory and is refused like a bare name.
  const wchar_t* end = nullptr;
  for (const wchar_t* c = modulePath; *c; ++c)
    if (*c == L'\\' || *c == L'/') end = c + 1;
  if (!end) return false;
  const std::size_t directory = static_cast<std::size_t>(end - modulePath);
  const std::size_t name = std::wcslen(fileName);
  // "C:\Apps\" is 8 characters, so "tw.exe" needs a capacity of 15.
  if (directory + name + 1 > capacity) return false;
  std::wmemcpy(out, modulePath, directory);
  // The extra character is the terminator, so an empty name still ends the string.
  std::wmemcpy(out + directory, fileName, name + 1);
  return true;
}

bool SystemProgramCommand(const wchar_t* systemDir, const wchar_t* program, const wchar_t* arguments,
                          wchar_t* application, wchar_t* commandLine, std::size_t capacity) {
  std::size_t directory = std::wcslen(systemDir);
  if (directory == 0) return false;
  // A drive root already ends in a backslash; a second one must not be added.
  const bool separator = systemDir[directory - 1] == L'\\';
  const std::size_t path = directory + (separator ? 0 : 1) + std::wcslen(program);
  const std::size_t extra = arguments ? 1 + std::wcslen(arguments) : 0;
  // Both buffers share one capacity. A path of 27 with arguments of 10 needs 28 for the
  // application and 41 for the command line: two quotes, a blank and the terminator are added.
  if (path + 1 > capacity || path + 2 + extra + 1 > capacity) return false;
  std::swprintf(application, capacity, L"%ls%ls%ls", systemDir, separator ? L"" : L"\\", program);
  // Reads application back, so it must be filled first.
  std::swprintf(commandLine, capacity, L"\"%ls\"%ls%ls", application, arguments ? L" " : L"",
                arguments ? arguments : L"");
  return true;
}

bool NetServiceArguments(bool start, wchar_t* out, std::size_t capacity) {
  const wchar_t* verb = start ? L"START" : L"STOP";
  // A blank, two quotes and the terminator besides the verb and the name.
  if (std::wcslen(verb) + std::wcslen(kServiceName) + 4 > capacity) return false;
  std::swprintf(out, capacity, L"%ls \"%ls\"", verb, kServiceName);
  return true;
}
