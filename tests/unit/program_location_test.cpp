// Where the programs may live: the rule that only administrators and the system
// may change a program that runs with the system's rights or in every session,
// checked on the file and its folder as the simulated file system reports them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "link/program_location.h"
#include "sim_fixture.h"

namespace {

using platform::AccessEntry;
using platform::FileSecurity;

const std::wstring kFolder = L"C:\\Tidewarden";
const std::wstring kFile = L"C:\\Tidewarden\\twsrv.exe";
// A user other than the one the programs run as.
const wchar_t kOtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1002";

FileSecurity With(AccessEntry extra) {
  FileSecurity security = sim::AdministratorsOnly();
  security.entries.push_back(extra);
  return security;
}

FileSecurity OwnedBy(const wchar_t* owner) {
  FileSecurity security = sim::AdministratorsOnly();
  security.owner = owner;
  return security;
}

using ProgramLocationTest = SimMachineTest;

TEST_F(ProgramLocationTest, OnlyAdministratorsAndTheSystemMayChangeTheFileAndItsFolder) {
  constexpr std::uint32_t kInherited = 0x10 | 0x03;  // inherited, to files and folders
  FileSecurity noList = sim::AdministratorsOnly();
  noList.hasAccessList = false;
  FileSecurity trustedInstaller;
  trustedInstaller.owner = platform::kSidTrustedInstaller;
  trustedInstaller.entries = {{true, 0, sim::kFullControl, platform::kSidTrustedInstaller},
                              {true, 0, sim::kReadExecute, sim::kSidUsers}};
  struct Case {
    const char* what;
    bool onFolder;  // the security below is the folder's (else the file's)
    FileSecurity security;
    ProgramLocation expected;
  };
  const Case cases[] = {
      {"as setup leaves Program Files", false, sim::AdministratorsOnly(), ProgramLocation::AdministratorsOnly},
      {"owned by TrustedInstaller", true, trustedInstaller, ProgramLocation::AdministratorsOnly},
      // Windows XP's Program Files.
      {"folder: power users modify", true, With({true, kInherited, sim::kModify, L"S-1-5-32-547"}),
       ProgramLocation::AdministratorsOnly},
      {"SIDs in other letter case", false, OwnedBy(L"s-1-5-32-544"), ProgramLocation::AdministratorsOnly},
      // A folder made at the root of a drive inherits the users' right to change it.
      {"folder: authenticated users modify", true, With({true, kInherited, sim::kModify, sim::kSidAuthenticatedUsers}),
       ProgramLocation::OthersCanChange},
      {"file: users write data", false, With({true, 0, 0x2, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"file: everyone appends", false, With({true, 0, 0x4, sim::kSidEveryone}), ProgramLocation::OthersCanChange},
      {"folder: users add sub-folders", true, With({true, 0, 0x4, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"folder: users delete children", true, With({true, 0, 0x40, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"file: users delete", false, With({true, 0, 0x10000, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"file: users change the access list", false, With({true, 0, 0x40000, sim::kSidUsers}),
       ProgramLocation::OthersCanChange},
      {"file: users take ownership", false, With({true, 0, 0x80000, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"folder: users generic write", true, With({true, 0, 0x40000000, sim::kSidUsers}),
       ProgramLocation::OthersCanChange},
      {"folder: users generic all", true, With({true, 0, 0x10000000, sim::kSidUsers}), ProgramLocation::OthersCanChange},
      {"file: an entry of unknown holder", false, With({true, 0, 0x2, L""}), ProgramLocation::OthersCanChange},
      {"folder owned by a user", true, OwnedBy(kOtherUser), ProgramLocation::OthersCanChange},
      {"file without owner", false, OwnedBy(L""), ProgramLocation::OthersCanChange},
      {"file without access list", false, noList, ProgramLocation::OthersCanChange},
      // Entries that grant nothing on the object itself.
      {"folder: users full control for what is made inside only", true,
       With({true, platform::kEntryInheritOnly | 0x3, sim::kFullControl, sim::kSidUsers}),
       ProgramLocation::AdministratorsOnly},
      {"file: users denied writing", false, With({false, 0, 0x2, sim::kSidUsers}), ProgramLocation::AdministratorsOnly},
      {"file: users read and run", false, With({true, 0, sim::kReadExecute, sim::kSidEveryone}),
       ProgramLocation::AdministratorsOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    Machine().files.Put(c.onFolder ? kFolder : kFile, c.security);
    EXPECT_EQ(CheckProgramLocation(kFile.c_str()), c.expected);
    if (c.expected == ProgramLocation::AdministratorsOnly) {
      EXPECT_EQ(Machine().files.read, std::vector<std::wstring>({kFile, kFolder})) << "both looked at";
    }
  }
}

// The administrator running the check (setup, twsrv) is trusted with what it
// made itself; the same user without administrative rights is not.
TEST_F(ProgramLocationTest, TheRunningAdministratorIsTrustedOnlyWithTheRights) {
  FileSecurity own = With({true, 0, sim::kFullControl, sim::kSidSomeUser});
  own.owner = sim::kSidSomeUser;
  for (bool administrator : {true, false}) {
    SCOPED_TRACE(administrator);
    sim::Reset();
    Machine().administrator = administrator;
    Machine().files.currentUser = sim::kSidSomeUser;
    Machine().files.Put(kFolder, own);
    Machine().files.Put(kFile, own);
    EXPECT_EQ(CheckProgramLocation(kFile.c_str()),
              administrator ? ProgramLocation::AdministratorsOnly : ProgramLocation::OthersCanChange);
  }
  // Another user's entry stays untrusted whoever runs the check.
  sim::Reset();
  Machine().files.currentUser = L"S-1-5-21-1-2-3-500";
  Machine().files.Put(kFile, own);
  EXPECT_EQ(CheckProgramLocation(kFile.c_str()), ProgramLocation::OthersCanChange);
}

TEST_F(ProgramLocationTest, SecurityThatCannotBeReadIsNotTrusted) {
  for (const std::wstring& unreadable : {kFile, kFolder}) {
    sim::Reset();
    Machine().files.Unreadable(unreadable);
    EXPECT_EQ(CheckProgramLocation(kFile.c_str()), ProgramLocation::Unreadable);
  }
  EXPECT_EQ(CheckProgramLocation(L"twsrv.exe"), ProgramLocation::Unreadable) << "no folder to check";
  EXPECT_EQ(CheckProgramLocation(L""), ProgramLocation::Unreadable);
}

TEST_F(ProgramLocationTest, TheFolderOfAPath) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {L"C:\\Program Files\\Tidewarden\\twsrv.exe", L"C:\\Program Files\\Tidewarden"},
      {L"C:\\twsrv.exe", L"C:\\"},  // the root keeps its backslash: "C:" is the drive's current folder
      {L"\\\\server\\share\\twsrv.exe", L"\\\\server\\share"},
      {L"D:/tools/twsrv.exe", L"D:/tools"},
      {L"twsrv.exe", L""},
      {L"\\twsrv.exe", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder);
}

}  // namespace
