// The memory status page's line about the service's last automatic
// optimisation: the clock time, and what it did to the available memory in
// the sizes the page shows, a loss said as one.
#include <gtest/gtest.h>

#include <string>

#include "panel/pages/last_optimisation_line.h"

namespace {

using Kind = OptimisationRecord::Kind;

TEST(LastOptimisationLine, ClockTimesHaveTwoDigitsOnA24HourClock) {
  const struct {
    unsigned hour, minute;
    const wchar_t* text;
  } cases[] = {
      {0, 0, L"00:00"}, {0, 5, L"00:05"}, {9, 7, L"09:07"}, {12, 0, L"12:00"}, {14, 2, L"14:02"}, {23, 59, L"23:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

TEST(LastOptimisationLine, SaysWhatTheOptimisationDidToTheAvailableMemory) {
  const struct {
    Kind kind;
    std::uint32_t beforeMB, afterMB;
    const wchar_t* when;
    const wchar_t* line;
  } cases[] = {
      {Kind::AutoOptimisation, 1200, 1840, L"14:02", L"Last automatic optimisation: 14:02, freed 640 MB"},
      {Kind::AutoOptimisation, 1, 2, L"00:00", L"Last automatic optimisation: 00:00, freed 1 MB"},
      {Kind::AutoOptimisation, 900, 1923, L"23:59", L"Last automatic optimisation: 23:59, freed 1023 MB"},
      {Kind::AutoOptimisation, 900, 1924, L"09:05", L"Last automatic optimisation: 09:05, freed 1.00 GB"},
      {Kind::AutoOptimisation, 1000, 3560, L"09:05", L"Last automatic optimisation: 09:05, freed 2.50 GB"},
      {Kind::AutoOptimisation, 500, 500, L"14:02", L"Last automatic optimisation: 14:02, freed 0 MB"},
      {Kind::AutoOptimisation, 900, 780, L"14:02",
       L"Last automatic optimisation: 14:02, freed nothing (120 MB less)"},
      {Kind::AutoOptimisation, 4096, 1024, L"14:02",
       L"Last automatic optimisation: 14:02, freed nothing (3.00 GB less)"},
      // A RAM relief reads as any automatic optimisation.
      {Kind::RamRelief, 200, 700, L"00:05", L"Last automatic optimisation: 00:05, freed 500 MB"},
      {Kind::RamRelief, 700, 650, L"00:05", L"Last automatic optimisation: 00:05, freed nothing (50 MB less)"},
      // An earlier day's record comes with its date.
      {Kind::AutoOptimisation, 1200, 1840, L"16/12/2026 23:58",
       L"Last automatic optimisation: 16/12/2026 23:58, freed 640 MB"},
  };
  for (const auto& c : cases) {
    const StoredOptimisation record{c.kind, 134419824000000000ull, c.beforeMB, c.afterMB};
    EXPECT_EQ(LastOptimisationLine(record, c.when), c.line);
  }
}

}  // namespace
