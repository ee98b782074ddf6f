// The service's last automatic optimisation or RAM relief as it stores it for
// the memory status page: written once per completed record, read back as
// written, and a value that is missing, of another type or garbled read as none.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "link/names.h"
#include "memengine/mem_status.h"
#include "service/last_optimisation.h"
#include "service/optimisation_record.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

// 17 December 2026, 12:00 UTC, as a FILETIME count: the simulated machine's
// time of day when its tick count is 0.
constexpr std::uint64_t kSimNoonUtc = 134419824000000000ull;
constexpr std::uint64_t kTicksPerMs = 10000;

using Kind = OptimisationRecord::Kind;

class LastOptimisationTest : public SimMachineTest {
 protected:
  // The memory as a requester measured it: the load and the available MB.
  static CMemStatus Measured(std::uint32_t load, std::uint64_t availMB) {
    CMemStatus memory;
    memory.MemoryLoad = load;
    memory.AvailBytes = availMB << 20;
    return memory;
  }
  // What the system reports from now on.
  void Available(std::uint64_t availMB) { Machine().extendedStatus.availPhys = availMB << 20; }

  void HoldSqueezeMutex(bool held) {
    const std::string name(kSqueezeMutexName, kSqueezeMutexName + std::wcslen(kSqueezeMutexName));
    if (held)
      Machine().mutexes[name] = 1;
    else
      Machine().mutexes.erase(name);
  }

  std::size_t RecordWrites() const {
    std::size_t writes = 0;
    for (const std::wstring& name : sim::TheMachine().registryWriteLog)
      if (name == kLastOptimisationValueName) ++writes;
    return writes;
  }

  // The stored value's text, as the registry holds it.
  std::wstring StoredText() const {
    const sim::RegistryValue* value =
        sim::TheMachine().FindValue(platform::kHiveLocalMachine, kSettingsKeyPath, kLastOptimisationValueName);
    if (!value || value->type != platform::kRegSz) return L"(none)";
    std::wstring text(value->data.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), value->data.data(), text.size() * sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
  }

  void PutText(const std::wstring& text) {
    Machine().PutString(platform::kHiveLocalMachine, kSettingsKeyPath, kLastOptimisationValueName, text);
  }

  OptimisationTracker tracker;
};

// A RAM relief is stored when its squeeze has ended, not while it runs nor
// again at later ticks; the next auto-optimisation takes its place.
TEST_F(LastOptimisationTest, EachCompletedOptimisationIsStoredOnceWhenItsSqueezeHasEnded) {
  tracker.Requested(Kind::RamRelief, 300, 300, Measured(85, 200));
  HoldSqueezeMutex(true);
  Machine().nowMs += 2500;
  EXPECT_EQ(tracker.Poll(), 0u);
  EXPECT_EQ(RecordWrites(), 0u) << "nothing while the squeeze runs";
  StoredOptimisation read;
  EXPECT_FALSE(ReadLastOptimisation(&read));

  HoldSqueezeMutex(false);
  Available(700);
  Machine().nowMs = 60000;
  EXPECT_EQ(tracker.Poll(), 1u);
  EXPECT_EQ(RecordWrites(), 1u);
  EXPECT_EQ(StoredText(), L"1;relief;" + std::to_wstring(kSimNoonUtc + 60000 * kTicksPerMs) + L";200;700");
  ASSERT_TRUE(ReadLastOptimisation(&read));
  EXPECT_EQ(read, (StoredOptimisation{Kind::RamRelief, kSimNoonUtc + 60000 * kTicksPerMs, 200, 700}));

  for (int tick = 0; tick < 5; ++tick) {
    Machine().nowMs += 4096;
    tracker.Poll();
  }
  EXPECT_EQ(RecordWrites(), 1u) << "one write per completed relief";

  // An auto-optimisation that left less memory available than it found.
  tracker.Requested(Kind::AutoOptimisation, 512, 0, Measured(40, 650));
  Available(610);
  Machine().nowMs = 120000;
  tracker.Poll();
  tracker.Poll();
  EXPECT_EQ(RecordWrites(), 2u);
  EXPECT_EQ(StoredText(), L"1;auto;" + std::to_wstring(kSimNoonUtc + 120000 * kTicksPerMs) + L";650;610");
}

// Two requests completed by one tick: the newest is the one stored, once.
TEST_F(LastOptimisationTest, RequestsCompletedTogetherStoreTheNewestOnce) {
  HoldSqueezeMutex(true);
  tracker.Requested(Kind::AutoOptimisation, 512, 0, Measured(20, 800));
  tracker.Requested(Kind::RamRelief, 300, 300, Measured(85, 200));
  tracker.Poll();
  HoldSqueezeMutex(false);
  Available(900);
  EXPECT_EQ(tracker.Poll(), 2u);
  EXPECT_EQ(RecordWrites(), 1u);
  StoredOptimisation read;
  ASSERT_TRUE(ReadLastOptimisation(&read));
  EXPECT_EQ(read, (StoredOptimisation{Kind::RamRelief, kSimNoonUtc + Machine().nowMs * kTicksPerMs, 200, 900}));
}

TEST_F(LastOptimisationTest, RecordsReadBackAsWritten) {
  const StoredOptimisation records[] = {
      {Kind::AutoOptimisation, kSimNoonUtc, 1200, 1840},
      {Kind::RamRelief, 1, 0, 0},
      {Kind::AutoOptimisation, 0x7FFFFFFFFFFFFFFFull, UINT32_MAX, 0},  // the latest time, a loss of all
      {Kind::RamRelief, kSimNoonUtc, 300, 300},
  };
  for (const StoredOptimisation& record : records) {
    SCOPED_TRACE(StoredOptimisationText(record));
    ASSERT_TRUE(StoreLastOptimisation(record));
    StoredOptimisation read;
    ASSERT_TRUE(ReadLastOptimisation(&read));
    EXPECT_EQ(read, record);
  }
}

// Whatever else the value holds, the reader finds no record and leaves its
// output as it was.
TEST_F(LastOptimisationTest, MissingForeignTypedOrGarbledValuesReadAsNone) {
  const StoredOptimisation untouched{Kind::RamRelief, 42, 7, 8};
  const auto expectNone = [&](const char* what) {
    StoredOptimisation read = untouched;
    EXPECT_FALSE(ReadLastOptimisation(&read)) << what;
    EXPECT_EQ(read, untouched) << what;
  };
  expectNone("no settings key");
  Store(L"Settings", 0);
  expectNone("no value");

  Machine().PutDword(platform::kHiveLocalMachine, kSettingsKeyPath, kLastOptimisationValueName, 1);
  expectNone("a DWORD");
  const std::wstring good = L"1;auto;134419824000000000;1200;1840";
  std::vector<std::uint8_t> bytes(good.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), good.data(), bytes.size());
  Machine().PutValue(platform::kHiveLocalMachine, kSettingsKeyPath, kLastOptimisationValueName,
                     platform::kRegBinary, bytes);
  expectNone("the right text as REG_BINARY");

  const wchar_t* const garbled[] = {
      L"",
      L"1",
      L"1;auto;134419824000000000;1200",         // a field short
      L"1;auto;134419824000000000;1200;1840;",   // one too many
      L"2;auto;134419824000000000;1200;1840",    // a later format
      L"1;Auto;134419824000000000;1200;1840",    // kinds are lower case
      L"1;squeeze;134419824000000000;1200;1840",
      L"1;auto;0;1200;1840",                     // no time
      L"1;auto;9223372036854775808;1200;1840",   // past the latest FILETIME
      L"1;auto;-134419824000000000;1200;1840",
      L"1;auto; 134419824000000000;1200;1840",
      L"1;auto;134419824000000000;1200;4294967296",
      L"1;auto;134419824000000000;12x0;1840",
      L"1;auto;134419824000000000;;1840",
      L"1;auto;99999999999999999999999;1200;1840",
  };
  for (const wchar_t* text : garbled) {
    PutText(text);
    const std::string what(text, text + std::wcslen(text));
    expectNone(what.c_str());
  }
  PutText(good + std::wstring(100, L'0'));
  expectNone("a text longer than any record");

  // The same value without its terminator is still the record.
  Machine().PutValue(platform::kHiveLocalMachine, kSettingsKeyPath, kLastOptimisationValueName, platform::kRegSz,
                     bytes);
  StoredOptimisation read;
  ASSERT_TRUE(ReadLastOptimisation(&read));
  EXPECT_EQ(read, (StoredOptimisation{Kind::AutoOptimisation, kSimNoonUtc, 1200, 1840}));
}

// A settings key the service cannot write loses that record, and nothing else.
TEST_F(LastOptimisationTest, AnUnwritableKeyDropsTheRecord) {
  Machine().registryDenied = true;
  EXPECT_FALSE(StoreLastOptimisation({Kind::AutoOptimisation, kSimNoonUtc, 1, 2}));
  Machine().registryDenied = false;
  StoredOptimisation read;
  EXPECT_FALSE(ReadLastOptimisation(&read));
}

}  // namespace
