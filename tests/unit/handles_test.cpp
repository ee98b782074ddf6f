// The one owner of handles: each handle closed exactly once, whoever ends up
// holding it, and never the value that stands for "no handle".
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/handles.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "sim_fixture.h"

namespace {

// A handle kind whose "none" is not zero (as a failed CreateFileW gives
// INVALID_HANDLE_VALUE), recording every close.
std::vector<int> g_closed;
struct RecordedTraits {
  using Value = int;
  static Value None() { return -1; }
  static void Close(Value handle) { g_closed.push_back(handle); }
};
using Recorded = platform::Owned<RecordedTraits>;

class OwnedTest : public SimMachineTest {
 protected:
  void SetUp() override {
    SimMachineTest::SetUp();
    g_closed.clear();
  }
};

TEST_F(OwnedTest, EveryHandleIsClosedOnceByItsLastOwner) {
  {
    Recorded none;
    Recorded zero(0);  // zero is a handle like any other here
    EXPECT_FALSE(none);
    EXPECT_TRUE(zero);
  }
  EXPECT_EQ(g_closed, std::vector<int>({0})) << "none is never closed";

  g_closed.clear();
  {
    Recorded first(1);
    Recorded moved(std::move(first));
    EXPECT_FALSE(first);
    Recorded assigned(2);
    assigned = std::move(moved);  // closes 2, takes 1
    EXPECT_EQ(g_closed, std::vector<int>({2}));
    EXPECT_EQ(assigned.Get(), 1);
    Recorded& self = assigned;
    assigned = std::move(self);  // no change
    EXPECT_EQ(assigned.Get(), 1);
  }
  EXPECT_EQ(g_closed, std::vector<int>({2, 1}));

  g_closed.clear();
  {
    Recorded owner(3);
    owner.Reset(3);  // handed in again: kept open
    EXPECT_TRUE(g_closed.empty());
    owner.Reset(4);
    EXPECT_EQ(g_closed, std::vector<int>({3}));
    EXPECT_EQ(owner.Release(), 4);
    EXPECT_FALSE(owner);
    *owner.Receive() = 5;  // as a call that hands a handle out through a pointer
    int* place = owner.Receive();  // closes 5 first
    EXPECT_EQ(*place, -1);
    *place = 6;
  }
  EXPECT_EQ(g_closed, std::vector<int>({3, 5, 6})) << "4 was released, not closed";
}

TEST_F(OwnedTest, KernelAndRegistryHandlesOfTheSeamAreClosed) {
  const std::string name = "{owned-test}";
  {
    std::uint32_t error = 0;
    const platform::OwnedHandle mutex(platform::CreateNamedMutexA(name.c_str(), true, &error));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(Machine().mutexes[name], 1);
  }
  EXPECT_EQ(Machine().mutexes[name], 0) << "the mutex's handle was closed";

  Machine().PutDword(platform::kHiveLocalMachine, L"SOFTWARE\\Owned", L"Value", 7);
  {
    platform::OwnedRegKey key;
    ASSERT_EQ(platform::OpenRegKey(platform::kHiveLocalMachine, L"SOFTWARE\\Owned", platform::kKeyRead,
                                   key.Receive()),
              platform::kOk);
    EXPECT_EQ(Machine().OpenKeyCount(), 1u);
    // A second key into the same owner closes the first.
    ASSERT_EQ(platform::OpenRegKey(platform::kHiveLocalMachine, L"SOFTWARE\\Owned", platform::kKeyRead,
                                   key.Receive()),
              platform::kOk);
    EXPECT_EQ(Machine().OpenKeyCount(), 1u);
  }
  // The fixture checks that no key is left open.
}

}  // namespace
