/*
 * These tests drive the cache-tuning service against a simulated machine and check the cache
 * limits it sets, the memory squeezes it starts and the drives it flushes. A test usually stores
 * settings and sets a scene of load, free memory and cache size, then calls Start, since the
 * service takes its settings when it is built. It then calls Tick, one tuning routine or the whole
 * service loop, and reads back what the machine recorded. The counters inside the service decide
 * on which call something happens, so tests either repeat calls or set those counters by hand.
 * Loops over cases reset the machine and run SetUp again before each service.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "service/cache_manage.h"
#include "platform/volumes.h"
#include "service/flush_drives.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

using Limits = std::pair<std::uint64_t, std::uint64_t>;  // KB, or bytes in a record
constexpr std::uint64_t kOneGiB = 1073741824ull;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
// An empty request among limits in KB.
constexpr Limits kEmpty{kAllOnes, kAllOnes};

// A service on a simulated workstation with 1 GiB of RAM: TotalKB 1048576,
// CacheTarget 775872, MaxCacheSize 817664.
class CacheManageTest : public SimMachineTest {
 protected:
  // Loops that run several cases call this again after sim::Reset, so whatever a case relies on
  // must be set here or in the case itself. The page counts are in 4 KB pages: 204800 pages are
  // 819200 KB. StopPutsBackTheLimitsFoundAtStart expects exactly these two limits back.
  void SetUp() override {
    SimMachineTest::SetUp();
    Machine().SetPhysicalMemory(kOneGiB);
    Machine().cache.minimumPages = 100;     // 400 KB before the service
    Machine().cache.maximumPages = 204800;  // 819200 KB
    Machine().memory.recordOnly = true;
  }

  // Settings, registry values, record width and scene have to be in place before this call,
  // because the constructor reads them and already applies a first pair of limits.
  CacheManage& Start() {
    options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
    manager = std::make_unique<CacheManage>(*options, cache, squeeze);
    // Drops the limits the constructor set, so that a test sees the changes made by its own calls.
    // StartUpDerivesTargetsAndAppliesFirstLimits builds its service directly because it wants to
    // see that first pair.
    Machine().cache.sets.clear();
    return *manager;
  }

  // The service exchanges the record of this width with a system that takes it.
  void UseRecord(RecordWidth width) {
    // Both sides have to change together: the cache object writes a record of this width and the
    // simulated system accepts 64 or 36 bytes. Call it after SetUp and before Start, which builds
    // the service on this object.
    cache = CSystemCache(width);
    Machine().cache.recordBytes = width == RecordWidth::Bits64 ? 64 : 36;
  }

  // Memory load in percent, available RAM and cache size in KB.
  void Scene(std::uint32_t load, std::uint64_t availKB, std::uint64_t cacheKB) {
    // Fills the extended memory status only. A test that turns that query off, as
    // FaultEndsOnlyTheRoutinesCall does, has to fill basicStatus itself.
    Machine().extendedStatus.memoryLoad = load;
    Machine().extendedStatus.availPhys = availKB << 10;
    Machine().cache.currentSize = cacheKB << 10;
  }

  // The limit changes so far in KB; an empty request as kEmpty.
  std::vector<Limits> SetsKB() {
    // The value that means "empty the cache" depends on the record width, so it is asked of the
    // machine. It is compared before the shift to KB, which would turn all ones into an
    // ordinary-looking number.
    const std::uint64_t empty = Machine().cache.EmptyRequest();
    std::vector<Limits> kb;
    for (const auto& set : Machine().cache.sets)
      kb.emplace_back(set.first == empty ? kAllOnes : set.first >> 10, set.second == empty ? kAllOnes : set.second >> 10);
    return kb;
  }

  // Squeeze amounts started so far (MB). The machine only records commits: each
  // squeeze asks for its first block (an eighth of the amount), is refused and ends.
  std::vector<std::uint32_t> Squeezes() {
    // A squeeze is started as a pending thread and asks for memory only when that thread runs. A
    // test that wants to know whether one was started, without running it, looks at pendingThreads
    // before calling this.
    Machine().RunThreads();
    std::vector<std::uint32_t> amounts;
    // An eighth of one MB is 131072 bytes, so the division gives back the whole amount: a 204 MB
    // squeeze asks for 26738688 bytes first, and 26738688 / 131072 = 204. The list of requests is
    // not cleared here, so amounts add up over repeated calls.
    for (std::size_t block : Machine().memory.requested) amounts.push_back(static_cast<std::uint32_t>(block / 131072));
    return amounts;
  }

  // Members are destroyed in reverse order, so the manager goes before the options, squeeze and
  // cache it was built from. Keep it last.
  CSystemCache cache;
  CSqueezeRam squeeze{CSqueezeRam::kServiceStride};
  std::unique_ptr<CPrgOptions> options;
  std::unique_ptr<CacheManage> manager;
};

// The shares are percentages taken in whole steps: TotalKB / 100 = 10485, times the percentage,
// rounded down to a multiple of 64. For 18 % that is 188730, which becomes 188672. Dividing before
// multiplying loses a little, and the expected values include that loss.
TEST_F(CacheManageTest, StartUpDerivesTargetsAndAppliesFirstLimits) {
  Scene(30, 400000, 65536);
  options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
  CacheManage m(*options, cache, squeeze);
  EXPECT_EQ(m.CacheTarget, 775872u);
  EXPECT_EQ(m.RamShare18, 188672u);
  EXPECT_EQ(m.RamShare27, 283072u);
  EXPECT_EQ(m.RamShare45, 471808u);
  EXPECT_EQ(m.RamShare54, 566144u);
  EXPECT_EQ(m.RamShare63, 660544u);
  EXPECT_EQ(m.RamShare72, 754880u);
  EXPECT_EQ(m.RamShare81, 849280u);
  EXPECT_EQ(m.MaxCacheSize, 817664u);
  EXPECT_EQ(m.CacheUsable, 1);
  // The first limits are a quarter and a half of the 400000 KB that the scene leaves free.
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{100000, 200000}}));
  // The service reads the mode; the first read creates it.
  EXPECT_EQ(Stored(L"Settings"), 0u);
}

TEST_F(CacheManageTest, CacheTargetFollowsTheRamSize) {
  struct Case {
    std::uint32_t totalMB;
    bool server;
    std::uint32_t factor;
  };
  // The sizes sit on both sides of each step, because the product types do not change at the same
  // size. A workstation moves from 63 to 72 between 255 and 256 MB, while a server stays at 77
  // through 256 MB and reaches 81 at 257.
  const Case cases[] = {
      {64, false, 16},  {64, true, 27},   {65, false, 27},  {65, true, 45},   {128, false, 27}, {128, true, 45},
      {129, false, 45}, {129, true, 63},  {192, false, 45}, {193, false, 63}, {193, true, 77},  {255, false, 63},
      {255, true, 77},  {256, false, 72}, {256, true, 77},  {257, false, 72}, {257, true, 81},  {511, false, 72},
      {511, true, 81},  {512, false, 74}, {512, true, 81},  {24576, false, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.totalMB) + (c.server ? " MB server" : " MB workstation"));
    std::uint32_t totalKB = c.totalMB * 1024;
    EXPECT_EQ(CacheManage::ComputeCacheTarget(totalKB, c.totalMB, c.server), ((totalKB / 100) * c.factor) & ~63u);
  }
  // A fixed number beside the formula above, which repeats the arithmetic under test: 131072 / 100
  // = 1310, times 27 is 35370, and the multiple of 64 below it is 35328.
  EXPECT_EQ(CacheManage::ComputeCacheTarget(131072, 128, false), 35328u);
  // Too small a machine for any target: 63 % instead.
  EXPECT_EQ(CacheManage::ComputeCacheTarget(99, 0, false), 0u);
  // Here 6400 / 100 = 64, and 64 * 16 = 1024 is already a multiple of 64. With 99 KB the division
  // gives 0, so the result is 0 whatever the factor.
  EXPECT_EQ(CacheManage::ComputeCacheTarget(6400, 6, false), 1024u);
}

TEST_F(CacheManageTest, ServerProductPicksTheServerFactors) {
  // The product type has to be in the registry before Start, as the target is worked out while the
  // service is built. The same 1 GB machine has 775872 KB as a workstation.
  Machine().PutString(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                      L"ProductType", L"ServerNT");
  EXPECT_EQ(Start().CacheTarget, 849280u);  // 81 %
}

// One call's result in two parts: the limits that reached the system, and the CacheMin and
// CacheMax the routine worked out. They can differ, because the regular limits are computed on a
// call that does not apply them yet.
struct Golden {
  const char* name;
  std::uint32_t mode;  // 1 custom, 2 workstation, 3 server
  std::uint32_t load;
  std::uint32_t cacheKB;
  std::vector<Limits> sets;
  std::uint32_t cacheMin;
  std::uint32_t cacheMax;
};

TEST_F(CacheManageTest, WorkedExamplesGiveTheirLimitChanges) {
  // The minimum is usually CacheMax / 100 times the percentage of memory not in use, rounded down
  // to 64. In "custom 70", 4718 * 30 = 141540 becomes 141504. In "custom 85" the maximum 94336
  // goes out in two steps, with an eighth of it (11792) as minimum and first a quarter (23584),
  // then all of it, as maximum. CacheMin is by then 943 * 15 = 14145, rounded to 14144, and waits
  // for a later call.
  const Golden cases[] = {
      {"custom 50", 1, 50, 65536, {}, 212224, 424576},
      {"custom 70", 1, 70, 65536, {{141504, 471808}}, 141504, 471808},
      {"custom 85", 1, 85, 300000, {{11792, 23584}, {11792, 94336}}, 14144, 94336},
      {"server 40", 3, 40, 65536, {}, 465472, 775808},
      {"server 75", 3, 75, 65536, {{48448, 193920}}, 48448, 193920},
      {"server 85", 3, 85, 50000, {{9984, 9984}, {9984, 39936}}, 5952, 39936},
      {"workstation 40", 2, 40, 65536, {}, 279232, 465408},
      {"workstation 85", 2, 85, 20000, {{5304, 15912}, {5304, 21216}}, 5304, 21120},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset and SetUp give each case a fresh machine, so neither recorded limits nor stored
    // settings leak from one row into the next.
    sim::Reset();
    SetUp();
    // Plenty of free memory, so that the low-memory and share steps stay quiet.
    Scene(c.load, 700000, c.cacheKB);
    CacheManage& m = Start();
    // Calling the routine directly leaves out Tick, whose first call would also reset the cache
    // and auto-optimise, adding limit changes that the rows do not list.
    if (c.mode == 1) m.TuneCustom();
    if (c.mode == 2) m.TuneWorkstation();
    if (c.mode == 3) m.TuneServer();
    EXPECT_EQ(SetsKB(), c.sets);
    EXPECT_EQ(m.CacheMin, c.cacheMin);
    EXPECT_EQ(m.CacheMax, c.cacheMax);
  }
}

// One call of a tuning routine per row, on a workstation of `gb` GB at `load` %,
// with the memory free that the load leaves ((TotalKB / 100) * (100 - load) KB),
// a 512 MB cache, the squeeze on with a floor of 2060 MB, the custom ceiling
// that the store gives the machine (817664 KB on 1 GB, 2095083 above) and the
// counters poised so that the call applies its regular limits (ApplyCount 26)
// and, in a band that counts pressure, relieves it (PressureCount 51,
// SqueezeCount 50). The limits are worked by hand from the routines' arithmetic,
// in KB; each row runs against a 64-bit record and against a 32-bit one.
struct BandRow {
  std::uint32_t gb;
  std::uint32_t load;
  std::vector<Limits> setsKB;  // every limit change in order; kEmpty empties the cache
  std::uint32_t squeezeMB;     // 0: no squeeze
};

// What a record of this width carries for limits in KB. A 64-bit record carries
// the bytes. A 32-bit one does below 4 GB; above, the larger limit becomes the
// largest it holds (0xFFFFFFFE) and the other keeps its share of that.
Limits RecordBytes(const Limits& kb, RecordWidth width) {
  // Handled first, since all ones are a request and not a size. In the arithmetic below they would
  // wrap around.
  if (kb == kEmpty) return width == RecordWidth::Bits64 ? kEmpty : Limits(0xFFFFFFFFu, 0xFFFFFFFFu);
  const std::uint64_t larger = std::max(kb.first, kb.second);
  // 4194304 KB are 4 GB. The largest size below that, 4194303 KB, is 4294966272 bytes and still
  // fits in 32 bits, so such limits need no scaling.
  if (width == RecordWidth::Bits64 || larger < 4194304) return {kb.first * 1024, kb.second * 1024};
  // Multiplying before dividing keeps the proportion exact down to one truncated byte, and the
  // product stays far below 64 bits for the sizes in these tables. The larger limit comes out as
  // exactly 0xFFFFFFFE. The test divides by the larger of the two, so it does not depend on which
  // one that is.
  return {kb.first * 0xFFFFFFFEull / larger, kb.second * 0xFFFFFFFEull / larger};
}

class TuningBandsTest : public CacheManageTest {
 protected:
  // Runs one routine once per row and per record width on a new machine, and compares the raw
  // record in bytes. The comparison cannot use SetsKB, because limits scaled into a 32-bit record
  // no longer convert back to the KB in the table.
  void Check(void (CacheManage::*routine)(), const std::vector<BandRow>& rows) {
    for (RecordWidth width : {RecordWidth::Bits64, RecordWidth::Bits32}) {
      for (const BandRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.gb) + " GB, load " + std::to_string(row.load) +
                     (width == RecordWidth::Bits64 ? ", 64-bit record" : ", 32-bit record"));
        sim::Reset();
        SetUp();
        UseRecord(width);
        // The 64-bit type matters in the next line: 64 GB are 67108864 KB, which would fit in 32
        // bits, but the same size in bytes would not.
        const std::uint64_t totalKB = static_cast<std::uint64_t>(row.gb) << 20;
        Machine().SetPhysicalMemory(totalKB << 10);
        Store(L"MemoryFurlexPlus", 1);
        Store(L"RamAvailable", 2060);
        Store(L"MaxCacheSize", row.gb == 1 ? 817664 : 2095083);
        Scene(row.load, totalKB / 100 * (100 - row.load), 524288);
        CacheManage& m = Start();
        // Set after Start and directly, which saves running dozens or hundreds of calls per row to
        // get the counters there. With these values a single call shows the pressure steps, the
        // relief and the regular limits together, in the order the routine makes them.
        m.ApplyCount = 26;
        m.PressureCount = 51;
        m.SqueezeCount = 50;
        (m.*routine)();
        std::vector<Limits> expected;
        for (const Limits& kb : row.setsKB) expected.push_back(RecordBytes(kb, width));
        EXPECT_EQ(Machine().cache.sets, expected);
        // A vector with one amount, or an empty one. Comparing the whole vector also catches a
        // second squeeze in the same call.
        EXPECT_EQ(Squeezes(), row.squeezeMB ? std::vector<std::uint32_t>{row.squeezeMB} : std::vector<std::uint32_t>{});
      }
    }
  }
};

TEST_F(TuningBandsTest, ServerTuneOverTheMachinesAndBands) {
  // Loads come in pairs around the band edges, such as 53 and 54 or 80 and 81. From 81 the maximum
  // is lowered in two steps, first down to a quarter of it: on 1 GB 26880 is a quarter of 107520,
  // and the regular minimum is then 1075 * 19 = 20425, rounded to 20416. At 90 and 91 the last two
  // entries come from the low-memory step, which takes 45 % of the RAM as maximum and first sets
  // half the final limits' minimum, with that minimum as maximum.
  const std::vector<BandRow> rows = {
      {1, 20, {{620608, 775808}}, 0},
      {1, 53, {{331712, 705920}}, 0},
      {1, 54, {{253312, 550784}}, 0},
      {1, 62, {{185664, 488704}}, 0},
      {1, 63, {{154944, 418816}}, 0},
      {1, 71, {{103424, 356864}}, 0},
      {1, 72, {{60800, 217216}, {60800, 217216}}, 0},
      {1, 77, {{41024, 178432}, {41024, 178432}}, 0},
      {1, 78, {{37504, 170624}, {37504, 170624}}, 204},
      {1, 80, {{30976, 155136}, {30976, 155136}}, 204},
      {1, 81, {{26880, 26880}, {26880, 107520}, {20416, 107520}}, 204},
      {1, 90, {{14144, 14144}, {14144, 56576}, {5632, 56576}, {23584, 47168}, {47168, 471808}}, 204},
      {1, 91, {{6368, 12736}, {12736, 50944}, {4544, 50944}, {21216, 42432}, {42432, 471808}}, 204},
      {4, 20, {{2482944, 3103744}}, 0},
      {4, 53, {{1327360, 2824320}}, 0},
      {4, 54, {{1013568, 2203520}}, 0},
      {4, 62, {{742976, 1955328}}, 0},
      {4, 63, {{620032, 1675904}}, 0},
      {4, 71, {{413952, 1427584}}, 0},
      {4, 72, {{243264, 868992}, {243264, 868992}}, 0},
      {4, 77, {{164096, 713728}, {164096, 713728}}, 0},
      {4, 78, {{150144, 682752}, {150144, 682752}}, 2060},
      {4, 80, {{124096, 620672}, {124096, 620672}}, 2060},
      {4, 81, {{107552, 107552}, {107552, 430208}, {81728, 430208}}, 2060},
      {4, 90, {{56608, 56608}, {56608, 226432}, {22592, 226432}, {94368, 188736}, {188736, 1887424}}, 2060},
      {4, 91, {{25472, 50944}, {50944, 203776}, {18304, 203776}, {84928, 169856}, {169856, 1887424}}, 2060},
      {8, 20, {{4965888, 6207488}}, 0},
      {8, 53, {{2654848, 5648768}}, 0},
      {8, 54, {{2027264, 4407296}}, 0},
      {8, 62, {{1486016, 3910656}}, 0},
      {8, 63, {{1240192, 3351936}}, 0},
      {8, 71, {{828032, 2855424}}, 0},
      {8, 72, {{486592, 1737984}, {486592, 1737984}}, 0},
      {8, 77, {{328320, 1427712}, {328320, 1427712}}, 0},
      {8, 78, {{300416, 1365632}, {300416, 1365632}}, 2060},
      {8, 80, {{248256, 1241472}, {248256, 1241472}}, 2060},
      {8, 81, {{104832, 104832}, {104832, 419328}, {79616, 419328}}, 2060},
      {8, 90, {{113216, 113216}, {113216, 452864}, {45248, 452864}, {188736, 377472}, {377472, 3774848}}, 2060},
      {8, 91, {{50944, 101888}, {101888, 407552}, {36672, 407552}, {169856, 339712}, {339712, 3774848}}, 2060},
      {16, 20, {{9932032, 12415104}}, 0},
      {16, 53, {{5309824, 11297664}}, 0},
      {16, 54, {{4054720, 8814720}}, 0},
      {16, 62, {{2972096, 7821440}}, 0},
      {16, 63, {{2480512, 6704128}}, 0},
      {16, 71, {{1656128, 5710848}}, 0},
      {16, 72, {{973312, 3476224}, {973312, 3476224}}, 0},
      {16, 77, {{656704, 2855424}, {656704, 2855424}}, 0},
      {16, 78, {{600832, 2731264}, {600832, 2731264}}, 0},
      {16, 80, {{496576, 2482944}, {496576, 2482944}}, 0},
      {16, 81, {{104832, 104832}, {104832, 419328}, {79616, 419328}}, 0},
      {16, 90, {{104832, 104832}, {104832, 419328}, {41920, 419328}, {377472, 754944}, {754944, 7549696}}, 2060},
      {16, 91, {{52416, 104832}, {104832, 419328}, {37696, 419328}, {339712, 679424}, {679424, 7549696}}, 2060},
      {32, 20, {{19864128, 24830208}}, 0},
      {32, 53, {{10619776, 22595456}}, 0},
      {32, 54, {{8109504, 17629440}}, 0},
      {32, 62, {{5944320, 15643008}}, 0},
      {32, 63, {{4961024, 13408256}}, 0},
      {32, 71, {{3312320, 11421824}}, 0},
      {32, 72, {{1946624, 6952448}, {1946624, 6952448}}, 0},
      {32, 77, {{1313472, 5710848}, {1313472, 5710848}}, 0},
      {32, 78, {{1201728, 5462528}, {1201728, 5462528}}, 0},
      {32, 80, {{993152, 4966016}, {993152, 4966016}}, 0},
      {32, 81, {{104832, 104832}, {104832, 419328}, {79616, 419328}}, 0},
      {32, 90, {{104832, 104832}, {104832, 419328}, {41920, 419328}, {754944, 1509888}, {1509888, 15099456}}, 0},
      {32, 91, {{52416, 104832}, {104832, 419328}, {37696, 419328}, {679456, 1358912}, {1358912, 15099456}}, 0},
      {64, 20, {{39728320, 49660416}}, 0},
      {64, 53, {{21239680, 45190912}}, 0},
      {64, 54, {{16219008, 35258880}}, 0},
      {64, 62, {{11888640, 31286016}}, 0},
      {64, 63, {{9922048, 26816512}}, 0},
      {64, 71, {{6624640, 22843776}}, 0},
      {64, 72, {{3893312, 13904896}, {3893312, 13904896}}, 0},
      {64, 77, {{2627008, 11421824}, {2627008, 11421824}}, 0},
      {64, 78, {{2403520, 10925184}, {2403520, 10925184}}, 0},
      {64, 80, {{1986368, 9932032}, {1986368, 9932032}}, 0},
      {64, 81, {{104832, 104832}, {104832, 419328}, {79616, 419328}}, 0},
      {64, 90, {{104832, 104832}, {104832, 419328}, {41920, 419328}, {1509920, 3019840}, {3019840, 30198912}}, 0},
      {64, 91, {{52416, 104832}, {104832, 419328}, {37696, 419328}, {1358944, 2717888}, {2717888, 30198912}}, 0},
  };
  // Squeezes start at load 78. On 1 GB the 2060 MB floor exceeds the RAM, so a fifth of it is
  // used, 204 MB. On larger machines it depends on what is free: 16 GB at load 81 leaves about
  // 3100 MB, above the floor, so nothing is squeezed, while load 90 leaves about 1640 MB and
  // squeezes.
  Check(&CacheManage::TuneServer, rows);
}

TEST_F(TuningBandsTest, WorkstationOverTheMachinesAndBands) {
  // Unlike the server, the workstation keeps a quarter of the maximum as minimum from load 81. On
  // 1 GB the maximum 53760 goes with 13440, and the first step stops at three quarters, 40320; at
  // 91 it stops at half. The low-memory entry that ends the rows for 90 and 91 uses 27 % of the
  // RAM: 2830 * 10 = 28300, rounded to 28288, beside 283072.
  const std::vector<BandRow> rows = {
      {1, 10, {{698176, 775808}}, 0},
      {1, 26, {{574080, 775808}}, 0},
      {1, 27, {{413312, 566272}}, 0},
      {1, 62, {{111936, 294784}}, 0},
      {1, 63, {{85952, 232448}, {85952, 232448}}, 0},
      {1, 77, {{33152, 144384}, {33152, 144384}}, 0},
      {1, 78, {{30336, 138112}, {30336, 138112}}, 204},
      {1, 80, {{25088, 125568}, {25088, 125568}}, 204},
      {1, 81, {{13440, 40320}, {13440, 53760}, {13440, 53760}}, 204},
      {1, 90, {{7072, 21216}, {7072, 28288}, {7072, 28288}, {28288, 283072}}, 204},
      {1, 91, {{6352, 12704}, {6352, 25408}, {6352, 25344}, {25408, 283072}}, 204},
      {4, 10, {{2793280, 3103744}}, 0},
      {4, 26, {{2296704, 3103744}}, 0},
      {4, 27, {{1653888, 2265600}}, 0},
      {4, 62, {{448128, 1179392}}, 0},
      {4, 63, {{344064, 930048}, {344064, 930048}}, 0},
      {4, 77, {{132928, 578176}, {132928, 578176}}, 0},
      {4, 78, {{121600, 552960}, {121600, 552960}}, 2060},
      {4, 80, {{100480, 502656}, {100480, 502656}}, 2060},
      {4, 81, {{53776, 161328}, {53776, 215104}, {53776, 215040}}, 2060},
      {4, 90, {{28304, 84912}, {28304, 113216}, {28304, 113152}, {113216, 1132416}}, 2060},
      {4, 91, {{25472, 50944}, {25472, 101888}, {25472, 101888}, {101888, 1132416}}, 2060},
      {8, 10, {{5586688, 6207488}}, 0},
      {8, 26, {{4593536, 6207488}}, 0},
      {8, 27, {{3307904, 4531456}}, 0},
      {8, 62, {{896320, 2358784}}, 0},
      {8, 63, {{688256, 1860352}, {688256, 1860352}}, 0},
      {8, 77, {{265920, 1156352}, {265920, 1156352}}, 0},
      {8, 78, {{243264, 1106048}, {243264, 1106048}}, 2060},
      {8, 80, {{201088, 1005568}, {201088, 1005568}}, 2060},
      {8, 81, {{107568, 322704}, {107568, 430272}, {107568, 430208}}, 2060},
      {8, 90, {{56608, 169824}, {56608, 226432}, {56608, 226432}, {226432, 2264896}}, 2060},
      {8, 91, {{50944, 101888}, {50944, 203776}, {50944, 203776}, {203776, 2264896}}, 2060},
      {16, 10, {{11173568, 12415104}}, 0},
      {16, 26, {{9187136, 12415104}}, 0},
      {16, 27, {{6615872, 9062912}}, 0},
      {16, 62, {{1792640, 4717696}}, 0},
      {16, 63, {{1376640, 3720704}, {1376640, 3720704}}, 0},
      {16, 77, {{531904, 2312832}, {531904, 2312832}}, 0},
      {16, 78, {{486656, 2212224}, {486656, 2212224}}, 0},
      {16, 80, {{402176, 2011136}, {402176, 2011136}}, 0},
      {16, 81, {{107576, 322728}, {107576, 430304}, {107576, 430208}}, 0},
      {16, 90, {{113232, 339696}, {113232, 452928}, {113232, 452864}, {452928, 4529792}}, 2060},
      {16, 91, {{101904, 203808}, {101904, 407616}, {101904, 407552}, {407616, 4529792}}, 2060},
      {32, 10, {{22347136, 24830208}}, 0},
      {32, 26, {{18374336, 24830208}}, 0},
      {32, 27, {{13231936, 18125952}}, 0},
      {32, 62, {{3585408, 9435392}}, 0},
      {32, 63, {{2753344, 7441536}, {2753344, 7441536}}, 0},
      {32, 77, {{1063872, 4625792}, {1063872, 4625792}}, 0},
      {32, 78, {{973376, 4424704}, {973376, 4424704}}, 0},
      {32, 80, {{804480, 4022400}, {804480, 4022400}}, 0},
      {32, 81, {{215160, 645480}, {215160, 860640}, {215160, 860544}}, 0},
      {32, 90, {{113240, 339720}, {113240, 452960}, {113240, 452864}, {905920, 9059648}}, 0},
      {32, 91, {{101920, 203840}, {101920, 407680}, {101920, 407680}, {815360, 9059648}}, 0},
      {64, 10, {{44694336, 49660416}}, 0},
      {64, 26, {{36748672, 49660416}}, 0},
      {64, 27, {{26463936, 36252032}}, 0},
      {64, 62, {{7170880, 18870912}}, 0},
      {64, 63, {{5506688, 14883072}, {5506688, 14883072}}, 0},
      {64, 77, {{2127808, 9251584}, {2127808, 9251584}}, 0},
      {64, 78, {{1946816, 8849408}, {1946816, 8849408}}, 0},
      {64, 80, {{1608960, 8044928}, {1608960, 8044928}}, 0},
      {64, 81, {{430328, 1290984}, {430328, 1721312}, {430328, 1721216}}, 0},
      {64, 90, {{226488, 679464}, {226488, 905952}, {226488, 905856}, {1811904, 18119360}}, 0},
      {64, 91, {{203840, 407680}, {203840, 815360}, {203840, 815360}, {1630720, 18119360}}, 0},
  };
  Check(&CacheManage::TuneWorkstation, rows);
}

TEST_F(TuningBandsTest, CustomOverTheMachinesAndBands) {
  // From 8 GB up the stored ceiling of 2095083 KB is below the RAM share and takes its place. It
  // is written as stored by the pressure step, while the regular limits use a multiple of 64. On 1
  // GB a further entry appears where the 512 MB cache is above its share of the free memory. At
  // load 91 the cache is emptied between the two steps, which is the kEmpty in those rows.
  const std::vector<BandRow> rows = {
      {1, 10, {{687680, 764160}}, 0},
      {1, 62, {{122560, 322688}, {108928, 286848}}, 0},
      {1, 63, {{174528, 471808}, {174528, 471808}, {103232, 279168}}, 0},
      {1, 77, {{108480, 471808}, {108480, 471808}, {39872, 173568}}, 0},
      {1, 78, {{103744, 471808}, {103744, 471808}, {36480, 166016}}, 204},
      {1, 80, {{94336, 471808}, {94336, 471808}, {30144, 150912}}, 204},
      {1, 81, {{11792, 23584}, {11792, 94336}, {17856, 94336}, {27200, 143360}}, 204},
      {1, 90, {{11792, 23584}, {11792, 94336}, {9408, 94336}, {7488, 75392}}, 204},
      {1, 91, {{11792, 11792}, kEmpty, {11792, 94336}, {8448, 94336}}, 204},
      {4, 10, {{1885376, 2094976}}, 0},
      {4, 62, {{490496, 1290880}}, 0},
      {4, 63, {{698304, 1887424}, {698240, 1887360}}, 0},
      {4, 77, {{434048, 1887424}, {434048, 1887360}}, 0},
      {4, 78, {{415168, 1887424}, {415168, 1887360}}, 2060},
      {4, 80, {{377472, 1887424}, {377408, 1887360}}, 2060},
      {4, 81, {{47184, 94368}, {47184, 377472}, {71680, 377472}}, 2060},
      {4, 90, {{47184, 94368}, {47184, 377472}, {37696, 377472}, {30144, 301952}}, 2060},
      {4, 91, {{47184, 47184}, kEmpty, {47184, 377472}, {33920, 377472}}, 2060},
      {8, 10, {{1885376, 2094976}}, 0},
      {8, 62, {{796032, 2094976}}, 0},
      {8, 63, {{775104, 2095083}, {775104, 2094976}}, 0},
      {8, 77, {{481792, 2095083}, {481792, 2094976}}, 0},
      {8, 78, {{460864, 2095083}, {460864, 2094976}}, 2060},
      {8, 80, {{418944, 2095083}, {418944, 2094976}}, 2060},
      {8, 81, {{43680, 87360}, {43680, 349440}, {66368, 349440}}, 2060},
      {8, 90, {{43680, 87360}, {43680, 349440}, {34880, 349440}}, 2060},
      {8, 91, {{43680, 43680}, kEmpty, {43680, 349440}, {31424, 349440}}, 2060},
      {16, 10, {{1885376, 2094976}}, 0},
      {16, 62, {{796032, 2094976}}, 0},
      {16, 63, {{775104, 2095083}, {775104, 2094976}}, 0},
      {16, 77, {{481792, 2095083}, {481792, 2094976}}, 0},
      {16, 78, {{460864, 2095083}, {460864, 2094976}}, 0},
      {16, 80, {{418944, 2095083}, {418944, 2094976}}, 0},
      {16, 81, {{43680, 87360}, {43680, 349440}, {66368, 349440}}, 0},
      {16, 90, {{43680, 87360}, {43680, 349440}, {34880, 349440}}, 2060},
      {16, 91, {{43680, 43680}, kEmpty, {43680, 349440}, {31424, 349440}}, 2060},
      {32, 10, {{1885376, 2094976}}, 0},
      {32, 62, {{796032, 2094976}}, 0},
      {32, 63, {{775104, 2095083}, {775104, 2094976}}, 0},
      {32, 77, {{481792, 2095083}, {481792, 2094976}}, 0},
      {32, 78, {{460864, 2095083}, {460864, 2094976}}, 0},
      {32, 80, {{418944, 2095083}, {418944, 2094976}}, 0},
      {32, 81, {{43680, 87360}, {43680, 349440}, {66368, 349440}}, 0},
      {32, 90, {{43680, 87360}, {43680, 349440}, {34880, 349440}}, 0},
      {32, 91, {{43680, 43680}, kEmpty, {43680, 349440}, {31424, 349440}}, 0},
      {64, 10, {{1885376, 2094976}}, 0},
      {64, 62, {{796032, 2094976}}, 0},
      {64, 63, {{775104, 2095083}, {775104, 2094976}}, 0},
      {64, 77, {{481792, 2095083}, {481792, 2094976}}, 0},
      {64, 78, {{460864, 2095083}, {460864, 2094976}}, 0},
      {64, 80, {{418944, 2095083}, {418944, 2094976}}, 0},
      {64, 81, {{43680, 87360}, {43680, 349440}, {66368, 349440}}, 0},
      {64, 90, {{43680, 87360}, {43680, 349440}, {34880, 349440}}, 0},
      {64, 91, {{43680, 43680}, kEmpty, {43680, 349440}, {31424, 349440}}, 0},
  };
  Check(&CacheManage::TuneCustom, rows);
}

// Server tune on 24 GB at loads 20 and 40 computes limits above 4 GB. A 32-bit
// record carried both as 0xFFFFFFFE, so the cache could no longer shrink between
// ticks; now the minimum keeps its share of the maximum (80 % and 60 % here). A
// 64-bit record carries them as computed.
TEST_F(CacheManageTest, LimitsAbove4GBKeepTheirProportion) {
  struct Case {
    RecordWidth width;
    std::uint32_t load;
    Limits record;  // bytes
  };
  // At load 20 the maximum is 18622592 KB and the minimum 186225 * 80 = 14898000, rounded to
  // 14897984. Scaled so that the maximum becomes 0xFFFFFFFE, the minimum is 3435953170.
  const Case cases[] = {
      {RecordWidth::Bits32, 20, {3435953170u, 0xFFFFFFFEu}},
      {RecordWidth::Bits32, 40, {2576953807u, 0xFFFFFFFEu}},
      {RecordWidth::Bits64, 20, {14897984ull << 10, 18622592ull << 10}},
      {RecordWidth::Bits64, 40, {11173440ull << 10, 18622592ull << 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.load) + (c.width == RecordWidth::Bits64 ? " on 64 bits" : " on 32 bits"));
    sim::Reset();
    SetUp();
    UseRecord(c.width);
    Machine().SetPhysicalMemory(24 * kOneGiB);
    // 12 GB free is half the machine, enough to keep the low-memory step from adding limits of its
    // own.
    Scene(c.load, 12ull << 20, 524288);
    CacheManage& m = Start();
    EXPECT_EQ(m.CacheTarget, 18622656u);  // 251658 * 74, down to 64
    m.ApplyCount = 26;
    m.TuneServer();
    EXPECT_EQ(Machine().cache.sets, std::vector<Limits>({c.record}));
  }
}

// The relief that finds the wanted free memory already there squeezes nothing
// and still starts both counts again.
TEST_F(CacheManageTest, ReliefWithEnoughMemoryFreeSqueezesNothing) {
  Store(L"MemoryFurlexPlus", 1);
  Store(L"RamAvailable", 300);
  Scene(85, 300 << 10, 300000);  // exactly the 300 MB wanted
  CacheManage& m = Start();
  // One below the count at which a relief squeezes, so the very next one qualifies and only the
  // free memory decides.
  m.SqueezeCount = 50;
  m.PressureCount = 30;
  m.RelieveRam();
  EXPECT_TRUE(Squeezes().empty());
  EXPECT_EQ(m.SqueezeCount, 0u);
  EXPECT_EQ(m.PressureCount, 0u);
  EXPECT_EQ(m.RamAvailable, 300u);
  EXPECT_EQ(Stored(L"RamAvailable"), 300u);

  Scene(85, 299 << 10, 300000);  // one MB short
  // The relief above set the count back to 0, so it has to be raised again; otherwise this call
  // would merely count.
  m.SqueezeCount = 50;
  m.RelieveRam();
  // The amount is the full 300 MB wanted, not the single MB that is missing.
  EXPECT_EQ(Squeezes(), std::vector<std::uint32_t>({300}));
}

TEST_F(CacheManageTest, LimitsAreAppliedEvery27thCallStartingWithTheSecond) {
  // A load and free memory at which the server routine makes no other limit change, so growth of
  // the list means the regular limits were applied. The calls 2, 29 and 56 are 27 apart.
  Scene(50, 700000, 65536);
  CacheManage& m = Start();
  std::vector<std::size_t> applied;
  for (int call = 1; call <= 60; ++call) {
    std::size_t before = Machine().cache.sets.size();
    m.TuneServer();
    if (Machine().cache.sets.size() > before) applied.push_back(call);
  }
  EXPECT_EQ(applied, std::vector<std::size_t>({2, 29, 56}));
}

TEST_F(CacheManageTest, CustomCeilingBelowTheShareIsUsedAtPressure) {
  Scene(70, 700000, 65536);
  // The 45 % share on this machine is 471808 KB, as "custom 70" shows. The lower ceiling replaces
  // it and is written as it stands, without rounding to 64.
  Store(L"MaxCacheSize", 200000);
  CacheManage& m = Start();
  m.TuneCustom();
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{59968, 200000}}));  // 30 * 2000, down to 64
}

TEST_F(CacheManageTest, LowFreeMemoryAndLargeCacheSteps) {
  // Server: less than 18 % free pins the maximum to 45 % of the RAM.
  Scene(50, 100000, 65536);
  CacheManage& m = Start();
  m.TuneServer();
  // 100000 KB free is below the 188672 KB that make 18 %. The minimum is 4718 * 50 = 235900,
  // rounded to 235840, and the first of the two steps uses half of it, 117920, as minimum and
  // 235840 as maximum.
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{117920, 235840}, {235840, 471808}}));

  // Custom: a cache above its share of the free memory is cut to that share.
  sim::Reset();
  SetUp();
  Scene(50, 100000, 100000);
  CacheManage& c = Start();
  c.TuneCustom();
  // The 100000 KB cache is larger than its share, just under 72 % of the 100000 KB free. The
  // minimum follows from the new maximum: 719 * 50 = 35950, rounded down to 35904.
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{35904, 71936}}));
}

TEST_F(CacheManageTest, FirstTickResetsTheCacheAndAutoOptimizes) {
  Scene(30, 700000, 65536);
  CacheManage& m = Start();
  // Forgets waits from the start-up, so the single 8192 ms pause expected below belongs to the
  // tick.
  Machine().sleeps.clear();
  m.Tick();
  std::vector<Limits> sets = SetsKB();
  ASSERT_GE(sets.size(), 3u);
  // A reset is this pair in this order: empty the cache, then give it the small limits 128 and 512
  // KB. OverloadResetsTheCacheAfterItsThreshold looks for the same pair.
  EXPECT_EQ(sets[0], kEmpty);
  EXPECT_EQ(sets[1], Limits(128, 512));
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({8192}));
  EXPECT_EQ(Squeezes(), std::vector<std::uint32_t>({682}));  // load 30: two thirds of 1024 MB
  EXPECT_EQ(m.CycleCount, 0u);
  EXPECT_EQ(m.AutoOptCount, 0u);
}

// How many of the first `cycles` cycles fire the auto-optimisation, ticking for real.
TEST_F(CacheManageTest, AutoOptimizeIntervalFollowsTheHours) {
  struct Case {
    std::uint32_t isAutoOptHour;
    std::uint32_t autoOptHour;
    std::vector<int> firingCycles;  // 1-based
  };
  // A cycle of some 8000 ticks at 804 ms lasts about 1.8 hours, so a setting of 1 or 2 fires in
  // each cycle, 3 in every second and 6 in the fourth. With IsAutoOptHour at 0 the stored 2 has no
  // effect and the first firing comes in cycle 4.
  const Case cases[] = {
      {1, 1, {1, 2, 3, 4, 5}},
      {1, 2, {1, 2, 3, 4, 5}},
      {1, 3, {2, 4}},
      {1, 6, {4}},
      {0, 2, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.isAutoOptHour) + "/" + std::to_string(c.autoOptHour));
    sim::Reset();
    SetUp();
    Store(L"IsAutoOptHour", c.isAutoOptHour);
    Store(L"AutoOptHour", c.autoOptHour);
    Scene(50, 700000, 65536);
    CacheManage& m = Start();
    std::vector<int> fired;
    for (int cycle = 1; cycle <= 5; ++cycle) {
      Machine().sleeps.clear();
      // The counter starts at kCycleTicks, so the first tick already ends a cycle and the first
      // round needs one tick less. Later rounds begin with the counter at 8000, as the assertion
      // below checks, and need one more tick to get there.
      for (std::uint32_t tick = 0; tick < CacheManage::kCycleTicks + (cycle == 1 ? 0 : 1); ++tick) m.Tick();
      // The pause of the auto-optimisation is the only sleep expected from a tick, which makes it
      // a marker for the firing.
      if (!Machine().sleeps.empty()) fired.push_back(cycle);
      ASSERT_EQ(m.CycleCount, 8000u);
    }
    EXPECT_EQ(fired, c.firingCycles);
  }
}

// On machines of 8 GB and more the graded amounts pass 4 GB; taken modulo 4096
// they squeezed almost nothing (the wrapped amount in the comment).
TEST_F(CacheManageTest, AutoOptimizeSqueezesByLoadBand) {
  struct Case {
    std::uint32_t totalMB;
    std::uint32_t load;
    std::uint32_t roomMB;  // available RAM plus available page file
    std::uint32_t squeezed;
  };
  // Loads 27 to 53 ask for two thirds of the RAM, 54 to 80 for half and 81 upwards for a third,
  // each cut to half the room: 1024 MB at load 54 asks for 512, but with 400 MB of room gets 200.
  // Above that lies a limit of 4095 MB, the largest whole number of MB whose size in bytes fits in
  // 32 bits.
  const Case cases[] = {
      {1024, 10, 4000, 791},    {1024, 26, 4000, 791},    {1024, 26, 100, 791},  // no cut in the lightest band
      {1024, 27, 4000, 682},    {1024, 27, 600, 300},     {1024, 53, 4000, 682},    {1024, 54, 4000, 512},
      {1024, 54, 400, 200},     {1024, 80, 4000, 512},    {1024, 81, 4000, 341},    {1024, 81, 300, 150},
      {1024, 82, 4000, 341},    {1024, 95, 300, 150},
      {8192, 60, 10240, 4095},   // 4096: 0
      {12288, 40, 15360, 4095},  // 8192: 0
      {12288, 85, 15360, 4095},  // 4096: 0
      {16384, 60, 20480, 4095},  // 8192: 0
      {16384, 20, 20480, 4095},  // 12740: 452
      {24576, 40, 30720, 4095},  // 16384: 0
      {24576, 60, 30720, 4095},  // 12288: 0
      {24576, 85, 30720, 4095},  // 8192: 0
      {65536, 10, 100, 4095},    // 50967, not cut to the room
      {16384, 40, 6000, 3000},   // cut to half the room, below the largest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.totalMB) + " MB, load " + std::to_string(c.load) + ", room " +
                 std::to_string(c.roomMB));
    sim::Reset();
    SetUp();
    Machine().SetPhysicalMemory(static_cast<std::uint64_t>(c.totalMB) << 20);
    CacheManage& m = Start();
    Machine().extendedStatus.memoryLoad = c.load;
    // The room is split between RAM and page file, so a routine that looked at just one of them
    // would cut too far. The subtraction below keeps the sum exact for odd amounts.
    Machine().extendedStatus.availPhys = static_cast<std::uint64_t>(c.roomMB / 2) << 20;
    Machine().extendedStatus.availPageFile = static_cast<std::uint64_t>(c.roomMB - c.roomMB / 2) << 20;
    m.AutoOptimize();
    EXPECT_EQ(Squeezes(), std::vector<std::uint32_t>({c.squeezed}));
  }
}

TEST_F(CacheManageTest, ModesDispatchToTheirRoutines) {
  struct Case {
    std::uint32_t stored;
    std::uint32_t CacheManage::*counter;
  };
  // Values 0 and 7 name no mode of their own and are handled by the server routine.
  const Case cases[] = {{0, &CacheManage::ServerFlushCount}, {1, &CacheManage::CustomFlushCount},
                        {2, &CacheManage::WorkstationFlushCount}, {3, &CacheManage::ServerFlushCount},
                        {7, &CacheManage::ServerFlushCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    sim::Reset();
    SetUp();
    Store(L"Settings", c.stored);
    Scene(50, 700000, 65536);
    CacheManage& m = Start();
    m.Tick();
    m.Tick();
    // Two ticks give a count of two because the first tick also tunes, after its reset and
    // auto-optimisation.
    EXPECT_EQ(m.*c.counter, 2u);
  }
}

TEST_F(CacheManageTest, CustomCeilingAboveTheRamIsCorrectedForTheProcess) {
  Store(L"Settings", 1);
  Store(L"MaxCacheSize", 2095083);
  Scene(50, 700000, 65536);
  CacheManage& m = Start();
  // Start takes the stored value unchecked; the correction comes with the first custom tick. It
  // stays in memory and leaves the store alone, unlike the correction of RamAvailable in
  // SqueezeComesOnThe51stPressureEvent, which is written back.
  EXPECT_EQ(m.MaxCacheSize, 2095083u);
  m.Tick();
  EXPECT_EQ(m.MaxCacheSize, 817889u);  // 1048576 * 0.78f, truncated
  EXPECT_EQ(Stored(L"MaxCacheSize"), 2095083u);
}

// The reload control (at once) and the periodic reload (on the 21002nd tick)
// take every setting the service keeps a copy of again.
TEST_F(CacheManageTest, ReloadsTakeEverySettingsCopyAgain) {
  struct Copy {
    const wchar_t* name;
    RelaxedWord CacheManage::*field;  // the copies the reload control replaces
    std::uint32_t stored;  // differs from what the service started with
  };
  const Copy copies[] = {
      {L"Settings", &CacheManage::Settings, 2},          {L"MemoryFurlexPlus", &CacheManage::MemoryFurlexPlus, 1},
      {L"RamAvailable", &CacheManage::RamAvailable, 300}, {L"MaxCacheSize", &CacheManage::MaxCacheSize, 500000},
      {L"BasedOnRam", &CacheManage::BasedOnRam, 150},     {L"DataSafe", &CacheManage::DataSafe, 0},
  };
  for (bool periodic : {false, true}) {
    SCOPED_TRACE(periodic ? "periodic reload" : "reload control");
    sim::Reset();
    SetUp();
    Scene(50, 700000, 65536);
    CacheManage& m = Start();
    for (const Copy& c : copies) {
      // Without this check a copy that was never reloaded could pass, simply because it held the
      // expected value from the start. The new values are stored after Start for the same reason.
      ASSERT_NE(m.*c.field, c.stored) << c.name;
      Store(c.name, c.stored);
    }
    if (periodic) {
      // At 804 ms a tick this is more than four and a half hours of service time. The check after
      // it shows that none of the copies changes early.
      for (int tick = 0; tick < 21001; ++tick) m.Tick();
      for (const Copy& c : copies) EXPECT_NE(m.*c.field, c.stored) << c.name << " taken before its time";
      m.Tick();
      EXPECT_EQ(m.ReloadCount, 0u);
    } else {
      m.ReloadSettings();
    }
    for (const Copy& c : copies) EXPECT_EQ(m.*c.field, c.stored) << c.name;
  }
}

TEST_F(CacheManageTest, UnusableCacheMakesTicksDoNothing) {
  Machine().cache.queryStatus = 0xC0000003;
  CacheManage& m = Start();
  EXPECT_EQ(m.CacheUsable, 0);
  for (int tick = 0; tick < 100; ++tick) m.Tick();
  // The counter still has its starting value, and the reload count is still 0, so these ticks end
  // before they count anything. When the cache is usable the first tick would have set it to 0.
  EXPECT_EQ(m.CycleCount, CacheManage::kCycleTicks);
  EXPECT_EQ(m.ReloadCount, 0u);
  EXPECT_EQ(m.ServerFlushCount, 0u);
  EXPECT_TRUE(Machine().cache.sets.empty());
  EXPECT_TRUE(Machine().pendingThreads.empty());
}

TEST_F(CacheManageTest, FaultEndsOnlyTheRoutinesCall) {
  // With the extended query gone the service falls back to GlobalMemoryStatus, the call that is
  // made to fault below. Scene does not reach the basic status, so its load is set separately.
  Machine().extendedAvailable = false;
  Scene(50, 700000, 65536);
  Machine().basicStatus.memoryLoad = 50;
  CacheManage& m = Start();
  // Run before the fault is armed, so that the reset and auto-optimisation of the first tick do
  // not disturb the query counts compared below.
  m.Tick();  // the first tick: reset and auto-optimise
  Machine().faultingCalls.insert("GlobalMemoryStatus");
  std::uint32_t queries = Machine().cache.queries;
  m.Tick();
  // The count rises even though the call was cut short, because the routine counts before it takes
  // its snapshot of the memory. The fault reaches neither the tick nor the one after it.
  EXPECT_EQ(m.ServerFlushCount, 2u);
  EXPECT_EQ(Machine().cache.queries, queries) << "the call ended at its first snapshot";
  Machine().faultingCalls.clear();
  m.Tick();
  EXPECT_EQ(m.ServerFlushCount, 3u);
  EXPECT_GT(Machine().cache.queries, queries + 1) << "the next tick runs whole";
}

// Pressure at load 85 in custom mode: every 22nd call relieves, the 51st relief squeezes.
TEST_F(CacheManageTest, SqueezeComesOnThe51stPressureEvent) {
  Store(L"Settings", 1);
  Store(L"MemoryFurlexPlus", 1);
  Store(L"RamAvailable", 2000);  // more than this 1024 MB machine has
  Scene(85, 100000, 300000);
  CacheManage& m = Start();
  std::uint32_t calls = 0;
  // Watching pendingThreads shows the exact call that starts the squeeze, before any thread runs.
  // The bound of 5000 ends the loop with a failing count if no squeeze comes.
  while (Machine().pendingThreads.empty() && calls < 5000) {
    m.TuneCustom();
    ++calls;
  }
  EXPECT_EQ(calls, 22u * 51u);
  EXPECT_EQ(m.RamAvailable, 204u);  // 1024 / 5
  EXPECT_EQ(Stored(L"RamAvailable"), 204u);
  EXPECT_EQ(Squeezes(), std::vector<std::uint32_t>({204}));
  EXPECT_EQ(m.SqueezeCount, 0u);
  EXPECT_EQ(m.PressureCount, 0u);
}

TEST_F(CacheManageTest, WithoutMemoryFurlexPlusPressureResetsButNeverSqueezes) {
  Store(L"Settings", 1);
  Store(L"MemoryFurlexPlus", 0);
  Scene(85, 100000, 300000);
  CacheManage& m = Start();
  // 60 rounds of 22 calls go past the 51 at which a squeeze would come with the setting on. The
  // pressure count still returns to 0 on each 22nd call, so it cannot grow while the setting is
  // off.
  for (int call = 1; call <= 22 * 60; ++call) {
    m.TuneCustom();
    if (call % 22 == 0) {
      ASSERT_EQ(m.PressureCount, 0u) << "call " << call;
    }
  }
  EXPECT_EQ(m.SqueezeCount, 0u);
  EXPECT_TRUE(Machine().pendingThreads.empty());
}

TEST_F(CacheManageTest, OverloadResetsTheCacheAfterItsThreshold) {
  struct Case {
    const char* name;
    void (CacheManage::*routine)();
    int resetOnCall;
  };
  const Case cases[] = {{"workstation", &CacheManage::TuneWorkstation, 6},
                        {"server", &CacheManage::TuneServer, 22},
                        {"custom", &CacheManage::TuneCustom, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    SetUp();
    Scene(91, 700000, 300000);
    CacheManage& m = Start();
    int firstReset = 0;
    for (int call = 1; call <= 30 && !firstReset; ++call) {
      // Cleared before each call, so the search below sees this call's changes alone and
      // firstReset is the number of the call that made them.
      Machine().cache.sets.clear();
      (m.*c.routine)();
      // The pair is needed because above load 90 the custom routine also empties the cache by
      // itself, followed by ordinary limits. Writing i + 1 < size avoids an unsigned wrap when a
      // call made no changes.
      for (std::size_t i = 0; i + 1 < Machine().cache.sets.size(); ++i)
        if (SetsKB()[i] == kEmpty && SetsKB()[i + 1] == Limits(128, 512)) firstReset = call;
    }
    EXPECT_EQ(firstReset, c.resetOnCall);
  }
}

TEST_F(CacheManageTest, DrivesAreFlushedOnTheirCadenceWhileDataSafeIsOn) {
  struct Case {
    const char* name;
    std::uint32_t load;
    void (CacheManage::*routine)();
    std::uint32_t dataSafe;
    std::vector<int> flushingCalls;
  };
  // The flush comes on each 172nd custom or workstation call and on the 226th server call, whose
  // next turn, 452, is beyond the 400 calls made here. Above load 90 the custom routine flushes on
  // every call tried, and with DataSafe at 0 it flushes in neither case.
  const Case cases[] = {
      {"custom", 50, &CacheManage::TuneCustom, 1, {172, 344}},
      {"workstation", 50, &CacheManage::TuneWorkstation, 1, {172, 344}},
      {"server", 50, &CacheManage::TuneServer, 1, {226}},
      {"custom above 90", 95, &CacheManage::TuneCustom, 1, {1, 2, 3}},
      {"custom, Data Safe off", 50, &CacheManage::TuneCustom, 0, {}},
      {"custom above 90, Data Safe off", 95, &CacheManage::TuneCustom, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Reset();
    SetUp();
    Store(L"DataSafe", c.dataSafe);
    Scene(c.load, 700000, 65536);
    CacheManage& m = Start();
    std::vector<int> flushing;
    // Three calls are enough above 90, where a flush is expected each time. The longer run has to
    // pass 344 to show that the cadence repeats.
    int calls = c.load > 90 ? 3 : 400;
    for (int call = 1; call <= calls; ++call) {
      std::size_t before = Machine().volumes.flushed.size();
      (m.*c.routine)();
      if (Machine().volumes.flushed.size() > before) flushing.push_back(call);
    }
    EXPECT_EQ(flushing, c.flushingCalls);
  }
}

TEST_F(CacheManageTest, StopPutsBackTheLimitsFoundAtStart) {
  Scene(85, 100000, 300000);
  CacheManage& m = Start();
  // Every wait of the loop, apart from an auto-optimisation's pause.
  std::vector<std::uint32_t> waits;
  // The loop ends only when RunFlag is cleared, so the hook on the simulated sleep clears it from
  // inside, at the tenth wait. The auto-optimisation's pause is left out, since it belongs to the
  // first tick and would shift the count.
  Machine().onSleep = [&](std::uint32_t ms) {
    if (ms == CacheManage::kAutoOptimizePauseMs) return;
    waits.push_back(ms);
    if (waits.size() == 10) m.RunFlag = 0;
  };
  m.ServiceLoop();
  ASSERT_FALSE(SetsKB().empty());
  // The loop has set other limits by now, so this last change is the restoring one. 400 and 819200
  // KB are the page counts from SetUp, noted by the service before it applied its own.
  EXPECT_EQ(SetsKB().back(), Limits(400, 819200));
  // A tick at once, then one every four passes of 201 ms: the ten ticks of
  // forty passes, each followed by a single wait of 804 ms.
  EXPECT_EQ(waits, std::vector<std::uint32_t>(10, 804));
  EXPECT_EQ(m.ServerFlushCount, 10u);
}

TEST_F(CacheManageTest, NothingToPutBackWhenTheCacheWasNeverReadable) {
  Machine().cache.queryStatus = 0xC0000003;
  CacheManage& m = Start();
  // With the query failing at start there are no earlier limits to restore, so the call reports
  // false and writes nothing, rather than setting limits of zero.
  EXPECT_FALSE(m.RestoreLimits());
  EXPECT_TRUE(Machine().cache.sets.empty());
}

using FlushDrivesTest = SimMachineTest;

TEST_F(FlushDrivesTest, OnlyFixedVolumesAreFlushed) {
  auto& volumes = Machine().volumes;
  // Bit 0 is A, so 0b11101 leaves out B. C and D are not listed in the types and count as fixed.
  volumes.mask = 0b11101;  // A, C, D, E
  volumes.types = {{L'A', platform::kDriveRemovable}, {L'E', platform::kDriveCdrom}};
  FlushDrives();
  // The type is asked of the root path, such as C:\, while the flush opens the volume itself under
  // its device path without a trailing backslash. The two lists therefore differ in form, and in
  // the removable and CD-ROM drives that are asked about but not opened.
  EXPECT_EQ(volumes.flushed, std::vector<std::wstring>({L"\\\\.\\C:", L"\\\\.\\D:"}));
  EXPECT_EQ(volumes.rootsQueried, std::vector<std::wstring>({L"A:\\", L"C:\\", L"D:\\", L"E:\\"}));
  // Each volume handle opened for a flush has been closed again.
  EXPECT_EQ(volumes.handlesOpen, 0u);

  sim::Reset();
  Machine().volumes.mask = 0;
  FlushDrives();
  EXPECT_TRUE(Machine().volumes.rootsQueried.empty());
}

TEST_F(FlushDrivesTest, UnopenableAndFaultingVolumesAreSkipped) {
  auto& volumes = Machine().volumes;
  volumes.mask = 0b11100;  // C, D, E all fixed
  volumes.unopenable = {L'D'};
  FlushDrives();
  EXPECT_EQ(volumes.flushed, std::vector<std::wstring>({L"\\\\.\\C:", L"\\\\.\\E:"}));

  volumes.flushed.clear();
  Machine().faultingCalls = {"FlushFileBuffers"};
  FlushDrives();
  // The list of opened volumes was not cleared, so it holds C and E from the first pass and again
  // from the second. Had the fault at C ended the pass, it would hold three.
  EXPECT_EQ(volumes.opened.size(), 4u) << "a faulting flush skips only its volume";
  // The handle is closed even when the flush on it faults.
  EXPECT_EQ(volumes.handlesOpen, 0u);

  volumes.opened.clear();
  Machine().faultingCalls = {"CreateFileW"};
  FlushDrives();
  EXPECT_TRUE(volumes.opened.empty());
  // Three roots from each of the first two passes and one from the third: C is asked for its type,
  // its open faults, and D and E are no longer reached. An open that merely fails, as for D above,
  // skips one volume instead.
  EXPECT_EQ(volumes.rootsQueried.size(), 7u) << "a faulting open ends the pass";
}

}  // namespace
