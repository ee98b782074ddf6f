// The service's reports in the event log, from its tuning code on the
// simulated machine: what fires when, with which figures.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "link/mutex_probe.h"
#include "link/names.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/eventlog.h"
#include "service/cache_manage.h"
#include "service/service_events.h"
#include "settings/policy.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

constexpr std::uint64_t kOneGiB = 1073741824ull;
constexpr std::uint32_t kPrivilegeNotHeld = 0xC0000061;

// A service on a simulated machine of 1 GiB whose reports go to the event log.
class ServiceEventsTest : public SimMachineTest {
 protected:
  void SetUp() override {
    SimMachineTest::SetUp();
    Machine().SetPhysicalMemory(kOneGiB);
    Machine().memory.recordOnly = true;
  }

  CacheManage& Start() {
    options = std::make_unique<CPrgOptions>(CPrgOptions::Flavour::Service);
    manager = std::make_unique<CacheManage>(*options, cache, squeeze);
    manager->ReportTo(&events());
    return *manager;
  }

  // Memory load in percent and available RAM in MB.
  void Scene(std::uint32_t load, std::uint64_t availMB) {
    Machine().extendedStatus.memoryLoad = load;
    Machine().extendedStatus.availPhys = availMB << 20;
  }

  const std::vector<sim::EventReport>& Reports() { return Machine().eventLog.reports; }
  std::vector<std::uint32_t> ReportedIds() {
    std::vector<std::uint32_t> ids;
    for (const sim::EventReport& report : Reports()) ids.push_back(report.messageId);
    return ids;
  }

  CSystemCache cache;
  CSqueezeRam squeeze{CSqueezeRam::kServiceStride};
  std::unique_ptr<ServiceEvents> reporter = std::make_unique<ServiceEvents>();
  ServiceEvents& events() { return *reporter; }
  std::unique_ptr<CPrgOptions> options;
  std::unique_ptr<CacheManage> manager;
};

// A RAM relief is reported once its squeeze has ended: the floor, the amount
// asked, and the available memory at the request and after the squeeze.
TEST_F(ServiceEventsTest, RamReliefIsReportedOnceItsSqueezeHasEnded) {
  Store(L"MemoryFurlexPlus", 1);
  Store(L"RamAvailable", 300);
  Scene(85, 200);
  CacheManage& m = Start();
  m.SqueezeCount = 50;
  m.RelieveRam();
  const std::uint32_t requestedAt = Machine().nowMs;

  // While the squeeze holds its mutex, the tick reports nothing.
  const std::string squeezeMutex(kSqueezeMutexName, kSqueezeMutexName + std::wcslen(kSqueezeMutexName));
  Machine().mutexes[squeezeMutex] = 1;
  Machine().nowMs += 2500;
  events().Tick(cache);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(events().Optimisations().Waiting(), 1u);

  Machine().mutexes.erase(squeezeMutex);
  Scene(60, 700);
  Machine().nowMs = requestedAt + 3400;
  events().Tick(cache);
  ASSERT_EQ(Reports().size(), 1u);
  const sim::EventReport& report = Reports()[0];
  EXPECT_EQ(report.source, L"Tidewarden");
  EXPECT_EQ(report.type, platform::kEventInformation);
  EXPECT_EQ(report.messageId, kMsgRamRelief);
  EXPECT_EQ(report.strings, std::vector<std::wstring>({L"300", L"300", L"200", L"85", L"700", L"60", L"3"}));

  events().Tick(cache);
  EXPECT_EQ(Reports().size(), 1u) << "one report per relief";
}

// The amount asked is what the squeeze takes: held to its largest.
TEST_F(ServiceEventsTest, AmountAskedIsHeldToTheLargestSqueeze) {
  Machine().SetPhysicalMemory(16 * kOneGiB);
  Scene(20, 12000);
  Start().AutoOptimize();  // a light load asks for 7/9 of 16384 MB
  events().Tick(cache);
  ASSERT_EQ(ReportedIds(), std::vector<std::uint32_t>({kMsgAutoOptimisation}));
  EXPECT_EQ(Reports()[0].strings[0], L"4095");
  EXPECT_EQ(Reports()[0].strings[1], L"12000");
}

// Refused cache limits are reported once, not at every tick that tries them
// again; once the system takes them again that is reported, and a later
// refusal is reported anew.
TEST_F(ServiceEventsTest, RefusedLimitsAreReportedOnceUntilTheSystemAcceptsThemAgain) {
  enum Step { Accept, Refuse, Idle };  // what the system makes of the tick's limits
  struct Case {
    std::vector<Step> ticks;
    std::vector<std::uint32_t> reported;
  };
  const Case cases[] = {
      {{Accept, Accept, Idle}, {}},
      {{Refuse, Refuse, Refuse, Idle, Refuse}, {kMsgCacheLimitsRefused}},
      {{Refuse, Accept, Accept, Refuse, Refuse}, {kMsgCacheLimitsRefused, kMsgCacheLimitsAccepted, kMsgCacheLimitsRefused}},
      {{Accept, Refuse, Idle, Accept}, {kMsgCacheLimitsRefused, kMsgCacheLimitsAccepted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.reported));
    sim::Reset();
    SetUp();
    cache = CSystemCache();
    cache.Init();
    reporter = std::make_unique<ServiceEvents>();
    for (Step step : c.ticks) {
      if (step != Idle) {
        Machine().cache.setStatus = step == Refuse ? kPrivilegeNotHeld : 0;
        cache.SetLimits(1000, 2000);
      }
      events().Tick(cache);
    }
    EXPECT_EQ(ReportedIds(), c.reported);
  }
}

TEST_F(ServiceEventsTest, RefusalReportNamesTheLimitsAndTheStatus) {
  cache.Init();
  Machine().cache.setStatus = kPrivilegeNotHeld;
  cache.SetLimits(1000, 2000);
  events().Tick(cache);
  Machine().cache.setStatus = 0;
  cache.SetLimits(1000, 2000);
  events().Tick(cache);
  Machine().cache.setStatus = kPrivilegeNotHeld;
  cache.Flush();
  events().Tick(cache);
  ASSERT_EQ(Reports().size(), 3u);
  EXPECT_EQ(Reports()[0].type, platform::kEventWarning);
  EXPECT_EQ(Reports()[0].strings, std::vector<std::wstring>({L"1000 KB", L"2000 KB", L"0xC0000061"}));
  EXPECT_EQ(Reports()[2].strings, std::vector<std::wstring>({L"the request to empty the cache",
                                                              L"the request to empty the cache", L"0xC0000061"}));
}

// The service reads its settings again about every 4.7 hours: a policy set in
// the meantime takes effect then, and the report says what is pinned.
TEST_F(ServiceEventsTest, PeriodicReadingTakesUpAPolicyAndReportsIt) {
  Store(L"Settings", 2);
  Store(L"IsAutoOptHour", 0);
  CacheManage& m = Start();
  Machine().PutDword(platform::kHiveLocalMachine, kPolicyKeyPath, L"Settings", 3);
  Machine().PutDword(platform::kHiveLocalMachine, kPolicyKeyPath, L"DataSafe", 0);
  auto periodicReports = [this] {
    std::size_t count = 0;
    for (std::uint32_t id : ReportedIds()) count += id == kMsgSettingsReloadedPeriodically;
    return count;
  };
  for (std::uint32_t tick = 0; tick < CacheManage::kReloadTicks; ++tick) m.Tick();
  EXPECT_EQ(periodicReports(), 0u);
  EXPECT_EQ(m.Settings, 2u) << "the stored mode until the reading";
  m.Tick();
  EXPECT_EQ(periodicReports(), 1u);
  EXPECT_EQ(m.Settings, 3u) << "the policy's mode";
  const sim::EventReport& report = Reports().back();
  EXPECT_EQ(report.messageId, kMsgSettingsReloadedPeriodically);
  EXPECT_EQ(report.strings.front(), L"server tune");
  EXPECT_EQ(report.strings[5], L"off") << "Data Safe as the policy sets it";
  EXPECT_EQ(report.strings.back(), L"mode, Data Safe");
}

// A log that refuses the reports changes nothing of the service's work.
TEST_F(ServiceEventsTest, RefusedReportsAreDropped) {
  Machine().eventLog.refuses = true;
  Scene(20, 900);
  CacheManage& m = Start();
  m.AutoOptimize();
  events().Tick(cache);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(events().Optimisations().Waiting(), 0u);
  OptimisationRecord last;
  ASSERT_TRUE(events().Optimisations().Last(OptimisationRecord::Kind::AutoOptimisation, &last));
  EXPECT_EQ(last.askedMB, 791u);  // 1024 / 9 * 7
  Machine().RunThreads();
  EXPECT_EQ(Machine().memory.requested.size(), 1u) << "the squeeze still ran";
}

// Installing registers the event source for this program; removing the
// service removes it, and a console run reports nothing.
TEST_F(ServiceEventsTest, EventSourceIsRegisteredForTheMessageFileAndRemoved) {
  const std::wstring program = L"C:\\Program Files\\Tidewarden\\twsrv.exe";
  ASSERT_TRUE(InstallEventSource(program.c_str()));
  const sim::RegistryValue* file =
      Machine().FindValue(platform::kHiveLocalMachine, kEventSourceKeyPath, L"EventMessageFile");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->type, 2u) << "REG_EXPAND_SZ";
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(file->data.data())), program);
  EXPECT_EQ(Machine().Dword(platform::kHiveLocalMachine, kEventSourceKeyPath, L"TypesSupported"), 7u);
  EXPECT_TRUE(RemoveEventSource());
  EXPECT_FALSE(Machine().KeyExists(platform::kHiveLocalMachine, kEventSourceKeyPath));
  EXPECT_TRUE(RemoveEventSource()) << "gone already counts as removed";
  Machine().registryDenied = true;
  EXPECT_FALSE(InstallEventSource(program.c_str()));
}

}  // namespace
