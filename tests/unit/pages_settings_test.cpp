// The settings pages' arithmetic (cache ceiling limit and its slider, memory
// floor limit and its slider, the label texts), what their slider movements
// store under Group Policy, and the Windows tuning switches over the simulated
// registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "panel/pages/adv_limits.h"
#include "panel/pages/tuning_switches.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "settings/policy.h"
#include "settings/prg_options.h"
#include "settings/registry.h"
#include "sim_fixture.h"

namespace {

// The ull suffix makes these products 64-bit; 64 * kGiB in the tables below would not fit in 32
// bits.
constexpr std::uint64_t kMiB = 1024ull * 1024;
constexpr std::uint64_t kGiB = 1024 * kMiB;

// The limit is in KB: whole units of 102,400 bytes times 78, rounded down to a multiple of 512,
// then capped. At 2,750,566,400 bytes there are 26,861 units, and 26,861 x 78 = 2,095,158 passes
// the cap of 2,095,083. One byte less gives 26,860 units, 2,095,080, which rounds down to
// 2,094,592. The cap itself is not a multiple of 512.
TEST(CacheCeilingLimit, FollowsPhysicalMemoryUpToItsCeiling) {
  struct Case {
    std::uint64_t physicalBytes;
    std::uint32_t limit;
    const wchar_t* rightEnd;
    const wchar_t* leftEnd;
  };
  const std::vector<Case> cases = {
      // 536,870,912 / 102,400 = 5242; x 78 = 408,876; down to a multiple of 512.
      {512 * kMiB, 408576, L"399 MB", L"31 MB"},
      {1 * kGiB, 817664, L"798 MB", L"62 MB"},
      {2 * kGiB, 1635328, L"1.56 GB", L"124 MB"},
      // The last machine below the ceiling and the first one at it (about 2.56 GiB).
      {2750566399ull, 2094592, L"2.00 GB", L"159 MB"},
      {2750566400ull, 2095083, L"2.00 GB", L"159 MB"},
      {4 * kGiB, 2095083, L"2.00 GB", L"159 MB"},
      {64 * kGiB, 2095083, L"2.00 GB", L"159 MB"},
      {0, 0, L"0 Bytes", L"0 Bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.physicalBytes << " bytes");
    const std::uint32_t limit = CacheCeilingLimit(c.physicalBytes);
    EXPECT_EQ(limit, c.limit);
    EXPECT_EQ(CeilingRightEndLabel(limit), c.rightEnd);
    EXPECT_EQ(CeilingLeftEndLabel(limit), c.leftEnd);
  }
}

// The product is formed before the division: 2,095,083 x 5 / 64 is 163,678, whereas dividing first
// would give 32,735 x 5 = 163,675. Position 64 therefore returns the limit exactly, and position 5
// gives the value behind the label at the slider's left end.
TEST(CacheCeilingSlider, PositionsStoreSixtyFourthsOfTheLimit) {
  struct Case {
    std::uint32_t limit;
    std::uint32_t position;
    std::uint32_t stored;
    const wchar_t* label;
  };
  const std::vector<Case> cases = {
      {408576, 64, 408576, L"Maximum Cache Size: 399 MB"},
      {408576, 5, 31920, L"Maximum Cache Size: 31 MB"},
      {408576, 21, 134064, L"Maximum Cache Size: 130 MB"},  // just above 131,072 KB: size text
      {408576, 20, 127680, L"Maximum Cache Size: 124 MB"},  // at most 131,072 KB: "%d MB"
      {2095083, 64, 2095083, L"Maximum Cache Size: 2.00 GB"},
      {2095083, 5, 163678, L"Maximum Cache Size: 159 MB"},
      {12800, 5, 1000, L"Maximum Cache Size: 1000 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", position " << c.position);
    const std::uint32_t stored = CeilingFromPosition(c.position, c.limit);
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(CeilingMovedLabel(stored), c.label);
  }
}

// Both bounds belong to the smaller form: 1,024 KB is still written in KB and 131,072 KB still as
// whole megabytes. One KB more changes the form, although at the upper bound the two texts read
// the same.
TEST(CacheCeilingSlider, MovedLabelFormsChangeAtTheirBounds) {
  const std::map<std::uint32_t, std::wstring> cases = {
      {131073, L"Maximum Cache Size: 128 MB"},  // size text of 134,218,752 bytes
      {131072, L"Maximum Cache Size: 128 MB"},  // "%d MB"
      {1025, L"Maximum Cache Size: 1 MB"},
      {1024, L"Maximum Cache Size: 1024 KB"},
      {0, L"Maximum Cache Size: 0 KB"},
  };
  for (const auto& [kb, label] : cases) EXPECT_EQ(CeilingMovedLabel(kb), label) << kb;
}

// The position is stored x 64 / limit, rounded down: 100,000 of 408,576 is 15.66 and shows at 15.
// The round trip at the end is exact because 408,576 is 64 x 6,384, so each step stores a whole
// number of KB with no remainder to lose.
TEST(CacheCeilingSlider, StoredCeilingShowsAtItsPosition) {
  struct Case {
    std::uint32_t stored, limit, position;
  };
  const std::vector<Case> cases = {
      {408576, 408576, 64}, {31920, 408576, 5}, {100000, 408576, 15},
      {0, 408576, 0},  // the slider's range then shows it at 5
      {5000, 0, 0},    // no memory reported: no division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CeilingPosition(c.stored, c.limit), c.position) << c.stored << " of " << c.limit;
  }
  // Every position of the 512 MB machine comes back where it was stored.
  for (std::uint32_t p = kCeilingSliderMin; p <= kCeilingSliderMax; ++p)
    EXPECT_EQ(CeilingPosition(CeilingFromPosition(p, 408576), 408576), p);
}

// A ceiling equal to the limit is left alone; one above it comes down to 64 KB under the limit, as
// in 408,576 - 64 = 408,512. With a limit below 64 that subtraction must stop at 0, since the
// values are unsigned.
TEST(CacheCeilingSlider, CeilingAboveTheLimitComesDownBelowIt) {
  struct Case {
    std::uint32_t stored, limit;
    bool lowered;
    std::uint32_t to;
  };
  const std::vector<Case> cases = {
      {500000, 408576, true, 408512},
      {408577, 408576, true, 408512},
      {408576, 408576, false, 0},
      {2095083, 2095083, false, 0},
      {5000, 0, true, 0},  // never wraps below zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stored << " over " << c.limit);
    std::uint32_t to = 0;
    EXPECT_EQ(CeilingNeedsLowering(c.stored, c.limit, to), c.lowered);
    // In the rows that lower nothing, the last column is only a filler, so the output is not
    // compared there.
    if (c.lowered) {
      EXPECT_EQ(to, c.to);
    }
  }
}

TEST(AdvancedLabels, Texts) {
  // The text shown on loading has a space before the colon, while the one shown after a slider
  // movement has none. The two functions are not interchangeable.
  EXPECT_EQ(CeilingLoadedLabel(408576), L"Maximum Cache Size : 399 MB");
  EXPECT_EQ(CeilingLoadedLabel(2095083), L"Maximum Cache Size : 2.00 GB");
  EXPECT_EQ(CeilingLoadedLabel(512), L"Maximum Cache Size : 512 KB");
  EXPECT_EQ(ShareLabel(72), L"Based on Available Memory: 72%");
  EXPECT_EQ(ShareLabel(3), L"Based on Available Memory: 3%");
  EXPECT_EQ(IntervalLabel(15), L"Check for System cache every: 15 Second");
  EXPECT_EQ(MegabytesLabel(681), L"681 MB");
  EXPECT_EQ(HoursLabel(2), L"2 Hours");
}

// The rows fit the memory in KB divided by 1,539, rounded down and capped at 2,045 MB: 1,048,576 /
// 1,539 gives 681. 3,222,789,120 bytes are 3,147,255 KB, exactly 2,045 x 1,539, so one byte less
// already gives 2,044.
TEST(FloorLimit, AboutTwoThirdsOfTheMemoryUpTo2045) {
  const std::vector<std::pair<std::uint64_t, std::uint32_t>> cases = {
      {1 * kGiB, 681},       {512 * kMiB, 340},    {3 * kGiB, 2044},       {3222789119ull, 2044},
      {3222789120ull, 2045}, {4 * kGiB, 2045},     {64 * kGiB, 2045},      {0, 0},
  };
  for (const auto& [bytes, limit] : cases) EXPECT_EQ(FloorLimit(bytes), limit) << bytes;
}

// As with the ceiling, the product comes before the division and the result is rounded down: 681 x
// 11 / 54 = 138.7 stores 138, and position 54 stores the limit itself.
TEST(FloorSlider, PositionsStoreFiftyFourthsOfTheLimit) {
  struct Case {
    std::uint32_t limit, position, stored;
  };
  const std::vector<Case> cases = {{681, 54, 681}, {681, 11, 138}, {681, 20, 252}, {2045, 54, 2045},
                                   {2045, 11, 416}, {0, 30, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FloorFromPosition(c.position, c.limit), c.stored) << c.position << " of " << c.limit;
}

// Rounding down in both directions can lose a step: position 11 of 681 stores 138, and 138 x 54 /
// 681 = 10.9 comes back as 10. A stored floor above the limit shows at the right end, and a limit
// of 0 gives position 0 instead of a division by zero.
TEST(FloorSlider, StoredFloorShowsAtItsPosition) {
  struct Case {
    std::uint32_t stored, limit, position;
  };
  const std::vector<Case> cases = {{256, 681, 20}, {681, 681, 54}, {138, 681, 10},  // shown at 11 by the range
                                   {2060, 2045, 54}, {256, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FloorPosition(c.stored, c.limit), c.position) << c.stored << " of " << c.limit;
}

// ---------------------------------------------------------------------------
// Slider movements under Group Policy. The simulated machine has 512 MB: the
// ceiling limit is 408,576 KB, the floor limit 340 MB. A page notes which
// settings a policy pins when it loads its controls; a movement stores every
// other value its sliders show, and never the value of a control that showed a
// policy's, even once the policy has gone (it would stay as the user's own).

using Policies = std::map<std::wstring, std::uint32_t>;
using StoredValues = std::map<std::wstring, std::uint32_t>;

class PinnedSliderTest : public SimMachineTest {
 protected:
  // The whole policy key is erased first, so the map given is the complete set in force, and an
  // empty map lifts every policy set before. The key is erased by its lower-case path but written
  // through kPolicyKeyPath; both must name the same key.
  void SetPolicies(const Policies& policies) {
    Machine().keys.erase(L"hklm\\software\\policies\\quenvolt\\tidewarden");
    for (const auto& [name, value] : policies)
      Machine().PutDword(platform::kHiveLocalMachine, kPolicyKeyPath, name, value);
  }
  // The user's own settings, and a page loaded under these policies: the
  // settings it notes as pinned.
  PinnedSettings LoadPage(const StoredValues& user, const Policies& atLoad) {
    // The order matters: the reset clears the previous row, the user's values go in before any
    // policy exists, and the pinned settings are noted last because they have to reflect the
    // policies just set.
    sim::Reset();
    for (const auto& [name, value] : user) Store(name, value);
    SetPolicies(atLoad);
    return PinnedSettings::Now();
  }
  void ExpectStored(const StoredValues& expected) {
    for (const auto& [name, value] : expected)
      EXPECT_EQ(this->Stored(name), value) << std::string(name.begin(), name.end());
  }
};

// Each row passes through two moments, the load, when the pinned settings are noted, and the
// movement, when policies may have come or gone. A setting is stored only if it was free at both.
TEST_F(PinnedSliderTest, TheAdvancedPageStoresOnlyWhatNoPolicyShowedOnItsSliders) {
  struct Case {
    const char* what;
    Policies atLoad, atMove;
    // Ceiling position, share and interval, in that order. Where a policy pins a setting at load,
    // the slider holds the policy's value: 65,536 KB x 64 / 408,576 is 10.3, hence position 10 in
    // those rows.
    AdvancedSliders sliders;
    StoredValues stored;
    // What the page should show next to the slider after the movement. It is empty for a setting
    // pinned at load, whose label is left as it was. In the last row it is the policy's 65,536,
    // not the slider's 293,664, because the setter refused the new value.
    std::optional<std::uint32_t> ceilingLabel, shareLabel;
  };
  // The user's own settings: a ceiling off the slider's steps, the default
  // share and interval. 300,000 KB shows at position 46, which stores 293,664.
  const Case cases[] = {
      {"no policy: all three, the ceiling to its slider's step",
       {}, {}, {46, 40, 1},
       {{L"MaxCacheSize", 293664}, {L"BasedOnRam", 40}, {L"CacheCheck", 1}}, 293664, 40},
      {"the ceiling pinned: the share moves, the user's ceiling stays",
       {{L"MaxCacheSize", 65536}}, {{L"MaxCacheSize", 65536}}, {10, 40, 1},
       {{L"MaxCacheSize", 300000}, {L"BasedOnRam", 40}}, std::nullopt, 40},
      {"the ceiling's policy lifted while the page shows it",
       {{L"MaxCacheSize", 65536}}, {}, {10, 40, 1},
       {{L"MaxCacheSize", 300000}, {L"BasedOnRam", 40}}, std::nullopt, 40},
      {"the share pinned: the interval moves",
       {{L"BasedOnRam", 90}}, {}, {46, 90, 5},
       {{L"MaxCacheSize", 293664}, {L"BasedOnRam", 72}, {L"CacheCheck", 5}}, 293664, std::nullopt},
      {"a policy that came after the page loaded: the setter still refuses it",
       {}, {{L"MaxCacheSize", 65536}}, {46, 40, 1},
       {{L"MaxCacheSize", 300000}, {L"BasedOnRam", 40}}, 65536, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PinnedSettings shown =
        LoadPage({{L"MaxCacheSize", 300000}, {L"BasedOnRam", 72}, {L"CacheCheck", 1}}, c.atLoad);
    // The options object is made under the policies of the load and used under those of the
    // movement. The last row therefore also shows that a setter goes by the policies in force when
    // it is called.
    CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
    SetPolicies(c.atMove);
    const AdvancedStored stored = StoreAdvancedSliders(options, c.sliders, 408576, shown);
    ExpectStored(c.stored);
    EXPECT_EQ(stored.ceilingKb, c.ceilingLabel);
    EXPECT_EQ(stored.share, c.shareLabel);
    // No row pins the interval, so the slider's own value is expected back in each of them.
    EXPECT_EQ(stored.interval, c.sliders.interval);
  }
}

// Pinned rows place the control where the policy's value would show it: a floor of 200 MB is 200 x
// 54 / 340, position 31. If the pin were ignored, that position would store 195 MB over the user's
// 100. A pinned switch keeps Furlex off in the user's settings, yet the floor and the hours are
// still stored.
TEST_F(PinnedSliderTest, TheFurlexPageStoresOnlyWhatNoPolicyShowedOnItsControls) {
  struct Case {
    const char* what;
    Policies atLoad, atMove;
    std::uint32_t floorPosition, hours;
    StoredValues stored;
  };
  // The user's own settings: Furlex off, a floor of 100 MB, 2 hours. Floor
  // position 20 stores 125 MB.
  const Case cases[] = {
      {"no policy: Furlex on, the floor and the hours", {}, {}, 20, 5,
       {{L"MemoryFurlexPlus", 1}, {L"RamAvailable", 125}, {L"AutoOptHour", 5}}},
      {"the floor pinned: the hours move", {{L"RamAvailable", 200}}, {{L"RamAvailable", 200}}, 31, 5,
       {{L"MemoryFurlexPlus", 1}, {L"RamAvailable", 100}, {L"AutoOptHour", 5}}},
      {"the floor's policy lifted while the page shows it", {{L"RamAvailable", 200}}, {}, 31, 5,
       {{L"MemoryFurlexPlus", 1}, {L"RamAvailable", 100}, {L"AutoOptHour", 5}}},
      {"the hours' policy lifted while the page shows it", {{L"AutoOptHour", 12}}, {}, 20, 12,
       {{L"MemoryFurlexPlus", 1}, {L"RamAvailable", 125}, {L"AutoOptHour", 2}}},
      {"the switch's policy lifted while the page shows it", {{L"MemoryFurlexPlus", 1}}, {}, 20, 5,
       {{L"MemoryFurlexPlus", 0}, {L"RamAvailable", 125}, {L"AutoOptHour", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PinnedSettings shown =
        LoadPage({{L"MemoryFurlexPlus", 0}, {L"RamAvailable", 100}, {L"AutoOptHour", 2}}, c.atLoad);
    CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
    // Loading the page runs the label update, which stores the hours too.
    StoreFurlexHours(options, 2, shown);
    // The policies change only after the label update above, so that first store of the hours runs
    // under the policies the page was loaded with.
    SetPolicies(c.atMove);
    StoreFurlexSliders(options, c.floorPosition, 340, c.hours, shown);
    ExpectStored(c.stored);
  }
}

// ---------------------------------------------------------------------------
// The tuning switches on the simulated registry.

class TuningSwitchesTest : public SimMachineTest {
 protected:
  void Put(const wchar_t* subKey, const wchar_t* name, std::uint32_t value) {
    Machine().PutDword(platform::kHiveLocalMachine, subKey, name, value);
  }
  // An empty result means the value does not exist, which the tests below keep apart from a stored
  // 0.
  std::optional<std::uint32_t> Read(const wchar_t* subKey, const wchar_t* name) {
    return Machine().Dword(platform::kHiveLocalMachine, subKey, name);
  }
};

// The single-value boxes show any nonzero value as checked, so 2 counts, and a click writes 0 or
// 1. The thread box depends on both values: 3 and 9 leave it unchecked although one is high. Its
// click writes the same number to both, 4 to switch on and 0 to switch off, so the 9 is replaced
// as well.
TEST_F(TuningSwitchesTest, ShownStateAndWhatAClickWrites) {
  struct Value {
    const wchar_t* name;
    std::optional<std::uint32_t> before;  // missing when empty
    std::uint32_t after;
  };
  struct Case {
    const char* what;
    TuningBox box;
    std::vector<Value> values;
    bool checkedBefore;
  };
  const wchar_t* critical = L"AdditionalCriticalWorkerThreads";
  const wchar_t* delayed = L"AdditionalDelayedWorkerThreads";
  const std::vector<Case> cases = {
      {"threads 4 and 2", TuningBox::WorkerThreads, {{critical, 4, 4}, {delayed, 2, 4}}, false},
      {"threads 16 and 16", TuningBox::WorkerThreads, {{critical, 16, 0}, {delayed, 16, 0}}, true},
      {"threads 4 and 4", TuningBox::WorkerThreads, {{critical, 4, 0}, {delayed, 4, 0}}, true},
      {"threads 3 and 9", TuningBox::WorkerThreads, {{critical, 3, 4}, {delayed, 9, 4}}, false},
      {"threads missing", TuningBox::WorkerThreads, {{critical, {}, 4}, {delayed, {}, 4}}, false},
      {"8.3 names 2", TuningBox::NtfsDisable8dot3NameCreation, {{L"NtfsDisable8dot3NameCreation", 2, 0}}, true},
      {"8.3 names 0", TuningBox::NtfsDisable8dot3NameCreation, {{L"NtfsDisable8dot3NameCreation", 0, 1}}, false},
      {"large cache missing", TuningBox::LargeSystemCache, {{L"LargeSystemCache", {}, 1}}, false},
      {"large cache 1", TuningBox::LargeSystemCache, {{L"LargeSystemCache", 1, 0}}, true},
      {"paging executive 1", TuningBox::DisablePagingExecutive, {{L"DisablePagingExecutive", 1, 0}}, true},
      {"last access 0", TuningBox::NtfsDisableLastAccessUpdate, {{L"NtfsDisableLastAccessUpdate", 0, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    const TuningSwitchValues where = TuningSwitchFor(c.box);
    // The starting values must be in the registry before Load, which takes the copy that Checked
    // and Click then work from.
    for (const Value& v : c.values)
      if (v.before) Put(where.subKey, v.name, *v.before);

    CRegistry registry(platform::kHiveLocalMachine);
    CTuningSwitches switches;
    switches.Load(registry);
    EXPECT_EQ(switches.Checked(c.box), c.checkedBefore);
    // Click returns the state after the flip, not the one before it.
    EXPECT_EQ(switches.Click(c.box, registry), !c.checkedBefore);
    EXPECT_EQ(switches.Checked(c.box), !c.checkedBefore);
    for (const Value& v : c.values) {
      EXPECT_EQ(Read(where.subKey, v.name), v.after) << "stored";
      // The remembered copy must follow the write, or the next click would start from an outdated
      // value.
      EXPECT_EQ(switches.Remembered(v.name), v.after) << "remembered";
    }
    // The same registry object serves both Load and Click, and neither may leave a key open on it.
    EXPECT_FALSE(registry.IsOpen());
  }
}

// Each box is clicked on an empty registry, so a value found afterwards can only come from that
// click. The check covers all six values, which also proves that Load adds none of its own for the
// boxes left alone.
TEST_F(TuningSwitchesTest, EachBoxWritesItsOwnValuesOnly) {
  const std::map<TuningBox, std::vector<std::pair<const wchar_t*, const wchar_t*>>> expected = {
      {TuningBox::LargeSystemCache, {{kMemoryManagementKey, L"LargeSystemCache"}}},
      {TuningBox::DisablePagingExecutive, {{kMemoryManagementKey, L"DisablePagingExecutive"}}},
      {TuningBox::NtfsDisableLastAccessUpdate, {{kFileSystemKey, L"NtfsDisableLastAccessUpdate"}}},
      // The critical value is written before the delayed one.
      {TuningBox::WorkerThreads,
       {{kExecutiveKey, L"AdditionalCriticalWorkerThreads"}, {kExecutiveKey, L"AdditionalDelayedWorkerThreads"}}},
      {TuningBox::NtfsDisable8dot3NameCreation, {{kFileSystemKey, L"NtfsDisable8dot3NameCreation"}}},
  };
  const std::vector<std::pair<const wchar_t*, const wchar_t*>> all = {
      {kMemoryManagementKey, L"LargeSystemCache"},
      {kMemoryManagementKey, L"DisablePagingExecutive"},
      {kFileSystemKey, L"NtfsDisableLastAccessUpdate"},
      {kFileSystemKey, L"NtfsDisable8dot3NameCreation"},
      {kExecutiveKey, L"AdditionalCriticalWorkerThreads"},
      {kExecutiveKey, L"AdditionalDelayedWorkerThreads"},
  };
  // The paths are spelled out here because the rest of the test uses the constants on both sides
  // and would not notice a changed path.
  EXPECT_STREQ(kMemoryManagementKey, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
  EXPECT_STREQ(kFileSystemKey, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem");
  EXPECT_STREQ(kExecutiveKey, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Executive");
  for (TuningBox box : kTuningBoxes) {
    SCOPED_TRACE(static_cast<int>(box));
    sim::Reset();
    CRegistry registry(platform::kHiveLocalMachine);
    CTuningSwitches switches;
    switches.Load(registry);
    switches.Click(box, registry);
    const auto& mine = expected.at(box);
    const TuningSwitchValues values = TuningSwitchFor(box);
    // The counts must agree before the loop, which uses the same index for both lists.
    ASSERT_EQ(values.count, static_cast<int>(mine.size()));
    for (int i = 0; i < values.count; ++i) EXPECT_STREQ(values.names[i], mine[i].second);
    for (const auto& [key, name] : all) {
      bool written = false;
      // Keys are compared as pointers, which works because both tables use the same constants;
      // names are separate literals and need a comparison of their text.
      for (const auto& m : mine) written = written || (m.first == key && std::wstring(m.second) == name);
      EXPECT_EQ(Read(key, name).has_value(), written) << name;
    }
  }
}

// Both values would look switched on if their data were taken loosely: the string is "1", and the
// binary value begins with the bytes of a little-endian 1. Neither is a REG_DWORD, so both read as
// 0.
TEST_F(TuningSwitchesTest, LoadCreatesMissingSubKeysAndReadsOtherTypesAsZero) {
  Machine().PutString(platform::kHiveLocalMachine, kMemoryManagementKey, L"LargeSystemCache", L"1");
  Machine().PutValue(platform::kHiveLocalMachine, kFileSystemKey, L"NtfsDisableLastAccessUpdate",
                     platform::kRegBinary, {1, 0, 0, 0, 0});
  CRegistry registry(platform::kHiveLocalMachine);
  CTuningSwitches switches;
  switches.Load(registry);
  // Nothing in this test writes under the executive key, so its presence is the work of Load.
  EXPECT_TRUE(Machine().KeyExists(platform::kHiveLocalMachine, kExecutiveKey));
  EXPECT_FALSE(switches.Checked(TuningBox::LargeSystemCache));
  EXPECT_FALSE(switches.Checked(TuningBox::NtfsDisableLastAccessUpdate));
  // The click replaces the string by a REG_DWORD 1.
  EXPECT_TRUE(switches.Click(TuningBox::LargeSystemCache, registry));
  EXPECT_EQ(Read(kMemoryManagementKey, L"LargeSystemCache"), 1u);
}

TEST_F(TuningSwitchesTest, ClicksWorkFromTheRememberedValues) {
  Put(kMemoryManagementKey, L"DisablePagingExecutive", 1);
  CRegistry registry(platform::kHiveLocalMachine);
  CTuningSwitches switches;
  switches.Load(registry);
  // A change made elsewhere after the page read the values is not seen.
  Put(kMemoryManagementKey, L"DisablePagingExecutive", 0);
  // The remembered 1 flips to 0 although the registry already holds 0. Had the click read the
  // registry again, it would have switched the box on and returned true.
  EXPECT_FALSE(switches.Click(TuningBox::DisablePagingExecutive, registry));
  EXPECT_EQ(Read(kMemoryManagementKey, L"DisablePagingExecutive"), 0u);
  EXPECT_TRUE(switches.Click(TuningBox::DisablePagingExecutive, registry));
  EXPECT_EQ(Read(kMemoryManagementKey, L"DisablePagingExecutive"), 1u);
  // The thread values do not exist yet and are remembered as 0, so this first click switches the
  // box on. The log is emptied after it to leave only the writes of the second click.
  EXPECT_TRUE(switches.Click(TuningBox::WorkerThreads, registry));
  // Both thread values, the critical one first.
  sim::TheMachine().registryWriteLog.clear();
  EXPECT_FALSE(switches.Click(TuningBox::WorkerThreads, registry));
  // The vectors are compared element by element, so this checks the order of the writes and that
  // there were no others.
  EXPECT_EQ(sim::TheMachine().registryWriteLog,
            (std::vector<std::wstring>{L"AdditionalCriticalWorkerThreads", L"AdditionalDelayedWorkerThreads"}));
  EXPECT_EQ(Read(kExecutiveKey, L"AdditionalCriticalWorkerThreads"), 0u);
  EXPECT_EQ(Read(kExecutiveKey, L"AdditionalDelayedWorkerThreads"), 0u);
}

TEST_F(TuningSwitchesTest, AWriteThatIsRefusedStillFlipsTheBox) {
  Put(kFileSystemKey, L"NtfsDisable8dot3NameCreation", 1);
  // Without rights the key opens for reading only.
  Machine().administrator = false;
  CRegistry registry(platform::kHiveLocalMachine);
  CTuningSwitches switches;
  switches.Load(registry);
  EXPECT_TRUE(switches.Checked(TuningBox::NtfsDisable8dot3NameCreation));
  // The box reports unchecked while the registry keeps its 1, so after a refused write the shown
  // state and the stored one differ.
  EXPECT_FALSE(switches.Click(TuningBox::NtfsDisable8dot3NameCreation, registry));
  EXPECT_EQ(Read(kFileSystemKey, L"NtfsDisable8dot3NameCreation"), 1u);
  // A registry that refuses every open: all values read as 0, nothing breaks.
  Machine().registryDenied = true;
  // A new object is needed here, since the first one still holds values from its own Load.
  CTuningSwitches denied;
  denied.Load(registry);
  for (TuningBox box : kTuningBoxes) EXPECT_FALSE(denied.Checked(box));
  // From values read as 0 the click turns the box on, even though no key can be opened to store
  // the result.
  EXPECT_TRUE(denied.Click(TuningBox::WorkerThreads, registry));
}

}  // namespace
