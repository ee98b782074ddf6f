// The simulated machine's file security: the owner and access list each path
// reports, and the user the programs run as.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace sim {

constexpr wchar_t kSidUsers[] = L"S-1-5-32-545";
constexpr wchar_t kSidAuthenticatedUsers[] = L"S-1-5-11";
constexpr wchar_t kSidEveryone[] = L"S-1-1-0";
constexpr wchar_t kSidCreatorOwner[] = L"S-1-3-0";
constexpr wchar_t kSidSomeUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1001";

// Full control; read and execute.
constexpr std::uint32_t kFullControl = 0x1F01FF;
constexpr std::uint32_t kReadExecute = 0x1200A9;
constexpr std::uint32_t kModify = 0x1301BF;

// What a folder under Program Files and the files in it report: the system and
// the administrators change them, users read and run them.
inline platform::FileSecurity AdministratorsOnly() {
  platform::FileSecurity security;
  security.owner = platform::kSidAdministrators;
  security.entries = {{true, 0, kFullControl, platform::kSidLocalSystem},
                      {true, 0, kFullControl, platform::kSidAdministrators},
                      {true, 0, kReadExecute, kSidUsers},
                      {true, platform::kEntryInheritOnly, 0x10000000, kSidCreatorOwner}};
  return security;
}

struct Files {
  // By path folded to lower case; a path not listed reports `others`.
  std::map<std::wstring, platform::FileSecurity> byPath;
  platform::FileSecurity others = AdministratorsOnly();
  std::set<std::wstring> unreadable;  // folded paths whose security cannot be read
  std::wstring currentUser = kSidSomeUser;
  std::vector<std::wstring> read;  // paths asked about, as given

  void Put(const std::wstring& path, platform::FileSecurity security);
  void Unreadable(const std::wstring& path);

  // Files the programs wrote, by path as given: their bytes so far. A path
  // listed here already exists.
  std::map<std::wstring, std::string> contents;
  std::set<std::wstring> uncreatable;  // paths whose creation is refused (access denied)
  std::size_t roomLeft = static_cast<std::size_t>(-1);  // bytes the disk still takes
  std::map<platform::Handle, std::wstring> open;       // open output files
  platform::Handle nextHandle = 0x6000;
};

// Closes an output file's handle; false when it is not one.
bool CloseOutputFile(platform::Handle handle);

}  // namespace sim
