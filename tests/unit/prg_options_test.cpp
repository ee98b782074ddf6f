/*
 * Checks how CPrgOptions creates, reads, limits and stores its settings, using a simulated machine
 * in place of the real registry. A test first shapes the machine (memory size, rights, values
 * already stored), then constructs CPrgOptions, because construction fixes the write rights and
 * stores defaults. It then calls getters or setters and compares their results with what Stored
 * finds in the simulated registry. The machine is shared state, so loops whose cases need a fresh
 * one call sim::Reset before building the next object.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

using Flavour = CPrgOptions::Flavour;
using Getter = std::uint32_t (CPrgOptions::*)();
using Setter = std::uint32_t (CPrgOptions::*)(std::uint32_t);

// Ties a registry value name to the member functions that serve it, so one loop can put settings
// with different accessors through the same check.
struct Accessor {
  const wchar_t* name;
  Getter get;
  Setter set;
};

// The ten machine-wide settings. VistaCheckMsgBox is left out because it is stored per user and
// its setter works even without administrative rights. The names serve both as registry value
// names and as the keys for Find.
const std::vector<Accessor> kHklmSettings = {
    {L"Settings", &CPrgOptions::GetSettings, &CPrgOptions::SetSettings},
    {L"MemoryFurlexPlus", &CPrgOptions::GetMemoryFurlexPlus, &CPrgOptions::SetMemoryFurlexPlus},
    {L"RamAvailable", &CPrgOptions::GetRamAvailable, &CPrgOptions::SetRamAvailable},
    {L"AutoOptHour", &CPrgOptions::GetAutoOptHour, &CPrgOptions::SetAutoOptHour},
    {L"IsAutoOptHour", &CPrgOptions::GetIsAutoOptHour, &CPrgOptions::SetIsAutoOptHour},
    {L"DataSafe", &CPrgOptions::GetDataSafe, &CPrgOptions::SetDataSafe},
    {L"CacheUsage", &CPrgOptions::GetCacheUsage, &CPrgOptions::SetCacheUsage},
    {L"MaxCacheSize", &CPrgOptions::GetMaxCacheSize, &CPrgOptions::SetMaxCacheSize},
    {L"BasedOnRam", &CPrgOptions::GetBasedOnRam, &CPrgOptions::SetBasedOnRam},
    {L"CacheCheck", &CPrgOptions::GetCacheCheck, &CPrgOptions::SetCacheCheck},
};

// The reference points into the constant table, so it outlives the call. A mistyped name in a case
// table throws and fails the test instead of quietly skipping the setting.
const Accessor& Find(const std::wstring& name) {
  for (const Accessor& a : kHklmSettings)
    if (name == a.name) return a;
  throw std::out_of_range("no such setting");
}

// Converts each wide character on its own, which keeps the text intact for ASCII names such as
// those in the tables.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

using SettingsTest = SimMachineTest;

// What a clean 512 MB machine holds after each program's first start.
TEST_F(SettingsTest, FirstStartCreatesEveryValueWithItsDefault) {
  struct Case {
    Flavour flavour;
    std::map<std::wstring, std::uint32_t> expected;
  };
  // RamAvailable is one eighth of the memory in megabytes, here 512 / 8 = 64.
  // DefaultsFollowPhysicalMemory shows how MaxCacheSize is derived.
  const std::map<std::wstring, std::uint32_t> common = {
      {L"RamAvailable", 64}, {L"DataSafe", 1},     {L"CacheUsage", 12},
      {L"MaxCacheSize", 408576}, {L"BasedOnRam", 72}, {L"CacheCheck", 1}};
  std::map<std::wstring, std::uint32_t> panel = common;
  panel.insert({{L"Settings", 0}, {L"MemoryFurlexPlus", 1}, {L"AutoOptHour", 2}, {L"IsAutoOptHour", 1}});
  // The flavours also disagree on MemoryFurlexPlus: the control panel starts it at 1, the service
  // at 0.
  std::map<std::wstring, std::uint32_t> service = common;
  service.insert({L"MemoryFurlexPlus", 0});

  for (const Case& c : {Case{Flavour::ControlPanel, panel}, Case{Flavour::Service, service}}) {
    sim::Reset();
    CPrgOptions options(c.flavour);
    // Looks straight into the registry before any getter runs. A getter creates a missing value,
    // so calling one first would hide whether construction had created it.
    for (const Accessor& a : kHklmSettings) {
      SCOPED_TRACE(Narrow(a.name));
      auto it = c.expected.find(a.name);
      if (it == c.expected.end()) {
        // The service reads the mode and the auto-optimise values later, when its
        // cache manager starts; its construction must not create them.
        EXPECT_FALSE(Stored(a.name).has_value());
      } else {
        EXPECT_EQ(Stored(a.name), it->second);
      }
    }
    // The per-user prompt flag is created when it is first read, not at construction.
    EXPECT_FALSE(StoredForUser(L"VistaCheckMsgBox").has_value());
    // This read has to stand between the two registry checks, since it is what creates the flag.
    EXPECT_EQ(options.GetVistaCheckMsgBox(), 1u);
    EXPECT_EQ(StoredForUser(L"VistaCheckMsgBox"), 1u);
  }
}

TEST_F(SettingsTest, ServiceCreatesTheLaterValuesWhenItReadsThem) {
  CPrgOptions options(Flavour::Service);
  // Each getter returns the default and also writes it, so the registry checks must follow the
  // reads.
  EXPECT_EQ(options.GetSettings(), 0u);
  EXPECT_EQ(options.GetAutoOptHour(), 2u);
  EXPECT_EQ(options.GetIsAutoOptHour(), 1u);
  EXPECT_EQ(Stored(L"Settings"), 0u);
  EXPECT_EQ(Stored(L"AutoOptHour"), 2u);
  EXPECT_EQ(Stored(L"IsAutoOptHour"), 1u);
}

TEST_F(SettingsTest, DefaultsFollowPhysicalMemory) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t ramAvailable;
    std::uint32_t maxCacheSize;
  };
  // Kilobytes are divided by 100, multiplied by 78 and rounded down to a multiple of 512. For 128
  // MB, 131072 / 100 gives 1310, 1310 * 78 = 102180, and 199 * 512 = 101888. The ceiling 2095083
  // is not itself a multiple of 512, so it applies after the rounding.
  const Case cases[] = {
      {536870912ull, 64, 408576},          // 5242 * 78 = 408876, down to a multiple of 512
      {1073741824ull, 128, 817664},        // 10485 * 78 = 817830
      {128ull << 20, 16, 101888},
      {17179869184ull, 2048, 2095083},     // 16 GiB: the cache ceiling
      {24ull << 30, 2060, 2095083},        // 24 GiB: both ceilings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    sim::Reset();
    // The memory size must be set before the object is built, because the defaults are worked out
    // and stored during construction.
    Machine().SetPhysicalMemory(c.bytes);
    CPrgOptions options(Flavour::ControlPanel);
    EXPECT_EQ(Stored(L"RamAvailable"), c.ramAvailable);
    EXPECT_EQ(Stored(L"MaxCacheSize"), c.maxCacheSize);
    EXPECT_EQ(options.GetRamAvailable(), c.ramAvailable);
  }
}

TEST_F(SettingsTest, ServiceTakesItsDefaultsFromTheBasicStatusCall) {
  Machine().SetPhysicalMemory(24ull << 30);
  Machine().basicStatus.totalPhys = 2047u << 20;  // what the 32-bit call reports on a big machine
  CPrgOptions options(Flavour::Service);
  // 2047 / 8 gives 255 once the remainder is dropped. The 24 GiB figure would have given the
  // ceiling 2060, so the result shows which call was used.
  EXPECT_EQ(Stored(L"RamAvailable"), 255u);
  EXPECT_EQ(Stored(L"MaxCacheSize"), 1634816u);  // 20961 * 78 = 1634958, down to a multiple of 512
}

TEST_F(SettingsTest, ControlPanelFallsBackToTheBasicCallWhenTheExtendedOneFails) {
  Machine().SetPhysicalMemory(1ull << 30);
  Machine().extendedFails = true;
  Machine().basicStatus.totalPhys = 512u << 20;
  CPrgOptions options(Flavour::ControlPanel);
  // 512 / 8 = 64 comes from the basic call; the 1 GiB set above would have given 128.
  EXPECT_EQ(Stored(L"RamAvailable"), 64u);
}

TEST_F(SettingsTest, StoredValuesAreReadWithTheirClamps) {
  struct Case {
    const wchar_t* name;
    std::uint32_t stored;
    std::uint32_t read;
  };
  // The rows sit on both sides of each limit. MaxCacheSize, RamAvailable and CacheUsage come down
  // to their ceiling, while BasedOnRam above 500 falls back to 72. An hour of 100 comes back
  // unchanged, because the hour's range is applied when setting, not when reading.
  const Case cases[] = {
      {L"MaxCacheSize", 3000000, 2095083}, {L"MaxCacheSize", 2095083, 2095083}, {L"MaxCacheSize", 2095082, 2095082},
      {L"RamAvailable", 5000, 2060},       {L"RamAvailable", 2060, 2060},       {L"RamAvailable", 2059, 2059},
      {L"BasedOnRam", 501, 72},            {L"BasedOnRam", 500, 500},           {L"BasedOnRam", 0xFFFFFFFF, 72},
      {L"CacheUsage", 40, 25},             {L"CacheUsage", 25, 25},             {L"Settings", 0xFFFFFFFF, 0xFFFFFFFF},
      {L"AutoOptHour", 100, 100},          {L"CacheCheck", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " stored as " + std::to_string(c.stored));
    sim::Reset();
    // Stored before construction, so that the constructor meets an existing value and has to leave
    // it alone.
    Store(c.name, c.stored);
    CPrgOptions options(Flavour::ControlPanel);
    EXPECT_EQ((options.*Find(c.name).get)(), c.read);
    EXPECT_EQ(Stored(c.name), c.stored) << "a read must not rewrite a stored value";
  }
}

TEST_F(SettingsTest, ValueOfWrongTypeOrSizeReadsZero) {
  struct Case {
    const char* what;
    std::uint32_t type;
    std::vector<std::uint8_t> data;
  };
  // The data starts with a non-zero byte in each case, so a read that ignored the type or size and
  // took the leading bytes would not give the expected 0.
  const Case cases[] = {
      {"string", platform::kRegSz, {'5', 0, 0, 0}},
      {"8-byte value", platform::kRegQword, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"8-byte dword", platform::kRegDword, {5, 0, 0, 0, 0, 0, 0, 0}},
      {"2-byte dword", platform::kRegDword, {5, 0}},
      {"binary", platform::kRegBinary, {5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const wchar_t* name : {L"RamAvailable", L"BasedOnRam", L"AutoOptHour", L"MemoryFurlexPlus"}) {
      SCOPED_TRACE(Narrow(name));
      sim::Reset();
      Machine().PutValue(platform::kHiveLocalMachine, kSettingsKeyPath, name, c.type, c.data);
      CPrgOptions options(Flavour::ControlPanel);
      // A value of the wrong form is not treated as missing: a missing BasedOnRam would come back
      // as 72, this one reads 0.
      EXPECT_EQ((options.*Find(name).get)(), 0u);
      const sim::RegistryValue* left = Machine().FindValue(platform::kHiveLocalMachine, kSettingsKeyPath, name);
      // Ends the test if the value is gone, since the next check dereferences the pointer.
      ASSERT_NE(left, nullptr);
      EXPECT_EQ(left->type, c.type) << "a foreign value is read, never replaced";
    }
  }
}

// The four values with a fixed default start each read from it, so a value that
// disappears comes back with its default, not with what the process last saw.
TEST_F(SettingsTest, MissingValueIsRecreatedWithItsDefault) {
  struct Case {
    Flavour flavour;
    const wchar_t* name;
    std::uint32_t earlier;
    std::uint32_t recreated;
  };
  // The earlier value differs from the fixed default, so the second read tells which of the two
  // came back. DataSafe starts at 1 on a new machine, yet returns as 0 here because 0 was the last
  // value read.
  const Case cases[] = {
      {Flavour::ControlPanel, L"MemoryFurlexPlus", 0, 1}, {Flavour::Service, L"MemoryFurlexPlus", 1, 0},
      {Flavour::ControlPanel, L"AutoOptHour", 9, 2},      {Flavour::ControlPanel, L"IsAutoOptHour", 0, 1},
      {Flavour::ControlPanel, L"DataSafe", 0, 0},  // no fixed default: keeps what the object holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name));
    sim::Reset();
    Store(c.name, c.earlier);
    CPrgOptions options(c.flavour);
    EXPECT_EQ((options.*Find(c.name).get)(), c.earlier);
    // Empties the whole simulated registry while the object lives on, so the next get finds
    // nothing and must create the value again.
    Machine().keys.clear();
    EXPECT_EQ((options.*Find(c.name).get)(), c.recreated);
    EXPECT_EQ(Stored(c.name), c.recreated);
  }
}

TEST_F(SettingsTest, SettersApplyTheirRules) {
  struct Case {
    const wchar_t* name;
    std::uint32_t argument;
    std::uint32_t stored;
  };
  // An hour outside 1 to 27 becomes the default 2, not the nearest limit: 28 gives 2, whereas a
  // CacheUsage of 40 is cut to its ceiling of 25.
  const Case cases[] = {
      {L"AutoOptHour", 0, 2},        {L"AutoOptHour", 28, 2},          {L"AutoOptHour", 27, 27},
      {L"AutoOptHour", 1, 1},        {L"CacheUsage", 40, 25},          {L"CacheUsage", 7, 7},
      {L"MaxCacheSize", 3000000, 2095083}, {L"MaxCacheSize", 4096, 4096}, {L"BasedOnRam", 900, 900},
      {L"Settings", 3, 3},           {L"DataSafe", 0, 0},              {L"CacheCheck", 5, 5},
      {L"RamAvailable", 100, 100},   {L"RamAvailable", 2000, 340},     // 512 MB: cap 536870912 / 1575936
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + " set to " + std::to_string(c.argument));
    sim::Reset();
    CPrgOptions options(Flavour::ControlPanel);
    // The returned and the stored number agree in these cases; RamAvailableIsCappedForThisMachine
    // has one where they differ.
    EXPECT_EQ((options.*Find(c.name).set)(c.argument), c.stored);
    EXPECT_EQ(Stored(c.name), c.stored);
  }
}

// The limit of 500 belongs to the getter alone, so a set followed by a get need not return the
// same number.
TEST_F(SettingsTest, BasedOnRamAboveLimitIsStoredButReadsAsDefault) {
  CPrgOptions options(Flavour::ControlPanel);
  EXPECT_EQ(options.SetBasedOnRam(900), 900u);
  EXPECT_EQ(options.GetBasedOnRam(), 72u);
}

TEST_F(SettingsTest, RamAvailableIsCappedForThisMachine) {
  struct Case {
    std::uint64_t bytes;
    std::uint32_t argument;
    std::uint32_t stored;
    std::uint32_t returned;
  };
  // Two rules meet here. The cap from the machine's memory limits what is stored, and the fixed
  // ceiling 2060 limits what is returned. At 24 GiB the cap is 25769803776 / 1575936 = 16352, so
  // 3000 is stored whole but returned as 2060.
  const Case cases[] = {
      {1073741824ull, 2000, 681, 681},   // 1073741824 / 1575936
      {1073741824ull, 681, 681, 681},
      {1073741824ull, 682, 681, 681},
      {24ull << 30, 3000, 3000, 2060},   // the store takes it; the field keeps the read ceiling
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.argument));
    sim::Reset();
    Machine().SetPhysicalMemory(c.bytes);
    CPrgOptions options(Flavour::ControlPanel);
    EXPECT_EQ(options.SetRamAvailable(c.argument), c.returned);
    EXPECT_EQ(Stored(L"RamAvailable"), c.stored);
  }
}

TEST_F(SettingsTest, ServiceStoresRamAvailableWithTheSameCap) {
  Machine().SetPhysicalMemory(1073741824ull);
  CPrgOptions options(Flavour::Service);
  EXPECT_TRUE(options.CanWrite());
  EXPECT_EQ(options.SetRamAvailable(2000), 681u);
  EXPECT_EQ(Stored(L"RamAvailable"), 681u);
}

TEST_F(SettingsTest, WithoutRightsSettersStoreNothingAndReturnTheCurrentValue) {
  Machine().administrator = false;
  Store(L"Settings", 2);
  Store(L"RamAvailable", 5000);
  CPrgOptions options(Flavour::ControlPanel);
  ASSERT_FALSE(options.CanWrite());
  // A copy, taken after construction so that the comparison below covers only the calls in the
  // loop.
  auto before = Machine().keys;
  for (const Accessor& a : kHklmSettings) {
    SCOPED_TRACE(Narrow(a.name));
    std::uint32_t current = (options.*a.get)();
    // Adding 7 asks for a number other than the current one, so a setter that ignored the missing
    // rights would show in both the result and the registry.
    EXPECT_EQ((options.*a.set)(current + 7), current);
  }
  EXPECT_EQ(Machine().keys, before);
  EXPECT_EQ(options.GetSettings(), 2u);
  // The registry still holds 5000; the ceiling is applied to the result only.
  EXPECT_EQ(options.GetRamAvailable(), 2060u);

  // The per-user prompt flag is the user's own and is stored all the same.
  EXPECT_EQ(options.SetVistaCheckMsgBox(0), 0u);
  EXPECT_EQ(StoredForUser(L"VistaCheckMsgBox"), 0u);
}

TEST_F(SettingsTest, RightsAreTakenOnceAtConstruction) {
  CPrgOptions options(Flavour::ControlPanel);
  // The rights go away after construction, and the setter below still stores because it relies on
  // what the constructor found.
  Machine().administrator = false;
  EXPECT_TRUE(options.CanWrite());
  EXPECT_EQ(options.SetSettings(3), 3u);
  EXPECT_EQ(Stored(L"Settings"), 3u);
}

TEST_F(SettingsTest, KeyThatCannotBeOpenedGivesTheDefaults) {
  Machine().registryDenied = true;
  // There is no reset between the flavours, so the final check proves that neither of them left a
  // key behind.
  for (Flavour flavour : {Flavour::ControlPanel, Flavour::Service}) {
    CPrgOptions options(flavour);
    EXPECT_EQ(options.GetSettings(), 0u);
    EXPECT_EQ(options.GetMemoryFurlexPlus(), flavour == Flavour::Service ? 0u : 1u);
    EXPECT_EQ(options.GetRamAvailable(), 64u);
    EXPECT_EQ(options.GetAutoOptHour(), 2u);
    EXPECT_EQ(options.GetIsAutoOptHour(), 1u);
    EXPECT_EQ(options.GetDataSafe(), 1u);
    EXPECT_EQ(options.GetCacheUsage(), 12u);
    EXPECT_EQ(options.GetMaxCacheSize(), 408576u);
    EXPECT_EQ(options.GetBasedOnRam(), 72u);
    EXPECT_EQ(options.GetCacheCheck(), 1u);
    EXPECT_EQ(options.GetVistaCheckMsgBox(), 1u);
  }
  EXPECT_TRUE(Machine().keys.empty());
}

TEST_F(SettingsTest, ProfileCarriesTheTenSettings) {
  Machine().SetPhysicalMemory(1073741824ull);
  CPrgOptions options(Flavour::ControlPanel);
  // Each value differs from its default on this 1 GiB machine, for example 200 against 128 for
  // RamAvailable, so a setting that FillProfile passed over would be noticed. 300000 is not a
  // multiple of 512 and still survives: the rounding belongs to the default, not to the setter.
  options.SetSettings(1);
  options.SetMaxCacheSize(300000);
  options.SetRamAvailable(200);
  options.SetAutoOptHour(5);
  options.SetIsAutoOptHour(0);
  options.SetDataSafe(0);
  options.SetCacheUsage(20);
  options.SetBasedOnRam(60);
  options.SetCacheCheck(4);
  options.SetMemoryFurlexPlus(0);

  ProfileRecord record = ProfileRecord::Template();
  options.FillProfile(record);
  EXPECT_EQ(record.Get(ProfileRecord::kSettings), 1u);
  EXPECT_EQ(record.Get(ProfileRecord::kMaxCacheSize), 300000u);
  EXPECT_EQ(record.Get(ProfileRecord::kRamAvailable), 200u);
  EXPECT_EQ(record.Get(ProfileRecord::kAutoOptHour), 5u);
  EXPECT_EQ(record.Get(ProfileRecord::kIsAutoOptHour), 0u);
  EXPECT_EQ(record.Get(ProfileRecord::kDataSafe), 0u);
  EXPECT_EQ(record.Get(ProfileRecord::kCacheUsage), 20u);
  EXPECT_EQ(record.Get(ProfileRecord::kBasedOnRam), 60u);
  EXPECT_EQ(record.Get(ProfileRecord::kCacheCheck), 4u);
  EXPECT_EQ(record.Get(ProfileRecord::kMemoryFurlexPlus), 0u);

  // Applied on another machine, the record goes through the setters' rules.
  sim::Reset();
  Machine().SetPhysicalMemory(256ull << 20);
  CPrgOptions other(Flavour::ControlPanel);
  // Two values that the setters must correct. RamAvailable needs no change to be a third: the 200
  // in the record exceeds this machine's cap of 170.
  record.Set(ProfileRecord::kAutoOptHour, 0);
  record.Set(ProfileRecord::kMaxCacheSize, 3000000);
  other.ApplyProfile(record);
  EXPECT_EQ(Stored(L"Settings"), 1u);
  EXPECT_EQ(Stored(L"MaxCacheSize"), 2095083u);
  EXPECT_EQ(Stored(L"RamAvailable"), 170u);  // 268435456 / 1575936
  EXPECT_EQ(Stored(L"AutoOptHour"), 2u);
  EXPECT_EQ(Stored(L"IsAutoOptHour"), 0u);
  EXPECT_EQ(Stored(L"DataSafe"), 0u);
  EXPECT_EQ(Stored(L"CacheUsage"), 20u);
  EXPECT_EQ(Stored(L"BasedOnRam"), 60u);
  EXPECT_EQ(Stored(L"CacheCheck"), 4u);
  EXPECT_EQ(Stored(L"MemoryFurlexPlus"), 0u);
}

TEST_F(SettingsTest, ApplyingAnEmptyRecordStoresZerosAndTheHourDefault) {
  CPrgOptions options(Flavour::ControlPanel);
  // A default-built record supplies 0 for each setting, and applying it overwrites the defaults
  // stored at construction. Only the hour ends up different, because its setter turns 0 into 2.
  ProfileRecord empty;
  options.ApplyProfile(empty);
  for (const Accessor& a : kHklmSettings) {
    SCOPED_TRACE(Narrow(a.name));
    EXPECT_EQ(Stored(a.name), std::wstring(a.name) == L"AutoOptHour" ? 2u : 0u);
  }
}

TEST_F(SettingsTest, ApplyingWithoutRightsChangesNothing) {
  Machine().administrator = false;
  CPrgOptions options(Flavour::ControlPanel);
  auto before = Machine().keys;
  ProfileRecord record = ProfileRecord::Template();
  // Asks for something other than the default 0, so that a write would change the registry and
  // fail the comparison.
  record.Set(ProfileRecord::kSettings, 3);
  options.ApplyProfile(record);
  EXPECT_EQ(Machine().keys, before);
}

}  // namespace
