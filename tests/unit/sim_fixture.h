// A fresh simulated machine for every test, and short ways to read the store.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/sim/machine.h"
#include "settings/prg_options.h"

// Resets the machine before each test and fails a test that leaves a registry key open, so a
// derived fixture with its own TearDown must call this one. The readers return an empty optional
// for a missing value, which keeps it apart from a stored 0.
class SimMachineTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Reset(); }
  void TearDown() override { EXPECT_EQ(sim::TheMachine().OpenKeyCount(), 0u) << "a registry key was left open"; }

  sim::Machine& Machine() { return sim::TheMachine(); }

  std::optional<std::uint32_t> Stored(const std::wstring& name) const {
    return sim::TheMachine().Dword(platform::kHiveLocalMachine, kSettingsKeyPath, name);
  }
  std::optional<std::uint32_t> StoredForUser(const std::wstring& name) const {
    return sim::TheMachine().Dword(platform::kHiveCurrentUser, kSettingsKeyPath, name);
  }
  void Store(const std::wstring& name, std::uint32_t value) {
    sim::TheMachine().PutDword(platform::kHiveLocalMachine, kSettingsKeyPath, name, value);
  }
};
