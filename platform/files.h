// Who may change a file or folder: its owner and the entries of its access
// list, read from the file system, for the check that the programs are
// installed where only administrators and the system can replace them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Access rights of files and folders, with the system's numbers.
constexpr std::uint32_t kFileWriteData = 0x2;      // a folder: add a file
constexpr std::uint32_t kFileAppendData = 0x4;     // a folder: add a sub-folder
constexpr std::uint32_t kFileDeleteChild = 0x40;
constexpr std::uint32_t kRightDelete = 0x10000;
constexpr std::uint32_t kRightWriteDac = 0x40000;
constexpr std::uint32_t kRightWriteOwner = 0x80000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;

// Entry flags: the entry only passes to objects made inside (it grants nothing
// on the object itself).
constexpr std::uint32_t kEntryInheritOnly = 0x08;

// Well-known security identifiers, as text.
inline constexpr wchar_t kSidAdministrators[] = L"S-1-5-32-544";
inline constexpr wchar_t kSidLocalSystem[] = L"S-1-5-18";
inline constexpr wchar_t kSidPowerUsers[] = L"S-1-5-32-547";
// NT SERVICE\TrustedInstaller, which owns the system's own files.
inline constexpr wchar_t kSidTrustedInstaller[] =
    L"S-1-5-80-956008885-3418522649-1831038044-1850242285-2720532835";

struct AccessEntry {
  bool allows = true;            // an allow entry; false: a deny entry or a kind that grants nothing
  std::uint32_t flags = 0;       // inheritance flags
  std::uint32_t mask = 0;        // the rights
  std::wstring sid;              // who, as S-1-... text
};

struct FileSecurity {
  std::wstring owner;                // S-1-... text; empty when there is none
  bool hasAccessList = true;         // false: no access list at all, everyone may do anything
  std::vector<AccessEntry> entries;  // in the list's order
};

// The owner and access list of a file or folder. False, with *out untouched,
// when they cannot be read (no such file, no right to read them).
bool ReadFileSecurity(const wchar_t* path, FileSecurity* out);

// The user this process runs as, as S-1-... text; empty when it cannot be read.
std::wstring CurrentUserSid();

}  // namespace platform
