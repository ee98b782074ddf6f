/*
 * Runs the memory status, system cache, OS detection and squeeze code against a simulated machine
 * and checks both their results and the calls the machine recorded. The tests share that one
 * machine through Machine(): a case first sets its sizes, refusals or faults, then calls the class
 * under test, then reads the machine's logs. Loops over cases call sim::Reset() first, so that no
 * setting or log entry reaches the next case. The cache tests run once for each record width. A
 * squeeze's Start only queues a worker, so nothing is committed until RunThreads() runs it.
 */
#include <gtest/gtest.h>

#include <string>
#include <cwchar>
#include <utility>
#include <vector>

#include "link/mutex_probe.h"
#include "link/names.h"
#include "memengine/mem_status.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/sync.h"
#include "sim_fixture.h"

namespace {

using Limits = std::pair<std::uint64_t, std::uint64_t>;
// The leading space belongs to the name. The machine's mutex table is looked up with this text, so
// it has to match the name the squeeze creates character for character; with any other text the
// checks that the mutex is gone would pass without proving anything.
const std::string kSqueezeName(" CSqueezeRam_{9422A4BF-2706-4f6c-81AA-1D25B098796B}_ CSqueezeRam");

using MemStatusTest = SimMachineTest;

TEST_F(MemStatusTest, SizesTruncateInBothCalls) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t kb;
    std::uint32_t mb;
  };
  for (bool extended : {true, false}) {
    // The second case lies one byte below 1 GB: rounding would give 1048576 KB and 1024 MB again,
    // truncation gives 1048575 and 1023.
    for (const Case& c : {Case{1073741824ull, 1048576, 1024}, Case{1073741823ull, 1048575, 1023}}) {
      SCOPED_TRACE(std::to_string(c.bytes) + (extended ? " extended" : " basic"));
      sim::Reset();
      Machine().SetPhysicalMemory(c.bytes);
      Machine().extendedAvailable = extended;
      CMemStatus status;
      status.Refresh();
      EXPECT_EQ(status.UseEx, extended);
      EXPECT_EQ(status.TotalBytes, c.bytes);
      EXPECT_EQ(status.TotalKB, c.kb);
      EXPECT_EQ(status.TotalMB, c.mb);
      // The simulated machine leaves a quarter of its memory available. For 1073741823 bytes that
      // is 268435455, or 262143 KB after truncation, and UsedKB is the difference of the two
      // truncated counts: 1048575 - 262143 = 786432.
      EXPECT_EQ(status.AvailKB, static_cast<std::uint32_t>((c.bytes / 4) >> 10));
      EXPECT_EQ(status.UsedKB, status.TotalKB - status.AvailKB);
      EXPECT_EQ(status.UsedBytes, status.TotalBytes - status.AvailBytes);
    }
  }
}

// A failed or empty answer from the extended call is made good by the basic one for that refresh
// alone, and UseEx stays set. A fault in the call also clears UseEx.
TEST_F(MemStatusTest, ExtendedCallFallsBackToTheBasicOne) {
  struct Case {
    const char* what;
    void (*arrange)(sim::Machine&);
    bool useExAfter;
  };
  const Case cases[] = {
      {"call fails", [](sim::Machine& m) { m.extendedFails = true; }, true},
      {"reports no memory", [](sim::Machine& m) { m.extendedStatus.totalPhys = 0; }, true},
      {"faults", [](sim::Machine& m) { m.faultingCalls.insert("GlobalMemoryStatusEx"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    Machine().SetPhysicalMemory(8ull << 30);
    // The basic call reports 2047 MB and the extended one 8 GB, so TotalMB alone tells which of
    // the two filled the status.
    Machine().basicStatus.totalPhys = 2047u << 20;
    c.arrange(Machine());
    CMemStatus status;
    status.Refresh();
    EXPECT_EQ(status.TotalMB, 2047u);
    EXPECT_EQ(status.UseEx, c.useExAfter);
  }
}

TEST_F(MemStatusTest, StatusCallIsChosenByVersion) {
  CMemStatus status;
  status.ChooseStatusCall(4);
  EXPECT_FALSE(status.UseEx);
  status.ChooseStatusCall(5);
  EXPECT_TRUE(status.UseEx);
  // A high enough version is not sufficient: when the system lacks the extended call, version 6
  // also ends with the basic one.
  Machine().extendedAvailable = false;
  status.ChooseStatusCall(6);
  EXPECT_FALSE(status.UseEx);
}

// The cache calls with either record: a 32-bit program's 36 bytes or a 64-bit
// program's 64, each against a system that exchanges that record.
class SystemCacheTest : public SimMachineTest, public ::testing::WithParamInterface<RecordWidth> {
 protected:
  // The machine is set to the width under test before the cache is used, since it refuses a record
  // of any other size. If Init fails here, the fatal assertion keeps the test body from running.
  void SetUp() override {
    SimMachineTest::SetUp();
    Machine().cache.recordBytes = Wide() ? 64 : 36;
    cache = CSystemCache(GetParam());
    ASSERT_TRUE(cache.Init());
  }
  bool Wide() const { return GetParam() == RecordWidth::Bits64; }
  // All ones in both limits, as wide as the record's fields, is the pair that asks the system to
  // empty the cache. The 32-bit pattern in a 64-bit record would be an ordinary limit just under 4
  // GB.
  Limits Empty() const { return Wide() ? Limits(~0ull, ~0ull) : Limits(0xFFFFFFFFu, 0xFFFFFFFFu); }
  // The limits the machine was handed, in bytes and in call order. A call refused through
  // setStatus is still listed; one with a record of the wrong width is not.
  const std::vector<Limits>& Sets() { return Machine().cache.sets; }
  CSystemCache cache;
};

// The generator turns the width into a readable test name suffix; googletest needs each suffix to
// be unique and made of characters valid in a test name.
INSTANTIATE_TEST_SUITE_P(Records, SystemCacheTest, ::testing::Values(RecordWidth::Bits32, RecordWidth::Bits64),
                         [](const ::testing::TestParamInfo<RecordWidth>& info) {
                           return info.param == RecordWidth::Bits64 ? "Bits64" : "Bits32";
                         });

// The working set limits arrive in pages of 4 KB, the sizes in bytes. So 100 pages become 400 KB
// and 204800 pages 819200 KB, while the peak's 1023 surplus bytes are dropped by truncation.
TEST_P(SystemCacheTest, QueryConvertsPagesAndBytesToKB) {
  Machine().cache.minimumPages = 100;
  Machine().cache.maximumPages = 204800;
  Machine().cache.currentSize = 300000u << 10;
  Machine().cache.peakSize = (300000u << 10) + 1023;
  ASSERT_TRUE(cache.Query());
  EXPECT_EQ(cache.MinWorkingSetKB, 400u);
  EXPECT_EQ(cache.MaxWorkingSetKB, 819200u);
  EXPECT_EQ(cache.CurrentKB, 300000u);
  EXPECT_EQ(cache.PeakKB, 300000u);
  EXPECT_EQ(cache.ReturnLength, Wide() ? 64u : 36u);
  EXPECT_EQ(cache.RecordBytes(), Wide() ? 64u : 36u);
  // Info keeps the record as the system filled it, still in pages; the conversion goes into the KB
  // fields alone.
  EXPECT_EQ(cache.Info.MinimumWorkingSet, 100u);
}

// A record of the other width is refused by the system: every query and every
// limit change fails (what a 64-bit program handing over 36 bytes met).
TEST_P(SystemCacheTest, TheOtherRecordIsRefused) {
  Machine().cache.recordBytes = Wide() ? 36 : 64;
  EXPECT_FALSE(cache.Query());
  EXPECT_FALSE(cache.SetLimits(128, 512));
  EXPECT_FALSE(cache.Flush());
  EXPECT_TRUE(Sets().empty());
}

// A query that fails must not leave half-updated figures behind, whether the system returns an
// error status or the call itself faults.
TEST_P(SystemCacheTest, FailedQueryKeepsEveryField) {
  ASSERT_TRUE(cache.Query());
  const CSystemCache before = cache;
  // The machine's figures are changed after the good query, so that a field overwritten by a
  // failing one would differ from the saved copy.
  Machine().cache.minimumPages = 1;
  Machine().cache.currentSize = 0;
  for (int way = 0; way < 2; ++way) {
    if (way == 0) Machine().cache.queryStatus = 0xC0000022;  // access denied
    if (way == 1) Machine().faultingCalls.insert("NtQuerySystemInformation");
    EXPECT_FALSE(cache.Query());
    EXPECT_EQ(cache.CurrentKB, before.CurrentKB);
    EXPECT_EQ(cache.MinWorkingSetKB, before.MinWorkingSetKB);
    EXPECT_EQ(cache.Info.MinimumWorkingSet, before.Info.MinimumWorkingSet);
  }
}

// The system takes limits in bytes but reports them in pages: 128 KB goes out as 131072 bytes and
// comes back as 32 pages, which the query turns into 128 KB again.
TEST_P(SystemCacheTest, SetLimitsPutsBytesIntoTheRecordAndQueriesAgain) {
  std::uint32_t queries = Machine().cache.queries;
  ASSERT_TRUE(cache.SetLimits(128, 512));
  EXPECT_EQ(Sets().back(), Limits(131072, 524288));
  // Exactly one query follows a successful change. Without it the KB fields would go on showing
  // the old limits.
  EXPECT_EQ(Machine().cache.queries, queries + 1);
  EXPECT_EQ(cache.MinWorkingSetKB, 128u);
  EXPECT_EQ(cache.MaxWorkingSetKB, 512u);

  ASSERT_TRUE(cache.Flush());
  EXPECT_EQ(Sets().back(), Empty());
}

// Limits of 4 GB and more: a 64-bit record carries them as they are. A 32-bit
// one cannot; there the larger becomes 0xFFFFFFFE (all ones would mean "empty
// the cache") and the other keeps its share of it, never wrapping to a tiny
// value (4194304 KB * 1024 is 2^32) and never collapsing onto the maximum.
TEST_P(SystemCacheTest, LimitsTheRecordCannotHoldKeepTheirProportion) {
  struct Case {
    Limits kb;
    // Worked example for 2 and 4 GB: the larger becomes 4294967294, and the smaller is 4294967294
    // * 2097152 / 4194304 = 2147483647, still half of it.
    Limits narrow;  // bytes in a 32-bit record
    Limits wide;    // bytes in a 64-bit record
  };
  // 4194303 KB is the last value a 32-bit record holds unchanged, 0xFFFFFC00 bytes; one KB more is
  // fitted. The 64-bit column is fitted only in the last row, where 2^54 KB would be 2^64 bytes:
  // the larger limit becomes 2^64 - 2 and its half 2^63 - 1.
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}},
      {{4194303, 4194303}, {0xFFFFFC00u, 0xFFFFFC00u}, {0xFFFFFC00u, 0xFFFFFC00u}},
      {{4194304, 4194304}, {0xFFFFFFFEu, 0xFFFFFFFEu}, {1ull << 32, 1ull << 32}},
      {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFFFFFFFEu, 0xFFFFFFFEu}, {0x3FFFFFFFC00ull, 0x3FFFFFFFC00ull}},
      {{2097152, 4194304}, {2147483647u, 0xFFFFFFFEu}, {1ull << 31, 1ull << 32}},       // 2 and 4 GB
      {{1048576, 8388608}, {536870911u, 0xFFFFFFFEu}, {1ull << 30, 1ull << 33}},        // 1 and 8 GB
      {{8388608, 1048576}, {0xFFFFFFFEu, 536870911u}, {1ull << 33, 1ull << 30}},        // passed the other way round
      {{14897984, 18622592}, {3435953170u, 0xFFFFFFFEu}, {14897984ull << 10, 18622592ull << 10}},  // 24 GB server tune
      {{1ull << 54, 1ull << 55}, {0x7FFFFFFFu, 0xFFFFFFFEu}, {(1ull << 63) - 1, ~0ull - 1}},  // beyond any record
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kb.first) + ", " + std::to_string(c.kb.second));
    const Limits expected = Wide() ? c.wide : c.narrow;
    // FitLimits is checked by itself and again through the pair SetLimits sends, so a SetLimits
    // that worked out its bytes in another way would be noticed.
    const CSystemCache::RecordLimits fitted = CSystemCache::FitLimits(c.kb.first, c.kb.second, GetParam());
    EXPECT_EQ(Limits(fitted.minimum, fitted.maximum), expected);
    cache.SetLimits(c.kb.first, c.kb.second);
    EXPECT_EQ(Sets().back(), expected);
  }
}

// Neither a refused change nor a faulting one may touch the fields: they describe the last
// successful query, not the limits asked for.
TEST_P(SystemCacheTest, FailedSetLeavesTheCacheFieldsUnchanged) {
  ASSERT_TRUE(cache.Query());
  const CSystemCache before = cache;
  Machine().cache.setStatus = 0xC0000061;  // privilege not held
  EXPECT_FALSE(cache.SetLimits(1024, 4096));
  EXPECT_FALSE(cache.Flush());
  // The refusal is lifted so that the next failure can come from the fault alone.
  Machine().cache.setStatus = 0;
  Machine().faultingCalls.insert("NtSetSystemInformation");
  EXPECT_FALSE(cache.SetLimits(1024, 4096));
  EXPECT_EQ(cache.CurrentKB, before.CurrentKB);
  EXPECT_EQ(cache.MinWorkingSetKB, before.MinWorkingSetKB);
  EXPECT_EQ(cache.MaxWorkingSetKB, before.MaxWorkingSetKB);
  EXPECT_EQ(cache.Info.MaximumWorkingSet, before.Info.MaximumWorkingSet);
}

TEST_P(SystemCacheTest, ResetCacheEndsWithTheLimitsItFound) {
  Machine().cache.minimumPages = 100;     // 400 KB
  Machine().cache.maximumPages = 204800;  // 819200 KB
  // The log is emptied just before the call, so the comparison below covers the reset's own steps
  // and nothing sent earlier.
  Machine().cache.sets.clear();
  cache.ResetCache();
  // The order is: empty the cache, set 128 and 512 KB, then put back what was found, 100 and
  // 204800 pages of 4096 bytes. The old limits have to be read before the first change, because
  // the system reports the new ones from then on.
  const std::vector<Limits> expected = {Empty(), {131072, 524288}, {409600, 838860800}};
  EXPECT_EQ(Sets(), expected);
  // ResetCache runs its steps without a pause, unlike EmptySystemCache.
  EXPECT_TRUE(Machine().sleeps.empty());
}

// Limits of 8 and 12 GB found before the reset: a 64-bit record gets them back
// exactly; a 32-bit one the nearest it holds, in the same proportion.
TEST_P(SystemCacheTest, ResetCacheRestoresLimitsAbove4GB) {
  Machine().cache.minimumPages = 2ull << 20;  // 8 GB
  Machine().cache.maximumPages = 3ull << 20;  // 12 GB
  Machine().cache.sets.clear();
  cache.ResetCache();
  ASSERT_EQ(Sets().size(), 3u);
  // In the 32-bit record 12 GB becomes 4294967294 and 8 GB two thirds of that, 2863311529 after
  // truncation.
  EXPECT_EQ(Sets().back(), Wide() ? Limits(8ull << 30, 12ull << 30) : Limits(2863311529u, 0xFFFFFFFEu));
}

// With both system calls faulting, ResetCache has neither limits to restore nor a way to set any.
// The faults must stay inside it, and the same object must work again once they stop.
TEST_P(SystemCacheTest, ResetCacheSurvivesAFault) {
  Machine().faultingCalls.insert("NtSetSystemInformation");
  Machine().faultingCalls.insert("NtQuerySystemInformation");
  cache.ResetCache();  // must simply return
  Machine().faultingCalls.clear();
  EXPECT_TRUE(cache.Query());
}

TEST_P(SystemCacheTest, EmptySystemCachePausesBetweenItsSteps) {
  Machine().cache.minimumPages = 100;
  Machine().cache.maximumPages = 204800;
  Machine().cache.sets.clear();
  cache.EmptySystemCache();
  // The flush stands between two settings of 256 and 512 KB, and the limits found at the start
  // come last: 409600 and 838860800 bytes.
  const std::vector<Limits> expected = {{262144, 524288}, Empty(), {262144, 524288}, {409600, 838860800}};
  EXPECT_EQ(Sets(), expected);
  EXPECT_EQ(Machine().sleeps, std::vector<std::uint32_t>({100, 100, 100, 100}));
}

// A refused step does not cut the sequence short. If it did, the restoring step at the end could
// be skipped and the cache left with the temporary limits.
TEST_P(SystemCacheTest, EmptySystemCacheStillRestoresWhenTheEarlierStepsFail) {
  ASSERT_TRUE(cache.Query());
  Machine().cache.setStatus = 0xC0000061;
  Machine().cache.sets.clear();
  cache.EmptySystemCache();
  // Refused calls are logged too, so four entries mean that all four steps were tried.
  EXPECT_EQ(Sets().size(), 4u);
  EXPECT_EQ(Machine().sleeps.size(), 4u);
}

using CacheRecordTest = SimMachineTest;

// Only pointer-sized fields report a cache or limits of 4 GB and more.
TEST_F(CacheRecordTest, QueryReportsSizesAbove4GB) {
  // Width and machine are both set to 64 bits explicitly, so this case also runs in a 32-bit
  // build.
  Machine().cache.recordBytes = 64;
  Machine().cache.currentSize = 6ull << 30;
  Machine().cache.peakSize = 10ull << 30;
  Machine().cache.maximumPages = 3ull << 20;  // 12 GB
  CSystemCache cache(RecordWidth::Bits64);
  ASSERT_TRUE(cache.Init());
  ASSERT_TRUE(cache.Query());
  // Counted in KB, these sizes still fit 32 bits: 6 GB is 6291456 KB, although its byte count
  // needs more than 32 bits.
  EXPECT_EQ(cache.CurrentKB, 6291456u);
  EXPECT_EQ(cache.PeakKB, 10485760u);
  EXPECT_EQ(cache.MaxWorkingSetKB, 12582912u);
}

// The build's own record follows its pointers; the simulated system takes it.
TEST_F(CacheRecordTest, TheBuildExchangesTheRecordOfItsPointers) {
  CSystemCache cache;
  EXPECT_EQ(cache.RecordBytes(), sizeof(void*) == 8 ? 64u : 36u);
  // Ties the size the class hands to the system to the declared structure, so a changed field or
  // unexpected padding shows up here rather than as a refused call.
  EXPECT_EQ(cache.RecordBytes(), sizeof(SystemFileCacheInformation));
  ASSERT_TRUE(cache.Init());
  EXPECT_TRUE(cache.Query());
}

using CacheInitTest = SimMachineTest;

// Init may be called repeatedly. The second call must neither adjust the privilege again nor leave
// a token open.
TEST_F(CacheInitTest, InitEnablesThePrivilegeOnce) {
  CSystemCache cache;
  EXPECT_TRUE(cache.Init());
  EXPECT_TRUE(cache.Init());
  EXPECT_EQ(Machine().privileges.adjustCalls, 2u);  // read the state, then enable: once
  EXPECT_TRUE(Machine().privileges.quotaEnabled);
  EXPECT_EQ(cache.PrivilegeFailed, 0u);
  EXPECT_EQ(Machine().privileges.tokensOpen, 0u);
}

// The cache can start without the quota privilege: Init still succeeds and only PrivilegeFailed
// records the refusal.
TEST_F(CacheInitTest, RefusedPrivilegeDoesNotStopStartUp) {
  struct Case {
    const char* what;
    void (*arrange)(sim::Machine&);
  };
  // The cases follow the order of the work: open the token, look up the privilege, read its state,
  // enable it. Error 1300 says that not all privileges were assigned, and it counts as a refusal
  // at either of the two adjust calls.
  const Case cases[] = {
      {"no token", [](sim::Machine& m) { m.privileges.openTokenFails = true; }},
      {"unknown privilege", [](sim::Machine& m) { m.privileges.lookupFails = true; }},
      {"not all assigned", [](sim::Machine& m) { m.privileges.firstAdjustError = 1300; }},
      {"enable refused", [](sim::Machine& m) { m.privileges.secondAdjustError = 1300; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    c.arrange(Machine());
    CSystemCache cache;
    EXPECT_TRUE(cache.Init());
    EXPECT_EQ(cache.PrivilegeFailed, 1u);
    EXPECT_FALSE(Machine().privileges.quotaEnabled);
    // The token has to be closed on every one of these paths, including those that give up
    // halfway.
    EXPECT_EQ(Machine().privileges.tokensOpen, 0u);
  }
}

// Two failures do stop Init, unlike a refused privilege: absent entry points and a fault. After
// the first, Query and SetLimits return false without reaching the system.
TEST_F(CacheInitTest, NotReadyWithoutEntryPointsOrAfterAFault) {
  Machine().cache.entriesPresent = false;
  CSystemCache missing;
  EXPECT_FALSE(missing.Init());
  EXPECT_FALSE(missing.Query());
  EXPECT_FALSE(missing.SetLimits(128, 512));
  EXPECT_TRUE(Machine().cache.sets.empty());

  sim::Reset();
  // A fault in this call makes Init fail, whereas an ordinary error from it would only set
  // PrivilegeFailed.
  Machine().faultingCalls.insert("OpenProcessToken");
  CSystemCache faulted;
  EXPECT_FALSE(faulted.Init());
  Machine().faultingCalls.clear();
  EXPECT_TRUE(faulted.Init());  // tried again on the next call
}

using DetectOsTest = SimMachineTest;

// The product type is compared without regard to case, and both ServerNT and LanmanNT count as a
// server. Any other text, or no value at all, means a workstation.
TEST_F(DetectOsTest, ServerProductByProductType) {
  struct Case {
    const wchar_t* productType;  // null: no value
    std::uint8_t server;
  };
  const Case cases[] = {{L"SeRvErNt", 1}, {L"SERVERNT", 1}, {L"LanmanNT", 1}, {L"WINNT", 0},
                        {L"winnt", 0},    {L"Other", 0},    {L"", 0},         {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.productType ? std::string(c.productType, c.productType + std::wcslen(c.productType)) : "none");
    sim::Reset();
    if (c.productType)
      Machine().PutString(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                          L"ProductType", c.productType);
    OsInfo os;
    // Starts at 1 so that the cases expecting 0 prove that DetectOs writes the field instead of
    // leaving it alone.
    os.ServerMachine = 1;
    EXPECT_TRUE(DetectOs(os));
    EXPECT_EQ(os.ServerMachine, c.server);
    EXPECT_EQ(os.OsMajor, 5u);
    EXPECT_EQ(os.OsMinor, 1u);
  }
}

TEST_F(DetectOsTest, VersionFallbacksAndOtherPlatforms) {
  Machine().PutString(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                      L"ProductType", L"ServerNT");
  // The registry still says ServerNT, but on a platform other than NT the product type does not
  // count.
  Machine().version = {4, 10, 1998, 1};  // not NT
  OsInfo os;
  EXPECT_TRUE(DetectOs(os));
  EXPECT_EQ(os.ServerMachine, 0);
  EXPECT_EQ(os.OsMajor, 4u);

  Machine().version = {6, 0, 6000, platform::kPlatformWin32Nt};
  // With the extended version request refused, DetectOs still obtains the version and the product
  // type.
  Machine().versionExRefused = true;
  EXPECT_TRUE(DetectOs(os));
  EXPECT_EQ(os.OsMajor, 6u);
  EXPECT_EQ(os.ServerMachine, 1);

  // The extended request is still refused from the step before, so no form of the call answers
  // now. The fresh OsInfo then keeps its zero version.
  Machine().versionRefused = true;
  OsInfo unknown;
  EXPECT_FALSE(DetectOs(unknown));
  EXPECT_EQ(unknown.OsMajor, 0u);

  Machine().faultingCalls.insert("GetVersionExW");
  EXPECT_FALSE(DetectOs(unknown));
}

using SqueezeTest = SimMachineTest;

// 64 MB makes eight blocks of 8388608 bytes, 1 MB eight of 131072. All must be released, and the
// mutex gone, by the time the worker ends.
TEST_F(SqueezeTest, BlocksAreAnEighthOfTheAmount) {
  struct Case {
    std::uint32_t amountMB;
    std::size_t block;
  };
  for (const Case& c : {Case{64, 8388608}, Case{1, 131072}}) {
    SCOPED_TRACE(c.amountMB);
    sim::Reset();
    CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
    squeeze.Start(c.amountMB);
    Machine().RunThreads();
    EXPECT_EQ(Machine().memory.committed, std::vector<std::size_t>(8, c.block));
    EXPECT_EQ(Machine().memory.peakLiveBytes, 8 * c.block) << "all eight blocks are held at once";
    EXPECT_EQ(Machine().memory.liveBytes, 0u);
    EXPECT_FALSE(Machine().MutexExists(kSqueezeName));
  }
}

// Above 4095 MB an amount is held to 4095, never taken modulo 4096 (4096 would
// squeeze nothing, 4100 four MB).
TEST_F(SqueezeTest, LargerAmountsAreHeldToTheLargest) {
  struct Case {
    std::uint64_t requestMB;
    std::uint32_t cappedMB;
  };
  for (const Case& c : {Case{0, 0}, Case{4095, 4095}, Case{4096, 4095}, Case{4100, 4095}, Case{12740, 4095},
                        Case{0xFFFFFFFFull, 4095}, Case{1ull << 40, 4095}}) {
    SCOPED_TRACE(c.requestMB);
    EXPECT_EQ(CSqueezeRam::CapSqueezeMB(c.requestMB), c.cappedMB);
  }
  // 4095 MB is 4293918720 bytes, which still fits 32 bits, and an eighth of it is 536739840. One
  // MB more would be 2^32 bytes.
  EXPECT_EQ(CSqueezeRam::BlockSize(4095), 536739840u);
  EXPECT_EQ(CSqueezeRam::BlockSize(4100), 536739840u);
  // The worker asks for blocks of the held amount (this machine only records them).
  Machine().memory.recordOnly = true;
  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  squeeze.Start(8192);
  Machine().RunThreads();
  // The list holds one block instead of eight because the worker stops at the first commit that
  // yields nothing.
  EXPECT_EQ(Machine().memory.requested, std::vector<std::size_t>({536739840}));
}

TEST_F(SqueezeTest, ZeroCommitsNothingButStillMarksTheSqueeze) {
  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  squeeze.Start(0);
  Machine().RunThreads();
  EXPECT_TRUE(Machine().memory.committed.empty());
  EXPECT_EQ(Machine().memory.commitCalls, 0u);
  EXPECT_EQ(Machine().mutexCreations[kSqueezeName], 2) << "the start's probe, then the worker's hold";
  EXPECT_FALSE(Machine().MutexExists(kSqueezeName));
}

// Writes begin at offset 0 and go on while more than one stride is left after the place. With 2151
// the sixtieth lands at 59 * 2151 = 126909; 129060 is inside the block but has only 2012 bytes
// after it. With 2048 the last is 62 * 2048 = 126976, the sixty-third.
TEST_F(SqueezeTest, TouchStrideDecidesTheWrites) {
  std::vector<std::uint8_t> block(131072, 0xA5);
  EXPECT_EQ(CSqueezeRam::TouchBlock(block.data(), 131072, 2151), 60u);
  EXPECT_EQ(block[126909], 0);
  EXPECT_EQ(block[126909 + 2151], 0xA5);
  EXPECT_EQ(CSqueezeRam::TouchBlock(block.data(), 131072, 2048), 63u);
  EXPECT_EQ(block[126976], 0);

  for (std::uint32_t stride : {CSqueezeRam::kServiceStride, CSqueezeRam::kDesktopStride}) {
    sim::Reset();
    CSqueezeRam squeeze(stride);
    // 1 MB gives blocks of 131072 bytes, the size of the array above, so the worker's writes per
    // block must equal the counts TouchBlock returned.
    squeeze.Start(1);
    Machine().RunThreads();
    ASSERT_EQ(Machine().memory.released.size(), 8u);
    for (const auto& released : Machine().memory.released)
      EXPECT_EQ(released.second, stride == 2151 ? 60u : 63u);
  }
}

// Two checks keep squeezes apart: Start drops a request when the mutex exists, and the worker
// looks again when it creates the mutex. The second is needed because two starts can both pass the
// first before either worker runs.
TEST_F(SqueezeTest, OnlyOneSqueezeRunsAtATime) {
  CSqueezeRam first(CSqueezeRam::kDesktopStride);
  CSqueezeRam second(CSqueezeRam::kDesktopStride);
  // While a squeeze holds the mutex, a request is dropped at once.
  first.Start(8);
  Machine().yieldOnCommit = true;
  // The request is queued behind the first worker. With yieldOnCommit the machine runs it in the
  // middle of a commit, when the mutex is held.
  Machine().pendingThreads.push_back({[](void* s) { static_cast<CSqueezeRam*>(s)->Start(16); }, &second});
  Machine().RunThreads();  // the request runs while the first worker commits
  EXPECT_TRUE(Machine().pendingThreads.empty());
  EXPECT_EQ(Machine().memory.committed, std::vector<std::size_t>(8, 8u * 131072));

  // Two starts before either worker ran: the worker that comes second finds the
  // first one's mutex and ends.
  sim::Reset();
  Machine().yieldOnCommit = true;
  first.Start(8);
  second.Start(16);
  ASSERT_EQ(Machine().pendingThreads.size(), 2u);
  Machine().RunThreads();
  // Eight blocks of 1 MB belong to the 8 MB squeeze alone; the 16 MB one would have added blocks
  // of 2 MB.
  EXPECT_EQ(Machine().memory.committed, std::vector<std::size_t>(8, 8u * 131072));
  EXPECT_FALSE(Machine().MutexExists(kSqueezeName));
}

// A block the system will not commit ends the squeeze: no further commit is
// tried, what was committed is released and the mutex goes, so that the next
// squeeze can run.
TEST_F(SqueezeTest, RefusedCommitEndsTheSqueezeAndReleasesWhatItHeld) {
  struct Case {
    const char* what;
    void (*arrange)(sim::Machine&);
    // Counts the refused commit as well, so it is one more than the blocks held: with 120 MB to be
    // had, two blocks of 50 MB succeed and the third is tried in vain.
    std::uint32_t commitsTried;
    std::size_t held;
  };
  const Case cases[] = {
      {"third commit refused", [](sim::Machine& m) { m.memory.failingCommits = {2}; }, 3, 2},
      {"first commit refused", [](sim::Machine& m) { m.memory.failingCommits = {0}; }, 1, 0},
      // 400 MB in blocks of 50 MB where the process can hold 120 MB, as a 32-bit
      // process asked for 4095 MB can hold two or three of its 512-MB blocks.
      {"out of commit", [](sim::Machine& m) { m.memory.commitLimit = 120u << 20; }, 3, 2},
      {"commit faults", [](sim::Machine& m) { m.faultingCalls.insert("VirtualAlloc"); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    c.arrange(Machine());
    CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
    squeeze.Start(400);
    Machine().RunThreads();
    EXPECT_EQ(Machine().memory.commitCalls, c.commitsTried);
    EXPECT_EQ(Machine().memory.committed.size(), c.held);
    EXPECT_EQ(Machine().memory.released.size(), c.held);
    // A 50 MB block is 25600 strides of 2048 bytes, and the last stride gets no write. Blocks
    // obtained before the refusal are thus touched in full before they are released.
    for (const auto& released : Machine().memory.released) EXPECT_EQ(released.second, 25599u) << "each page touched";
    EXPECT_EQ(Machine().memory.liveBytes, 0u);
    EXPECT_FALSE(Machine().MutexExists(kSqueezeName));

    // Nothing is left behind: the next squeeze runs whole.
    Machine().memory = sim::Memory{};
    Machine().faultingCalls.clear();
    // The same object is started again, so state left in it by the failed run would show, as well
    // as a mutex left in the system.
    squeeze.Start(8);
    Machine().RunThreads();
    EXPECT_EQ(Machine().memory.committed.size(), 8u);
  }
}

TEST_F(SqueezeTest, ProbeSeesARunningSqueezeAndLeavesNoHandle) {
  EXPECT_FALSE(MutexExists(kSqueezeMutexName));
  std::uint32_t error = 0;
  platform::Handle held = platform::CreateNamedMutex(kSqueezeMutexName, true, &error);
  EXPECT_TRUE(MutexExists(kSqueezeMutexName));
  // The second probe, and the absence after the close below, show that a probe leaves no handle:
  // an open one would keep the name alive after its owner let go.
  EXPECT_TRUE(MutexExists(kSqueezeMutexName));
  platform::CloseHandle(held);
  EXPECT_FALSE(MutexExists(kSqueezeMutexName));
  EXPECT_FALSE(MutexExists(kServiceRunningMutexName));
}

// The watchers' probe never holds the name, even for a moment: it sees a held
// mutex, creates none, and a squeeze started after it still squeezes.
TEST_F(SqueezeTest, WatchersProbeOnlyOpensTheMutex) {
  const std::uint32_t probesBefore = Machine().mutexProbes;
  EXPECT_FALSE(SqueezeRunning());
  EXPECT_EQ(Machine().mutexProbes, probesBefore);
  EXPECT_FALSE(Machine().MutexExists(kSqueezeName));

  std::uint32_t error = 0;
  platform::Handle held = platform::CreateNamedMutex(kSqueezeMutexName, true, &error);
  EXPECT_TRUE(SqueezeRunning());
  platform::CloseHandle(held);
  // The name has to vanish with the holder's handle; if SqueezeRunning had kept the one it opened,
  // the mutex would still exist.
  EXPECT_FALSE(SqueezeRunning());

  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  squeeze.Start(8);
  // A started squeeze does not count as running until its worker has taken the mutex, and here the
  // worker is still waiting in the queue.
  EXPECT_FALSE(SqueezeRunning());
  Machine().RunThreads();
  EXPECT_EQ(Machine().memory.committed.size(), 8u);
}

}  // namespace
