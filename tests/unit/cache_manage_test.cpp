#include <gtest/gtest.h>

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

using Limits = std::pair<std::uint32_t, std::uint32_t>;  // KB
constexpr std::uint64_t kOneGiB = 1073741824ull;

// A service on a simulated workstation with 1 GiB of RAM: TotalKB 1048576,
// CacheTarget 775872, MaxCacheSize 817664.
class CacheManageTest : public SimMachineTest {
 protected:
  void SetUp() override {
    SimMachineTest::SetUp();
    Machine().SetPhysicalMemory(kOneGiB);
    Machine().cache.minimumPages = 100;     // 400 KB before the service
    Machine().cache.maximumPages = 204800;  // 819200 KB
    Machine().memory.recordOnly = true;
  }

  CacheManage& Start() {
    options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
    manager = std::make_unique<CacheManage>(*options, cache, squeeze);
    Machine().cache.sets.clear();
    return *manager;
  }

  // Memory load in percent, available RAM and cache size in KB.
  void Scene(std::uint32_t load, std::uint32_t availKB, std::uint32_t cacheKB) {
    Machine().extendedStatus.memoryLoad = load;
    Machine().extendedStatus.availPhys = static_cast<std::uint64_t>(availKB) << 10;
    Machine().cache.currentSize = cacheKB << 10;
  }

  std::vector<Limits> SetsKB() {
    std::vector<Limits> kb;
    for (const auto& set : Machine().cache.sets)
      kb.emplace_back(set.first == 0xFFFFFFFFu ? set.first : set.first >> 10,
                      set.second == 0xFFFFFFFFu ? set.second : set.second >> 10);
    return kb;
  }

  // Squeeze amounts started so far (MB), from the blocks the workers committed.
  std::vector<std::uint32_t> Squeezes() {
    Machine().RunThreads();
    std::vector<std::uint32_t> amounts;
    const auto& committed = Machine().memory.requested;
    for (std::size_t i = 0; i + 8 <= committed.size(); i += 8)
      amounts.push_back(static_cast<std::uint32_t>(committed[i] / 131072));
    return amounts;
  }

  CSystemCache cache;
  CSqueezeRam squeeze{CSqueezeRam::kServiceStride};
  std::unique_ptr<CPrgOptions> options;
  std::unique_ptr<CacheManage> manager;
};

constexpr Limits kEmpty{0xFFFFFFFFu, 0xFFFFFFFFu};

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
  EXPECT_EQ(CacheManage::ComputeCacheTarget(131072, 128, false), 35328u);
  // Too small a machine for any target: 63 % instead.
  EXPECT_EQ(CacheManage::ComputeCacheTarget(99, 0, false), 0u);
  EXPECT_EQ(CacheManage::ComputeCacheTarget(6400, 6, false), 1024u);
}

TEST_F(CacheManageTest, ServerProductPicksTheServerFactors) {
  Machine().PutString(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                      L"ProductType", L"ServerNT");
  EXPECT_EQ(Start().CacheTarget, 849280u);  // 81 %
}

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
    sim::Reset();
    SetUp();
    // Plenty of free memory, so that the low-memory and share steps stay quiet.
    Scene(c.load, 700000, c.cacheKB);
    CacheManage& m = Start();
    if (c.mode == 1) m.TuneCustom();
    if (c.mode == 2) m.TuneWorkstation();
    if (c.mode == 3) m.TuneServer();
    EXPECT_EQ(SetsKB(), c.sets);
    EXPECT_EQ(m.CacheMin, c.cacheMin);
    EXPECT_EQ(m.CacheMax, c.cacheMax);
  }
}

TEST_F(CacheManageTest, LimitsAreAppliedEvery27thCallStartingWithTheSecond) {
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
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{117920, 235840}, {235840, 471808}}));

  // Custom: a cache above its share of the free memory is cut to that share.
  sim::Reset();
  SetUp();
  Scene(50, 100000, 100000);
  CacheManage& c = Start();
  c.TuneCustom();
  EXPECT_EQ(SetsKB(), std::vector<Limits>({{35904, 71936}}));
}

TEST_F(CacheManageTest, FirstTickResetsTheCacheAndAutoOptimizes) {
  Scene(30, 700000, 65536);
  CacheManage& m = Start();
  Machine().sleeps.clear();
  m.Tick();
  std::vector<Limits> sets = SetsKB();
  ASSERT_GE(sets.size(), 3u);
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
      for (std::uint32_t tick = 0; tick < CacheManage::kCycleTicks + (cycle == 1 ? 0 : 1); ++tick) m.Tick();
      if (!Machine().sleeps.empty()) fired.push_back(cycle);
      ASSERT_EQ(m.CycleCount, 8000u);
    }
    EXPECT_EQ(fired, c.firingCycles);
  }
}

TEST_F(CacheManageTest, AutoOptimizeSqueezesByLoadBand) {
  struct Case {
    std::uint32_t load;
    std::uint32_t roomMB;  // available RAM plus available page file
    std::uint32_t squeezed;
  };
  const Case cases[] = {
      {10, 4000, 791}, {26, 4000, 791}, {26, 100, 791},  // no cap in the lightest band
      {27, 4000, 682}, {27, 600, 300},  {53, 4000, 682}, {54, 4000, 512}, {54, 400, 200},
      {80, 4000, 512}, {81, 4000, 341}, {81, 300, 150},  {82, 4000, 341}, {95, 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("load " + std::to_string(c.load) + ", room " + std::to_string(c.roomMB));
    sim::Reset();
    SetUp();
    CacheManage& m = Start();
    Machine().extendedStatus.memoryLoad = c.load;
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
    EXPECT_EQ(m.*c.counter, 2u);
  }
}

TEST_F(CacheManageTest, CustomCeilingAboveTheRamIsCorrectedForTheProcess) {
  Store(L"Settings", 1);
  Store(L"MaxCacheSize", 2095083);
  Scene(50, 700000, 65536);
  CacheManage& m = Start();
  EXPECT_EQ(m.MaxCacheSize, 2095083u);
  m.Tick();
  EXPECT_EQ(m.MaxCacheSize, 817889u);  // 1048576 * 0.78f, truncated
  EXPECT_EQ(Stored(L"MaxCacheSize"), 2095083u);
}

TEST_F(CacheManageTest, SettingsAreTakenAgainAfter21001Ticks) {
  Scene(50, 700000, 65536);
  CacheManage& m = Start();
  Store(L"Settings", 2);
  Store(L"DataSafe", 0);
  for (int tick = 0; tick < 21001; ++tick) m.Tick();
  EXPECT_EQ(m.Settings, 0u);
  m.Tick();
  EXPECT_EQ(m.Settings, 2u);
  EXPECT_EQ(m.DataSafe, 0u);
  EXPECT_EQ(m.ReloadCount, 0u);

  Store(L"Settings", 1);
  m.ReloadSettings();
  EXPECT_EQ(m.Settings, 1u);
}

TEST_F(CacheManageTest, UnusableCacheMakesTicksDoNothing) {
  Machine().cache.queryStatus = 0xC0000003;
  CacheManage& m = Start();
  EXPECT_EQ(m.CacheUsable, 0);
  for (int tick = 0; tick < 100; ++tick) m.Tick();
  EXPECT_EQ(m.CycleCount, CacheManage::kCycleTicks);
  EXPECT_EQ(m.ReloadCount, 0u);
  EXPECT_EQ(m.ServerFlushCount, 0u);
  EXPECT_TRUE(Machine().cache.sets.empty());
  EXPECT_TRUE(Machine().pendingThreads.empty());
}

TEST_F(CacheManageTest, FaultEndsOnlyTheRoutinesCall) {
  Machine().extendedAvailable = false;
  Scene(50, 700000, 65536);
  Machine().basicStatus.memoryLoad = 50;
  CacheManage& m = Start();
  m.Tick();  // the first tick: reset and auto-optimise
  Machine().faultingCalls.insert("GlobalMemoryStatus");
  std::uint32_t queries = Machine().cache.queries;
  m.Tick();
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
      Machine().cache.sets.clear();
      (m.*c.routine)();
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
  int passes = 0;
  Machine().onSleep = [&](std::uint32_t ms) {
    if (ms == CacheManage::kPassMs && ++passes == 40) m.RunFlag = 0;
  };
  m.ServiceLoop();
  ASSERT_FALSE(SetsKB().empty());
  EXPECT_EQ(SetsKB().back(), Limits(400, 819200));
  EXPECT_EQ(passes, 40);
  // Ticks ran on the first pass and then on every fourth: passes 1, 5, 9 ... 37.
  EXPECT_EQ(m.ServerFlushCount, 10u);
}

TEST_F(CacheManageTest, NothingToPutBackWhenTheCacheWasNeverReadable) {
  Machine().cache.queryStatus = 0xC0000003;
  CacheManage& m = Start();
  EXPECT_FALSE(m.RestoreLimits());
  EXPECT_TRUE(Machine().cache.sets.empty());
}

using FlushDrivesTest = SimMachineTest;

TEST_F(FlushDrivesTest, OnlyFixedVolumesAreFlushed) {
  auto& volumes = Machine().volumes;
  volumes.mask = 0b11101;  // A, C, D, E
  volumes.types = {{L'A', platform::kDriveRemovable}, {L'E', platform::kDriveCdrom}};
  FlushDrives();
  EXPECT_EQ(volumes.flushed, std::vector<std::wstring>({L"\\\\.\\C:", L"\\\\.\\D:"}));
  EXPECT_EQ(volumes.rootsQueried, std::vector<std::wstring>({L"A:\\", L"C:\\", L"D:\\", L"E:\\"}));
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
  EXPECT_EQ(volumes.opened.size(), 4u) << "a faulting flush skips only its volume";
  EXPECT_EQ(volumes.handlesOpen, 0u);

  volumes.opened.clear();
  Machine().faultingCalls = {"CreateFileW"};
  FlushDrives();
  EXPECT_TRUE(volumes.opened.empty());
  EXPECT_EQ(volumes.rootsQueried.size(), 7u) << "a faulting open ends the pass";
}

}  // namespace
