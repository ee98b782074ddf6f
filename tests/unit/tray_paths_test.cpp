// The tray monitor's Run value on the simulated registry, and the full paths of
// the programs and files it starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/names.h"
#include "sim_fixture.h"
#include "tray/launch_paths.h"
#include "tray/run_value.h"

namespace {

// Covers two separate things: the write of the monitor's Run value, and the building of full paths
// and command lines in plain buffers. The registry tests run on the simulated machine, whose state
// sits behind Machine(); loops call sim::Reset() so that no case sees what the one before it
// wrote. The path tests touch no machine state. They fill the output with a marker text first, so
// a refusal can be told from a partial write. Capacities are counted in characters and include the
// terminator.
const std::wstring kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

using TrayRunValueTest = SimMachineTest;

// Gives a marker text instead of failing, so the caller's comparison prints what was wrong with
// the value. The size must be a whole number of characters before the copy, or memcpy would write
// past the string made for it. Empty data ends as "<no terminator>". Just one terminator is
// removed, so a second one would stay in the text and spoil the comparison.
std::wstring StoredRunValue(const sim::RegistryValue* value) {
  if (!value || value->type != platform::kRegSz || value->data.size() % sizeof(wchar_t)) return L"<not REG_SZ>";
  std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(&text[0], value->data.data(), value->data.size());
  if (text.empty() || text.back() != L'\0') return L"<no terminator>";
  text.pop_back();
  return text;
}

// Windows splits an unquoted command line at blanks and would try "C:\Program" first, so a path
// with a blank has to be stored in quotes. A path without one is stored bare.
TEST_F(TrayRunValueTest, HoldsTheFullPathQuotedWhenItHasBlanks) {
  struct Case {
    const wchar_t* module;
    const wchar_t* stored;
  };
  const Case cases[] = {
      {L"C:\\Tidewarden\\twtray.exe", L"C:\\Tidewarden\\twtray.exe"},
      {L"C:\\Program Files\\Tidewarden\\twtray.exe", L"\"C:\\Program Files\\Tidewarden\\twtray.exe\""},
      {L"\\\\server\\tools share\\twtray.exe", L"\"\\\\server\\tools share\\twtray.exe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module, c.module + std::wcslen(c.module)));
    // Without this, FindValue could return the value written by the case before and hide a write
    // that did not happen.
    sim::Reset();
    WriteRunValue(c.module);
    const sim::RegistryValue* value = Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Tidewarden");
    // An ASSERT, because the next lines dereference the pointer; it ends the whole test and not
    // just this case.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->name, L"Tidewarden");
    EXPECT_EQ(StoredRunValue(value), c.stored);
    // Its length in bytes counts the terminator: 2 * characters + 2 on Windows.
    EXPECT_EQ(value->data.size(), (std::wcslen(c.stored) + 1) * sizeof(wchar_t));
    // The key must be closed again after a successful write as well as after a refused one.
    EXPECT_EQ(Machine().OpenKeyCount(), 0u);
  }
}

// The neighbour value shows that the write sets a single value inside the existing key; making the
// key afresh would lose the entries of other programs.
TEST_F(TrayRunValueTest, ReplacesItsOwnValueAndLeavesTheOthers) {
  Machine().PutString(platform::kHiveLocalMachine, kRunKey, L"Other", L"C:\\other.exe");
  Machine().PutString(platform::kHiveLocalMachine, kRunKey, L"Tidewarden", L"C:\\old\\twtray.exe");
  WriteRunValue(L"C:\\new\\twtray.exe");
  EXPECT_EQ(StoredRunValue(Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Tidewarden")),
            L"C:\\new\\twtray.exe");
  EXPECT_EQ(StoredRunValue(Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Other")), L"C:\\other.exe");
}

// The value starts the monitor in every user's session: a monitor that other
// users can change (the file or its folder) is not put there, and an older
// value is left as it was.
TEST_F(TrayRunValueTest, NeverNamesAMonitorOtherUsersCanChange) {
  const std::wstring folder = L"C:\\Tidewarden";
  const std::wstring module = folder + L"\\twtray.exe";
  // Starts from the administrators-only permissions and adds one entry that lets authenticated
  // users modify, so this entry alone must cause the refusal.
  platform::FileSecurity usersModify = sim::AdministratorsOnly();
  usersModify.entries.push_back({true, 0x13, sim::kModify, sim::kSidAuthenticatedUsers});
  // First the file alone is changeable, then its folder alone: either is enough to refuse. The
  // folder counts because whoever can modify it can replace the file inside it.
  for (const std::wstring& changeable : {module, folder}) {
    SCOPED_TRACE(std::string(changeable.begin(), changeable.end()));
    sim::Reset();
    Machine().PutString(platform::kHiveLocalMachine, kRunKey, L"Tidewarden", L"C:\\old\\twtray.exe");
    Machine().files.Put(changeable, usersModify);
    WriteRunValue(module.c_str());
    EXPECT_EQ(StoredRunValue(Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Tidewarden")),
              L"C:\\old\\twtray.exe");
    // The value put there by PutString above does not count, so zero means that WriteRunValue
    // itself wrote nothing, not even the old text again.
    EXPECT_EQ(Machine().registryWrites, 0u);
    EXPECT_EQ(Machine().OpenKeyCount(), 0u);
  }
  // This time no older value is put in place, so a null result proves that nothing was written.
  // Permissions that cannot be read are treated like permissions that are too wide.
  sim::Reset();
  Machine().files.Unreadable(folder);
  WriteRunValue(module.c_str());
  EXPECT_EQ(Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Tidewarden"), nullptr)
      << "nor one whose permissions cannot be read";
}

// The key is opened or created before the missing path stops the write, and creating a key is not
// counted in registryWrites.
TEST_F(TrayRunValueTest, WithoutAModulePathTheKeyIsMadeButNothingWritten) {
  WriteRunValue(nullptr);
  EXPECT_TRUE(Machine().KeyExists(platform::kHiveLocalMachine, kRunKey));
  EXPECT_EQ(Machine().FindValue(platform::kHiveLocalMachine, kRunKey, L"Tidewarden"), nullptr);
  EXPECT_EQ(Machine().registryWrites, 0u);
}

TEST_F(TrayRunValueTest, WithoutRightsNothingHappensAndNothingFails) {
  Machine().registryDenied = true;
  WriteRunValue(L"C:\\Tidewarden\\twtray.exe");
  // Lifted before the checks, so that they look at the registry itself and not at the simulated
  // denial.
  Machine().registryDenied = false;
  EXPECT_FALSE(Machine().KeyExists(platform::kHiveLocalMachine, kRunKey));
  EXPECT_EQ(Machine().registryWrites, 0u);
}

// The capacity passed in is smaller than the real array of 16, so the limit under test is the
// argument. In the first call the bare path would fit in 11 with its terminator; it is the two
// quotes that make it too long. "C:\ab.exe" has 9 characters and fits 10 exactly.
TEST(TrayRunValueText, RefusesWhatDoesNotFit) {
  wchar_t out[16] = L"keep";
  EXPECT_FALSE(RunValueText(L"C:\\a b.exe", out, 11));  // 10 characters, 2 quotes, terminator
  EXPECT_EQ(std::wstring(out), L"keep");
  EXPECT_TRUE(RunValueText(L"C:\\ab.exe", out, 10));
  EXPECT_EQ(std::wstring(out), L"C:\\ab.exe");
}

// The result is the module path up to and including its last backslash, followed by the file name.
// An empty file name therefore gives the folder with its backslash. "C:twtray.exe" has a drive but
// no backslash; it is relative to that drive's current directory and is refused like a bare name.
TEST(TrayLaunchPaths, FilesBesideTheModule) {
  struct Case {
    const wchar_t* module;
    const wchar_t* file;
    const wchar_t* expected;  // null: refused
  };
  const Case cases[] = {
      {L"C:\\Program Files\\Tidewarden\\twtray.exe", L"tw.exe", L"C:\\Program Files\\Tidewarden\\tw.exe"},
      {L"C:\\Program Files\\Tidewarden\\twtray.exe", L"tidewarden.chm",
       L"C:\\Program Files\\Tidewarden\\tidewarden.chm"},
      {L"C:\\twtray.exe", L"tw.exe", L"C:\\tw.exe"},
      {L"\\\\server\\share\\tw\\twtray.exe", L"tw.exe", L"\\\\server\\share\\tw\\tw.exe"},
      {L"C:\\Tidewarden\\twtray.exe", L"", L"C:\\Tidewarden\\"},
      // No directory: a bare name would be looked for in the current directory.
      {L"twtray.exe", L"tw.exe", nullptr},
      {L"C:twtray.exe", L"tw.exe", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.module, c.module + std::wcslen(c.module)));
    wchar_t out[64] = L"untouched";
    EXPECT_EQ(PathBesideModule(c.module, c.file, out, 64), c.expected != nullptr);
    EXPECT_EQ(std::wstring(out), c.expected ? c.expected : L"untouched");
  }
  wchar_t tight[16] = L"untouched";
  EXPECT_FALSE(PathBesideModule(L"C:\\Tidewarden\\twtray.exe", L"tw.exe", tight, 16));  // needs 21
  // The module path has 18 characters, more than the capacity of 15. Only the result counts, 14
  // characters and the terminator, so the module path must not be copied whole into the output and
  // cut there.
  EXPECT_TRUE(PathBesideModule(L"C:\\Tide\\twtray.exe", L"tw.exe", tight, 15));        // exactly 15
  EXPECT_EQ(std::wstring(tight), L"C:\\Tide\\tw.exe");
}

// One call yields two texts: the bare path of the program, and a command line with that path in
// quotes, then a blank and the arguments. Null arguments add no trailing blank, and a system
// directory that already ends in a backslash, such as "C:\", gets no second one.
TEST(TrayLaunchPaths, SystemProgramsByTheirFullQuotedPath) {
  struct Case {
    const wchar_t* systemDir;
    const wchar_t* program;
    const wchar_t* arguments;
    const wchar_t* application;
    const wchar_t* commandLine;
  };
  wchar_t start[64], stop[64];
  // The table below holds pointers to these two buffers, which have no initial value, so both must
  // be filled before a case is read.
  ASSERT_TRUE(NetServiceArguments(true, start, 64));
  ASSERT_TRUE(NetServiceArguments(false, stop, 64));
  const Case cases[] = {
      {L"C:\\WINDOWS\\system32", kNetProgram, start, L"C:\\WINDOWS\\system32\\net.exe",
       L"\"C:\\WINDOWS\\system32\\net.exe\" START \"Tidewarden Service\""},
      {L"C:\\WINDOWS\\system32", kNetProgram, stop, L"C:\\WINDOWS\\system32\\net.exe",
       L"\"C:\\WINDOWS\\system32\\net.exe\" STOP \"Tidewarden Service\""},
      {L"D:\\Win NT\\System32", kTaskManagerProgram, nullptr, L"D:\\Win NT\\System32\\Taskmgr.exe",
       L"\"D:\\Win NT\\System32\\Taskmgr.exe\""},
      {L"C:\\", kTaskManagerProgram, nullptr, L"C:\\Taskmgr.exe", L"\"C:\\Taskmgr.exe\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.application, c.application + std::wcslen(c.application)));
    wchar_t application[128], commandLine[128];
    ASSERT_TRUE(SystemProgramCommand(c.systemDir, c.program, c.arguments, application, commandLine, 128));
    EXPECT_EQ(std::wstring(application), c.application);
    EXPECT_EQ(std::wstring(commandLine), c.commandLine);
  }
  // Ties the name spelled out in the table to kServiceName. The quotes keep a name with a blank
  // together as one argument.
  EXPECT_NE(std::wstring(start).find(L"\"" + std::wstring(kServiceName) + L"\""), std::wstring::npos);
  // START "Tidewarden Service" is 26 characters and needs 27 with the terminator.
  wchar_t tight[27] = L"untouched";
  EXPECT_FALSE(NetServiceArguments(true, tight, 26));
  EXPECT_EQ(std::wstring(tight), L"untouched");
  EXPECT_TRUE(NetServiceArguments(true, tight, 27));
  EXPECT_EQ(std::wstring(tight), L"START \"Tidewarden Service\"");

  wchar_t application[32] = L"untouched", commandLine[32] = L"untouched";
  // Without a system directory no full path can be made, and the call is refused rather than
  // giving a name that Windows would have to search for.
  EXPECT_FALSE(SystemProgramCommand(L"", kNetProgram, nullptr, application, commandLine, 32));
  // 29 characters of command line and the terminator need 30.
  EXPECT_FALSE(SystemProgramCommand(L"C:\\WINDOWS\\system32", kNetProgram, nullptr, application, commandLine, 29));
  // The application path needs only 28 characters with its terminator and would have fitted in 29,
  // yet it is untouched too: both texts are written or neither is.
  EXPECT_EQ(std::wstring(application) + std::wstring(commandLine), L"untoucheduntouched");
  EXPECT_TRUE(SystemProgramCommand(L"C:\\WINDOWS\\system32", kNetProgram, nullptr, application, commandLine, 30));
}

}  // namespace
