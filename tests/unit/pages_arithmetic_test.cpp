// The arithmetic of the memory status and optimise pages: percentages, meter
// level and the texts they feed; the load bands of Optimize Now with their cuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panel/pages/optimize_plan.h"
#include "panel/pages/status_figures.h"
#include "memengine/size_text.h"

namespace {

constexpr std::uint64_t MB = 1ull << 20;
constexpr std::uint64_t GB = 1ull << 30;

TEST(StatusFigures, PercentagesMeterAndTexts) {
  struct Case {
    const char* what;
    std::uint64_t total, avail;
    std::uint32_t cacheKB, peakKB;
    std::int32_t available, used, cache, peak;
    std::uint32_t segments;
    const wchar_t* availText;  // 1009, integer mode
    const wchar_t* inUseText;  // 1010: total minus available
  };
  const std::vector<Case> cases = {
      {"1024 MB, half free, a quarter cache", 1024 * MB, 512 * MB, 256 * 1024, 300 * 1024, 50, 25, 25, 29, 10,
       L"512 MB", L"512 MB"},
      {"nothing available", 1024 * MB, 0, 0, 0, 0, 100, 0, 0, 0, L"0 Bytes", L"1.00 GB"},
      {"everything available", 1024 * MB, 1024 * MB, 0, 0, 100, 0, 0, 0, 20, L"1.00 GB", L"0 Bytes"},
      {"two thirds truncate", 3 * MB, 2 * MB, 0, 0, 66, 33, 0, 0, 13, L"2 MB", L"1 MB"},
      {"one twentieth less a byte", 20 * MB, MB - 1, 0, 0, 4, 95, 0, 0, 0, L"1023 KB", L"19 MB"},
      {"a 24 GiB host", 24 * GB, 10 * GB, 2 * 1024 * 1024, 3 * 1024 * 1024, 41, 50, 8, 12, 8, L"10.00 GB",
       L"14.00 GB"},
      // The system counts cache pages among the available ones too: the used
      // share stays at zero instead of running below it.
      {"cache counted as available", 1024 * MB, 900 * MB, 300 * 1024, 300 * 1024, 87, 0, 29, 29, 17, L"900 MB",
       L"124 MB"},
      {"a failed snapshot", 0, 0, 0, 0, 0, 0, 0, 0, 0, L"0 Bytes", L"0 Bytes"},
      {"more available than total", 100 * MB, 200 * MB, 0, 0, 200, 0, 0, 0, 20, L"200 MB", L"0 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StatusFigures f = ComputeStatusFigures(c.total, c.avail, c.cacheKB, c.peakKB);
    EXPECT_EQ(f.availablePercent, c.available);
    EXPECT_EQ(f.usedPercent, c.used);
    EXPECT_EQ(f.cachePercent, c.cache);
    EXPECT_EQ(f.peakPercent, c.peak);
    EXPECT_EQ(f.meterSegments, c.segments);
    EXPECT_EQ(MeterLevel(c.avail, c.total), c.segments);
    EXPECT_EQ(SizeText(true, c.avail), c.availText);
    EXPECT_EQ(SizeText(true, InUseBytes(c.total, c.avail)), c.inUseText);
  }
}

TEST(OptimizePlan, LoadBandsWithTheirCuts) {
  struct Case {
    std::uint32_t load;
    std::uint64_t totalMB, availMB, pageMB;
    std::vector<std::uint32_t> requests;
  };
  const std::vector<Case> cases = {
      // 0-26: total / 9 * 7, never cut.
      {20, 2048, 10, 0, {1589}},
      {0, 2048, 10, 0, {1589}},
      {26, 2048, 10, 0, {1589}},
      // 27-53: total / 3 * 2, cut to half the room when larger than it.
      {27, 2048, 1000, 1000, {1364}},
      {53, 2048, 1000, 300, {650}},
      {40, 2048, 1000, 364, {1364}},  // exactly the room: not cut
      // 54-80: total / 2.
      {60, 2048, 600, 300, {450}},
      {54, 2048, 2000, 0, {1024}},
      {80, 2048, 1023, 0, {511}},
      // 81 and above: total / 3, then total / 2, each cut on its own.
      {81, 2048, 600, 300, {682, 450}},
      {90, 2048, 600, 300, {682, 450}},
      {90, 2048, 2000, 2000, {682, 1024}},
      {90, 2048, 300, 300, {300, 300}},
      {100, 2048, 0, 0, {0, 0}},
      // A large machine: requests beyond what a squeeze takes are held at its
      // ceiling instead of wrapping round modulo 4096 MB.
      {10, 24576, 20000, 24576, {4095}},
      {40, 24576, 20000, 24576, {4095}},
      {40, 12288, 2000, 2000, {2000}},
      {95, 24576, 1000, 1000, {1000, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "load " << c.load << ", total " << c.totalMB << ", room " << c.availMB
                                      << " + " << c.pageMB);
    const OptimizePlan plan = PlanOptimize(c.load, c.totalMB * MB, c.availMB * MB,
                                           static_cast<std::uint32_t>(c.pageMB * 1024));
    ASSERT_EQ(plan.squeezeCount, static_cast<int>(c.requests.size()));
    for (std::size_t i = 0; i < c.requests.size(); ++i) EXPECT_EQ(plan.squeezeMB[i], c.requests[i]) << "request " << i;
  }
}

TEST(OptimizePlan, SizesAreWholeMegabytesOfTheSnapshot) {
  // Bytes and page-file KB below a whole MB do not count.
  const OptimizePlan plan = PlanOptimize(60, 2048 * MB + MB - 1, 600 * MB + MB - 1, 300 * 1024 + 1023);
  ASSERT_EQ(plan.squeezeCount, 1);
  EXPECT_EQ(plan.squeezeMB[0], 450u);
}

}  // namespace
