// Group Policy over the settings: a policy value under
// HKLM\SOFTWARE\Policies\Quenvolt\Tidewarden wins over the stored setting in
// every program, leaves the stored setting alone, and pins nothing when it is
// of the wrong type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "panel/update_settings.h"
#include "service/cache_manage.h"
#include "settings/policy.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

using Flavour = CPrgOptions::Flavour;
using Getter = std::uint32_t (CPrgOptions::*)();
using Setter = std::uint32_t (CPrgOptions::*)(std::uint32_t);

const wchar_t kPolicyPath[] = L"SOFTWARE\\Policies\\Quenvolt\\Tidewarden";

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

class GroupPolicyTest : public SimMachineTest {
 protected:
  void Pin(const std::wstring& name, std::uint32_t value) {
    Machine().PutDword(platform::kHiveLocalMachine, kPolicyPath, name, value);
  }
  void PinText(const std::wstring& name, const std::wstring& text) {
    Machine().PutString(platform::kHiveLocalMachine, kPolicyPath, name, text);
  }
  void Unpin() { Machine().keys.erase(L"hklm\\software\\policies\\quenvolt\\tidewarden"); }
};

TEST_F(GroupPolicyTest, TheTableNamesEverySettingOnceUnderThePolicyKey) {
  EXPECT_STREQ(kPolicyKeyPath, L"SOFTWARE\\Policies\\Quenvolt\\Tidewarden");
  const SettingId all[] = {SettingId::Mode,         SettingId::MaxCacheSize,  SettingId::BasedOnRam,
                           SettingId::MemoryFurlexPlus, SettingId::RamAvailable, SettingId::IsAutoOptHour,
                           SettingId::AutoOptHour,  SettingId::DataSafe,      SettingId::UpdateCheck,
                           SettingId::UpdateServer};
  ASSERT_EQ(kPolicyValueCount, sizeof all / sizeof all[0]);
  std::set<std::wstring> names;
  for (SettingId id : all) {
    const PolicyValue& value = PolicyValueFor(id);
    EXPECT_EQ(value.setting, id);
    EXPECT_TRUE(names.insert(value.policyName).second) << Narrow(value.policyName) << " twice";
  }
}

// Every setting an administrator pins: what each program reads with the policy
// set, the stored value as the user left it, and a setter that stores nothing.
TEST_F(GroupPolicyTest, APolicyWinsOverTheStoredSettingInEveryProgram) {
  struct Case {
    const wchar_t* name;
    Getter get;
    Setter set;
    std::uint32_t stored;
    std::uint32_t policy;
    std::uint32_t read;  // what the getter returns with the policy set
  };
  const Case cases[] = {
      {L"Settings", &CPrgOptions::GetSettings, &CPrgOptions::SetSettings, 1, 2, 2},
      {L"Settings", &CPrgOptions::GetSettings, &CPrgOptions::SetSettings, 3, 0, 0},
      {L"MaxCacheSize", &CPrgOptions::GetMaxCacheSize, &CPrgOptions::SetMaxCacheSize, 300000, 65536, 65536},
      // The read clamps hold for a policy as for a stored value.
      {L"MaxCacheSize", &CPrgOptions::GetMaxCacheSize, &CPrgOptions::SetMaxCacheSize, 300000, 3000000, 2095083},
      {L"BasedOnRam", &CPrgOptions::GetBasedOnRam, &CPrgOptions::SetBasedOnRam, 72, 40, 40},
      {L"BasedOnRam", &CPrgOptions::GetBasedOnRam, &CPrgOptions::SetBasedOnRam, 40, 501, 72},
      {L"MemoryFurlexPlus", &CPrgOptions::GetMemoryFurlexPlus, &CPrgOptions::SetMemoryFurlexPlus, 1, 0, 0},
      {L"MemoryFurlexPlus", &CPrgOptions::GetMemoryFurlexPlus, &CPrgOptions::SetMemoryFurlexPlus, 0, 1, 1},
      {L"RamAvailable", &CPrgOptions::GetRamAvailable, &CPrgOptions::SetRamAvailable, 64, 200, 200},
      {L"RamAvailable", &CPrgOptions::GetRamAvailable, &CPrgOptions::SetRamAvailable, 64, 5000, 2060},
      {L"IsAutoOptHour", &CPrgOptions::GetIsAutoOptHour, &CPrgOptions::SetIsAutoOptHour, 1, 0, 0},
      {L"AutoOptHour", &CPrgOptions::GetAutoOptHour, &CPrgOptions::SetAutoOptHour, 2, 12, 12},
      {L"DataSafe", &CPrgOptions::GetDataSafe, &CPrgOptions::SetDataSafe, 1, 0, 0},
      {L"DataSafe", &CPrgOptions::GetDataSafe, &CPrgOptions::SetDataSafe, 0, 1, 1},
  };
  for (Flavour flavour : {Flavour::ControlPanel, Flavour::Service}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Narrow(c.name) + " stored " + std::to_string(c.stored) + " policy " + std::to_string(c.policy) +
                   (flavour == Flavour::Service ? " (service)" : " (control panel)"));
      sim::Reset();
      Store(c.name, c.stored);
      Pin(c.name, c.policy);
      CPrgOptions options(flavour);
      EXPECT_EQ((options.*c.get)(), c.read);
      // A setter (a page's control, a profile import, the service correcting the
      // floor) stores nothing and reports the pinned value.
      EXPECT_EQ((options.*c.set)(c.stored == 1 ? 3 : 1), c.read);
      EXPECT_EQ(Stored(c.name), c.stored) << "the user's own setting stays";
      EXPECT_EQ((options.*c.get)(), c.read);

      Unpin();
      EXPECT_EQ((options.*c.get)(), c.stored) << "the stored setting is back once the policy goes";
    }
  }
}

TEST_F(GroupPolicyTest, OnlyANumberOfTheRightTypePinsASetting) {
  Store(L"Settings", 1);
  Machine().PutString(platform::kHiveLocalMachine, kPolicyPath, L"Settings", L"2");
  CPrgOptions options(Flavour::ControlPanel);
  EXPECT_EQ(options.GetSettings(), 1u) << "a mode written as text";
  EXPECT_FALSE(PolicyPins(SettingId::Mode));

  Machine().PutValue(platform::kHiveLocalMachine, kPolicyPath, L"Settings", platform::kRegBinary, {2, 0});
  EXPECT_EQ(options.GetSettings(), 1u) << "two bytes of binary";

  // Values the table does not name are no policies of ours.
  Store(L"CacheUsage", 12);
  Pin(L"CacheUsage", 20);
  EXPECT_EQ(options.GetCacheUsage(), 12u);
  EXPECT_EQ(options.SetCacheUsage(7), 7u);
  EXPECT_EQ(Stored(L"CacheUsage"), 7u);
}

// A program's first start still creates the missing settings with their
// defaults, not with the policy's values, so that lifting the policy leaves the
// machine as it would have been.
TEST_F(GroupPolicyTest, MissingSettingsAreCreatedWithTheirDefaultsUnderAPolicy) {
  Pin(L"Settings", 3);
  Pin(L"MaxCacheSize", 65536);
  CPrgOptions options(Flavour::ControlPanel);
  EXPECT_EQ(options.GetSettings(), 3u);
  EXPECT_EQ(options.GetMaxCacheSize(), 65536u);
  EXPECT_EQ(Stored(L"Settings"), 0u);
  EXPECT_EQ(Stored(L"MaxCacheSize"), 408576u) << "78 % of 512 MB";
}

TEST_F(GroupPolicyTest, PolicyPinsTellsThePanelWhichControlsTheOrganisationManages) {
  EXPECT_FALSE(PolicyPins(SettingId::Mode));
  Pin(L"Settings", 0);
  Pin(L"RamAvailable", 300);
  Pin(L"UpdateCheck", 0);
  PinText(L"UpdateServer", L"https://mirror.example.org");
  for (std::size_t i = 0; i < kPolicyValueCount; ++i) {
    const PolicyValue& value = kPolicyValues[i];
    const bool pinned = value.setting == SettingId::Mode || value.setting == SettingId::RamAvailable ||
                        value.setting == SettingId::UpdateCheck || value.setting == SettingId::UpdateServer;
    EXPECT_EQ(PolicyPins(value.setting), pinned) << Narrow(value.policyName);
  }
  PinText(L"UpdateServer", L"");
  EXPECT_FALSE(PolicyPins(SettingId::UpdateServer)) << "an empty server pins nothing";
  Machine().registryDenied = true;
  EXPECT_FALSE(PolicyPins(SettingId::Mode)) << "an unreadable policy key";
}

// The service takes a pinned mode and floor at its next reload (the reload
// control, the long interval, a policy refresh).
TEST_F(GroupPolicyTest, TheServiceAppliesAPolicyAtItsNextReload) {
  Machine().SetPhysicalMemory(1073741824ull);
  Store(L"Settings", 1);
  Store(L"RamAvailable", 100);
  CPrgOptions options(Flavour::Service);
  CSystemCache cache;
  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  CacheManage manager(options, cache, squeeze);
  EXPECT_EQ(manager.Settings, 1u);

  Pin(L"Settings", 2);
  Pin(L"RamAvailable", 300);
  Pin(L"DataSafe", 0);
  EXPECT_EQ(manager.Settings, 1u) << "nothing changes before the reload";
  manager.ReloadSettings();
  EXPECT_EQ(manager.Settings, 2u);
  EXPECT_EQ(manager.RamAvailable, 300u);
  EXPECT_EQ(manager.DataSafe, 0u);
  EXPECT_EQ(Stored(L"Settings"), 1u);
}

TEST_F(GroupPolicyTest, TheUpdateCheckFollowsItsPolicies) {
  Machine().PutString(platform::kHiveLocalMachine, kSettingsKeyPath, L"UpdateServer", L"https://stored.example.com");
  EXPECT_EQ(ReadUpdateServer(), L"https://stored.example.com");
  struct {
    const wchar_t* policy;
    const wchar_t* used;
  } servers[] = {
      {L"https://mirror.example.org", L"https://mirror.example.org"},
      {L" https://mirror.example.org/ ", L"https://mirror.example.org"},
      {L" / ", L"https://stored.example.com"},  // says nothing: the setting holds
  };
  for (const auto& c : servers) {
    PinText(L"UpdateServer", c.policy);
    EXPECT_EQ(ReadUpdateServer(), c.used) << "'" << Narrow(c.policy) << "'";
  }
  Machine().PutValue(platform::kHiveLocalMachine, kPolicyPath, L"UpdateServer", platform::kRegDword, {1, 0, 0, 0});
  EXPECT_EQ(ReadUpdateServer(), L"https://stored.example.com") << "a server of the wrong type";

  EXPECT_TRUE(UpdateCheckAllowed()) << "no policy";
  struct {
    std::uint32_t policy;
    bool allowed;
  } switches[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : switches) {
    Pin(L"UpdateCheck", c.policy);
    EXPECT_EQ(UpdateCheckAllowed(), c.allowed) << c.policy;
  }
  PinText(L"UpdateCheck", L"0");
  EXPECT_TRUE(UpdateCheckAllowed()) << "a switch written as text";
}

}  // namespace
