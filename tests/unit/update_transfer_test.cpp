// The update library's transfer limits and the lifetime of a transfer's state,
// which a worker thread shares with the call that started it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "update/shared_state.h"
#include "update/transfer_rules.h"

namespace {

struct MaxBytesCase {
  const char* value;
  std::uint64_t cap;
};

TEST(UpdateTransferLimits, MaxBytesOptionLowersTheCapOnly) {
  constexpr std::uint64_t kDefault = 256ull * 1024 * 1024;
  EXPECT_EQ(kDefaultMaxFileBytes, kDefault);
  const MaxBytesCase cases[] = {
      {"1", 1},
      {"65536", 65536},
      {"0065536", 65536},
      {"268435456", kDefault},
      {"268435455", kDefault - 1},
      // Above the default, or no number: the default.
      {"268435457", kDefault},
      {"99999999999999999999999999", kDefault},
      {"0", kDefault},
      {"", kDefault},
      {nullptr, kDefault},
      {"-1", kDefault},
      {"+5", kDefault},
      {" 5", kDefault},
      {"5 ", kDefault},
      {"5k", kDefault},
      {"0x10", kDefault},
  };
  for (const MaxBytesCase& c : cases)
    EXPECT_EQ(MaxFileBytesOption(c.value), c.cap) << "'" << (c.value ? c.value : "(none)") << "'";
}

TEST(UpdateTransferLimits, AFileAtTheCapIsAcceptedOneByteMoreIsNot) {
  EXPECT_TRUE(WithinCap(65536, 65536));
  EXPECT_FALSE(WithinCap(65537, 65536));
  EXPECT_TRUE(WithinCap(0, 1));
}

TEST(UpdateTransferLimits, RedirectionsFollowed) {
  for (std::uint32_t status : {301u, 302u, 303u, 307u, 308u}) EXPECT_TRUE(IsRedirectStatus(status)) << status;
  for (std::uint32_t status : {0u, 200u, 204u, 300u, 304u, 305u, 306u, 309u, 404u, 500u})
    EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

// A transfer's state that says when it is gone.
struct State {
  explicit State(std::atomic<bool>* gone) : gone(gone) {}
  ~State() { *gone = true; }
  std::atomic<bool>* gone;
  std::atomic<int> written{0};
};
using HandOff = SharedHandOff<State>;

TEST(UpdateTransferState, OutlivesACallerThatLeavesBeforeItsWorker) {
  std::atomic<bool> gone{false};
  std::atomic<bool> callerLeft{false};
  auto state = std::make_shared<State>(&gone);
  void* context = HandOff::Give(state);
  std::thread worker([context, &callerLeft] {
    const std::shared_ptr<State> mine = HandOff::Take(context);
    while (!callerLeft) std::this_thread::yield();
    // The caller's reference is gone; this one still holds the state.
    for (int i = 0; i < 1000; ++i) ++mine->written;
  });
  state.reset();  // the caller leaves (its frame abandoned, say)
  EXPECT_FALSE(gone) << "the state went with the caller while its worker runs";
  callerLeft = true;
  worker.join();
  EXPECT_TRUE(gone) << "the state outlived its last holder";
}

TEST(UpdateTransferState, ComesBackWhenTheWorkerNeverStarted) {
  std::atomic<bool> gone{false};
  auto state = std::make_shared<State>(&gone);
  void* context = HandOff::Give(state);
  EXPECT_EQ(state.use_count(), 2) << "the context carries one reference";
  EXPECT_EQ(HandOff::Take(context).get(), state.get());
  EXPECT_EQ(state.use_count(), 1) << "taken back, the reference is released";
  state.reset();
  EXPECT_TRUE(gone);
  EXPECT_EQ(HandOff::Take(nullptr), nullptr);
}

}  // namespace
