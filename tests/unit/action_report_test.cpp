// The line a user's squeeze or emptying of the cache ends with, and when it
// is due: once per action, after the squeeze has really ended.
#include <gtest/gtest.h>

#include <string>

#include "memengine/action_report.h"
#include "memengine/mem_status.h"
#include "memengine/system_cache.h"
#include "platform/sim/machine.h"

namespace {

// Tests the sentence reported after a memory action, the moment it becomes due, and the
// measurement behind it. The reporter is driven by hand: Begin takes the figures before the action
// and a tick count, Due is asked with later ticks and whether a squeeze is running, and Finish
// takes the figures after and returns the text. Time is passed in as numbers, so nothing waits,
// and the measuring test reads a simulated machine.
constexpr std::uint64_t kMB = 1ull << 20;

// Whole megabytes keep the expected texts easy to work out. The cache defaults to 0 because the
// squeeze texts do not mention it.
MemoryFigures Figures(std::uint64_t availMB, std::uint64_t cacheMB = 0) { return {availMB * kMB, cacheMB * kMB}; }

TEST(ActionReportTextTest, GainNoChangeAndLossAreEachSaidAsTheyAre) {
  struct Case {
    UserAction action;
    MemoryFigures before, after;
    const wchar_t* text;
  };
  // Sizes switch to GB at 1024 MB: 2092 - 1280 gives 812 MB, while 1324 - 300 gives 1024, written
  // 1.00 GB. An emptying is judged by the cache alone, so the fall in available memory from 900 to
  // 880 does not change its wording.
  const Case cases[] = {
      {UserAction::Squeeze, Figures(1280), Figures(2092), L"Freed 812 MB: available 1.25 GB \u2192 2.04 GB"},
      {UserAction::Squeeze, Figures(300), Figures(1324), L"Freed 1.00 GB: available 300 MB \u2192 1.29 GB"},
      {UserAction::Squeeze, Figures(512), Figures(512), L"Freed 0 MB: available 512 MB \u2192 512 MB"},
      {UserAction::Squeeze, Figures(2048), Figures(1998),
       L"Freed nothing: available 2.00 GB \u2192 1.95 GB (50 MB less)"},
      {UserAction::EmptyCache, Figures(1229, 300), Figures(1526, 12),
       L"Emptied the cache: 300 MB \u2192 12 MB; available 1.20 GB \u2192 1.49 GB"},
      {UserAction::EmptyCache, Figures(900, 12), Figures(900, 12),
       L"The cache did not shrink: 12 MB \u2192 12 MB; available 900 MB \u2192 900 MB"},
      {UserAction::EmptyCache, Figures(900, 0), Figures(880, 0),
       L"The cache did not shrink: 0 MB \u2192 0 MB; available 900 MB \u2192 880 MB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ActionReportText(c.action, c.before, c.after), c.text);
}

TEST(ActionReporterTest, ASqueezeIsReportedOnceWhenItsMutexHasComeAndGone) {
  ActionReporter reporter;
  ASSERT_TRUE(reporter.Begin(UserAction::Squeeze, Figures(1280), 5000));
  // The squeeze's thread has not taken its mutex yet: not over.
  EXPECT_FALSE(reporter.Due(5100, false));
  // The running squeeze is noticed here; from now on its end, not the elapsed time, decides when
  // the report is due.
  EXPECT_FALSE(reporter.Due(5600, true));
  // More presses while it runs join this report.
  EXPECT_FALSE(reporter.Begin(UserAction::Squeeze, Figures(1300), 5700));
  EXPECT_FALSE(reporter.Begin(UserAction::EmptyCache, Figures(1300), 5800));
  EXPECT_FALSE(reporter.Due(9000, true));
  EXPECT_TRUE(reporter.Due(9500, false));
  // 812 is measured from the first press, 2092 - 1280; had the joined press replaced the figures,
  // it would be 2092 - 1300 = 792.
  EXPECT_EQ(reporter.Finish(Figures(2092)), L"Freed 812 MB: available 1.25 GB \u2192 2.04 GB");
  EXPECT_FALSE(reporter.Pending());
  EXPECT_FALSE(reporter.Due(10000, false)) << "a second report of the same action";
  EXPECT_TRUE(reporter.Begin(UserAction::Squeeze, Figures(2092), 11000)) << "the next action";
}

TEST(ActionReporterTest, WhenEachKindOfActionIsDue) {
  struct Case {
    const char* name;
    UserAction action;
    std::uint32_t startMs;
    std::uint32_t nowMs;
    bool squeezeRunning;
    bool due;
  };
  // An unseen squeeze is due after 2000 ms and an emptying after 1000 ms, each tried just before
  // and exactly at the limit. Across the wrap, 0x300 - 0xFFFFFF00 is 0x400 in 32-bit arithmetic,
  // 1024 ms: enough for the emptying, too short for the squeeze.
  const Case cases[] = {
      {"a squeeze whose mutex never showed, just before the grace ends", UserAction::Squeeze, 1000, 2999, false, false},
      {"a squeeze whose mutex never showed (refused at once)", UserAction::Squeeze, 1000, 3000, false, true},
      {"a squeeze still running long after", UserAction::Squeeze, 1000, 90000, true, false},
      {"an emptying just returned", UserAction::EmptyCache, 1000, 1999, false, false},
      {"an emptying settled", UserAction::EmptyCache, 1000, 2000, false, true},
      {"an emptying across the tick count's wrap", UserAction::EmptyCache, 0xFFFFFF00u, 0x300, false, true},
      {"a squeeze across the wrap, before the grace ends", UserAction::Squeeze, 0xFFFFFF00u, 0x300, false, false},
  };
  for (const Case& c : cases) {
    // A fresh reporter for each case, since one with a report pending would refuse the next Begin.
    ActionReporter reporter;
    reporter.Begin(c.action, Figures(100), c.startMs);
    EXPECT_EQ(reporter.Due(c.nowMs, c.squeezeRunning), c.due) << c.name;
  }
}

TEST(ActionReporterTest, ASqueezePressedWhileAnEmptyingSettlesWaitsForTheSqueeze) {
  ActionReporter reporter;
  ASSERT_TRUE(reporter.Begin(UserAction::EmptyCache, Figures(1000, 300), 0));
  // Begin returns false because a report is pending, yet the press turns that report into a
  // squeeze's.
  EXPECT_FALSE(reporter.Begin(UserAction::Squeeze, Figures(1100, 20), 500));
  // The emptying's 1000 ms have passed, but the running squeeze holds the report back.
  EXPECT_FALSE(reporter.Due(1500, true));
  EXPECT_TRUE(reporter.Due(4000, false));
  // The squeeze wording is used with the emptying's starting figure: 1500 - 1000 = 500 MB, and
  // 1500 / 1024 = 1.46 GB.
  EXPECT_EQ(reporter.Finish(Figures(1500, 20)), L"Freed 500 MB: available 1000 MB \u2192 1.46 GB");
}

TEST(MeasureMemoryTest, AvailableMemoryAndTheCacheAsTheSystemReportsThem) {
  // The simulated machine is shared state, so it is reset before being set up.
  sim::Reset();
  sim::TheMachine().SetPhysicalMemory(8ull << 30);  // a quarter available: 2 GB
  sim::TheMachine().cache.currentSize = 300 * kMB;
  CMemStatus memory;
  memory.ChooseStatusCall(6);
  CSystemCache cache;
  cache.Init();
  MemoryFigures figures = MeasureMemory(memory, cache);
  EXPECT_EQ(figures.availBytes, 2ull << 30);
  EXPECT_EQ(figures.cacheBytes, 300 * kMB);

  // Makes the cache query fail after the same CSystemCache object has read 300 MB, so a remembered
  // size would show up here.
  sim::TheMachine().cache.queryStatus = 0xC0000022;
  figures = MeasureMemory(memory, cache);
  EXPECT_EQ(figures.cacheBytes, 0u) << "a cache that cannot be read is not reported with an old size";
}

}  // namespace
