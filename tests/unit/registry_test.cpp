/*
 * Tests CRegistry, the wrapper that opens one registry key and reads, writes and deletes values in
 * it, against the simulated machine. Values are planted through Machine() to bypass the wrapper,
 * then reached through a CRegistry that has to be opened first. The rights are set before the
 * object is built, because its default access mask depends on them.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/registry.h"
#include "sim_fixture.h"

namespace {

using RegistryTest = SimMachineTest;
const wchar_t kPath[] = L"SOFTWARE\\Quenvolt\\Tidewarden";

TEST_F(RegistryTest, DefaultAccessFollowsTheRights) {
  EXPECT_EQ(CRegistry(platform::kHiveLocalMachine).Access(), 0xF001Fu);
  Machine().administrator = false;
  EXPECT_EQ(CRegistry(platform::kHiveLocalMachine).Access(), 0xF0001u);
  // A mask passed by the caller is used as given, whatever the rights.
  EXPECT_EQ(CRegistry(platform::kHiveLocalMachine, 0x2001F).Access(), 0x2001Fu);
}

TEST_F(RegistryTest, HoldsTheHiveUntilOpenedAndCurrentUserWhenNoneIsGiven) {
  EXPECT_EQ(CRegistry(platform::kHiveLocalMachine).Key(), platform::kHiveLocalMachine);
  EXPECT_EQ(CRegistry().Key(), platform::kHiveCurrentUser);
  CRegistry key;
  // A hive of 0 means the one the object already holds, here the current user's, as the last check
  // confirms.
  ASSERT_TRUE(key.Open(0, kPath));
  EXPECT_TRUE(key.WriteDword(L"Probe", 1));
  EXPECT_EQ(Machine().Dword(platform::kHiveCurrentUser, kPath, L"Probe"), 1u);
}

TEST_F(RegistryTest, OpenCreatesAMissingKeyAndCloseClearsThePath) {
  CRegistry key(platform::kHiveLocalMachine);
  ASSERT_FALSE(Machine().KeyExists(platform::kHiveLocalMachine, kPath));
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, kPath));
  EXPECT_TRUE(Machine().KeyExists(platform::kHiveLocalMachine, kPath));
  EXPECT_EQ(std::wstring(key.Path()), kPath);
  key.Close();
  // After Close the object no longer holds even the hive it was built with; Key() is 0.
  EXPECT_EQ(key.Key(), 0u);
  EXPECT_EQ(std::wstring(key.Path()), L"");
  key.Close();  // nothing open: nothing happens
  EXPECT_EQ(Machine().OpenKeyCount(), 0u);
}

TEST_F(RegistryTest, ReopeningClosesTheEarlierKey) {
  CRegistry key(platform::kHiveLocalMachine);
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, kPath));
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, L"SOFTWARE\\Other"));
  // A count of 2 would mean that the second Open had leaked the first key.
  EXPECT_EQ(Machine().OpenKeyCount(), 1u);
}

TEST_F(RegistryTest, LongPathIsCutTo511Characters) {
  std::wstring longPath(600, L'k');
  CRegistry key(platform::kHiveLocalMachine);
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, longPath.c_str()));
  // The cut is silent: Open succeeds with 600 characters and only Path() shows that 511 were kept.
  EXPECT_EQ(std::wstring(key.Path()), longPath.substr(0, 511));
}

TEST_F(RegistryTest, ValuesOfAnyTypeExistButOnlyFourByteDwordsRead) {
  Machine().PutValue(platform::kHiveLocalMachine, kPath, L"Text", platform::kRegSz, {'a', 0});
  Machine().PutDword(platform::kHiveLocalMachine, kPath, L"Number", 42);
  CRegistry key(platform::kHiveLocalMachine);
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, kPath));
  EXPECT_TRUE(key.ValueExists(L"Text"));
  // Value names are matched without regard to letter case.
  EXPECT_TRUE(key.ValueExists(L"number"));
  EXPECT_FALSE(key.ValueExists(L"Missing"));

  // Set to 99 before each read, so that a 0 after a failed read proves ReadDword cleared the
  // output itself.
  std::uint32_t out = 99;
  EXPECT_TRUE(key.ReadDword(L"Number", out));
  EXPECT_EQ(out, 42u);
  out = 99;
  EXPECT_FALSE(key.ReadDword(L"Text", out));
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_FALSE(key.ReadDword(L"Missing", out));
  EXPECT_EQ(out, 0u);

  EXPECT_TRUE(key.DeleteValue(L"Number"));
  EXPECT_FALSE(key.ValueExists(L"Number"));
  // The second delete fails because the value is already gone.
  EXPECT_FALSE(key.DeleteValue(L"Number"));
}

TEST_F(RegistryTest, QueryOnlyAccessReadsButCannotWrite) {
  Machine().PutDword(platform::kHiveLocalMachine, kPath, L"Number", 42);
  Machine().administrator = false;
  // Built after the rights were dropped, so it gets the lesser default access, which allows
  // reading but neither writing nor deleting.
  CRegistry key(platform::kHiveLocalMachine);
  ASSERT_TRUE(key.Open(platform::kHiveLocalMachine, kPath));
  std::uint32_t out = 0;
  EXPECT_TRUE(key.ReadDword(L"Number", out));
  EXPECT_FALSE(key.WriteDword(L"Number", 7));
  EXPECT_FALSE(key.DeleteValue(L"Number"));
  EXPECT_EQ(Machine().Dword(platform::kHiveLocalMachine, kPath, L"Number"), 42u);
}

TEST_F(RegistryTest, EveryCallFailsWhenTheKeyCannotBeOpened) {
  // The value does exist, so the failures below come from the denied key and not from a missing
  // value.
  Machine().PutDword(platform::kHiveLocalMachine, kPath, L"Number", 42);
  Machine().registryDenied = true;
  CRegistry key(platform::kHiveLocalMachine);
  EXPECT_FALSE(key.Open(platform::kHiveLocalMachine, kPath));
  // A failed Open leaves 0 and not the hive, so later calls cannot act on the hive's root by
  // mistake.
  EXPECT_EQ(key.Key(), 0u);
  std::uint32_t out = 5;
  EXPECT_FALSE(key.ValueExists(L"Number"));
  EXPECT_FALSE(key.ReadDword(L"Number", out));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(key.WriteDword(L"Number", 1));
  EXPECT_FALSE(key.DeleteValue(L"Number"));
}

}  // namespace
