#include "settings/prg_options.h"

#include <algorithm>

#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/rights.h"
#include "memengine/mem_status.h"
#include "settings/policy.h"
#include "settings/operating_mode.h"
#include "settings/registry.h"

const wchar_t kSettingsKeyPath[] = L"SOFTWARE\\Quenvolt\\Tidewarden";

namespace {

using Flavour = CPrgOptions::Flavour;

// Defaults: a fixed number, or one that follows the program or the machine.
template <std::uint32_t kValue>
std::uint32_t Fixed(Flavour, std::uint64_t) {
  return kValue;
}
// The control panel switches the squeeze on for a new machine; the service,
// should it be first, leaves it off.
std::uint32_t FurlexDefault(Flavour flavour, std::uint64_t) { return flavour == Flavour::Service ? 0 : 1; }
std::uint32_t RamAvailableDefault(Flavour, std::uint64_t physicalBytes) {
  return CPrgOptions::DefaultRamAvailable(physicalBytes);
}
std::uint32_t MaxCacheSizeDefault(Flavour, std::uint64_t physicalBytes) {
  return CPrgOptions::DefaultMaxCacheSize(physicalBytes);
}

// Read clamps: what a getter makes of a stored value.
std::uint32_t NoClamp(std::uint32_t v) { return v; }
std::uint32_t ClampRamAvailable(std::uint32_t v) { return std::min(v, CPrgOptions::kRamAvailableCeiling); }
std::uint32_t ClampCacheUsage(std::uint32_t v) { return std::min(v, CPrgOptions::kCacheUsageCeiling); }
std::uint32_t ClampMaxCacheSize(std::uint32_t v) { return std::min(v, CPrgOptions::kMaxCacheSizeCeiling); }
// Out-of-range BasedOnRam goes back to its default rather than to the limit.
std::uint32_t ClampBasedOnRam(std::uint32_t v) {
  return v > CPrgOptions::kBasedOnRamLimit ? CPrgOptions::kBasedOnRamDefault : v;
}

// Store rules: what a setter stores for its argument.
std::uint32_t StoreAsGiven(std::uint32_t v, std::uint64_t) { return v; }
std::uint32_t StoreCacheUsage(std::uint32_t v, std::uint64_t) { return ClampCacheUsage(v); }
std::uint32_t StoreMaxCacheSize(std::uint32_t v, std::uint64_t) { return ClampMaxCacheSize(v); }
std::uint32_t StoreRamAvailable(std::uint32_t v, std::uint64_t physicalBytes) {
  return std::min(v, CPrgOptions::RamAvailableCap(physicalBytes));
}
std::uint32_t StoreAutoOptHour(std::uint32_t v, std::uint64_t) {
  return v >= CPrgOptions::kAutoOptHourMin && v <= CPrgOptions::kAutoOptHourMax ? v
                                                                                 : CPrgOptions::kAutoOptHourDefault;
}

std::uint64_t PhysicalBytesFor(Flavour flavour) {
  if (flavour == Flavour::Service) {
    platform::MemoryStatusBasic status;
    platform::GetMemoryStatusBasic(&status);
    return status.totalPhys;
  }
  CMemStatus snapshot;
  snapshot.Refresh();
  return snapshot.TotalBytes;
}

}  // namespace

struct CPrgOptions::ValueRule {
  const wchar_t* name;
  platform::RegKey hive;
  std::uint32_t panelAccess;  // the service uses full access for every value
  std::uint32_t (*defaultFor)(Flavour, std::uint64_t physicalBytes);
  // The getter starts from the default every time rather than from the field,
  // so that a missing value is created with the default even after a store.
  bool readsFromDefault;
  std::uint32_t (*readClamp)(std::uint32_t);
  std::uint32_t (*storeRule)(std::uint32_t, std::uint64_t physicalBytes);
  // The field then takes the read clamp of what was stored, so that the setter
  // returns what a later getter reads.
  bool heldToReadClamp;
  // A per-user value, stored whatever the rights to the machine's key.
  bool storedWithoutRights;
};

namespace {
constexpr platform::RegKey kLM = platform::kHiveLocalMachine;
constexpr platform::RegKey kCU = platform::kHiveCurrentUser;
constexpr std::uint32_t kRW = platform::kKeyReadWrite;
constexpr std::uint32_t kFull = platform::kKeyAdminDefault;
}  // namespace

// clang-format off
const CPrgOptions::ValueRule CPrgOptions::kRules[kValueCount] = {
  // name               hive  access  default                          from default  read clamp         store rule         held   no rights
  {L"Settings",         kLM,  kRW,    Fixed<kModeAutomatic>,           false,        NoClamp,           StoreAsGiven,      false, false},
  {L"MemoryFurlexPlus", kLM,  kFull,  FurlexDefault,                   true,         NoClamp,           StoreAsGiven,      false, false},
  {L"RamAvailable",     kLM,  kFull,  RamAvailableDefault,             false,        ClampRamAvailable, StoreRamAvailable, true,  false},
  {L"AutoOptHour",      kLM,  kFull,  Fixed<kAutoOptHourDefault>,      true,         NoClamp,           StoreAutoOptHour,  false, false},
  {L"IsAutoOptHour",    kLM,  kFull,  Fixed<1>,                        true,         NoClamp,           StoreAsGiven,      false, false},
  {L"DataSafe",         kLM,  kRW,    Fixed<1>,                        false,        NoClamp,           StoreAsGiven,      false, false},
  {L"CacheUsage",       kLM,  kRW,    Fixed<12>,                       false,        ClampCacheUsage,   StoreCacheUsage,   false, false},
  {L"MaxCacheSize",     kLM,  kRW,    MaxCacheSizeDefault,             false,        ClampMaxCacheSize, StoreMaxCacheSize, false, false},
  {L"BasedOnRam",       kLM,  kRW,    Fixed<kBasedOnRamDefault>,       false,        ClampBasedOnRam,   StoreAsGiven,      false, false},
  {L"CacheCheck",       kLM,  kRW,    Fixed<1>,                        false,        NoClamp,           StoreAsGiven,      false, false},
  {L"VistaCheckMsgBox", kCU,  kFull,  Fixed<1>,                        true,         NoClamp,           StoreAsGiven,      false, true},
};
// clang-format on

std::uint32_t CPrgOptions::DefaultRamAvailable(std::uint64_t physicalBytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(physicalBytes >> 23, kRamAvailableCeiling));
}

std::uint32_t CPrgOptions::DefaultMaxCacheSize(std::uint64_t physicalBytes) {
  std::uint64_t kb = (physicalBytes / 102400) * 78;
  kb &= ~std::uint64_t{511};
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, kMaxCacheSizeCeiling));
}

std::uint32_t CPrgOptions::RamAvailableCap(std::uint64_t physicalBytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(physicalBytes / kBytesPerRamAvailableCapMB, 0xFFFFFFFFu));
}

CPrgOptions::CPrgOptions(Flavour flavour) : m_flavour(flavour) {
  m_canWrite = flavour == Flavour::Service || platform::IsAdministrator();
  m_physicalBytes = PhysicalBytesFor(flavour);
  for (unsigned i = 0; i < kValueCount; ++i) m_fields[i] = DefaultOf(kRules[i]);

  // Reading every value creates the missing ones with their defaults. The service
  // reads Settings and the auto-optimise values later, when its cache manager starts.
  GetBasedOnRam();
  GetCacheUsage();
  GetCacheCheck();
  if (flavour == Flavour::ControlPanel) GetSettings();
  GetDataSafe();
  GetMaxCacheSize();
  GetMemoryFurlexPlus();
  GetRamAvailable();
  if (flavour == Flavour::ControlPanel) {
    GetAutoOptHour();
    GetIsAutoOptHour();
  }
}

std::uint32_t CPrgOptions::DefaultOf(const ValueRule& rule) const { return rule.defaultFor(m_flavour, m_physicalBytes); }

std::uint32_t CPrgOptions::AccessFor(const ValueRule& rule) const {
  return m_flavour == Flavour::Service ? platform::kKeyAdminDefault : rule.panelAccess;
}

std::uint32_t CPrgOptions::Read(Value id) {
  const ValueRule& rule = kRules[id];
  std::uint32_t value = rule.readClamp(rule.readsFromDefault ? DefaultOf(rule) : m_fields[id].Load());
  CRegistry key(rule.hive, AccessFor(rule));
  key.Open(rule.hive, kSettingsKeyPath);
  if (key.ValueExists(rule.name))
    key.ReadDword(rule.name, value);
  else
    key.WriteDword(rule.name, value);
  key.Close();
  // A policy wins over what is stored; the missing value is still created above.
  PolicyDwordForSetting(rule.name, &value);
  value = rule.readClamp(value);
  m_fields[id] = value;
  return value;
}

std::uint32_t CPrgOptions::Write(Value id, std::uint32_t argument) {
  const ValueRule& rule = kRules[id];
  RelaxedWord& field = m_fields[id];
  // Without rights the field keeps what the store holds, as the last read left
  // it: taking the argument would report a value that was never stored.
  if (!rule.storedWithoutRights && !m_canWrite) {
    field = rule.readClamp(field);
    return field;
  }
  // A setting pinned by a policy keeps the user's stored value for the day the
  // policy goes; the field takes the policy's, which every getter reads.
  std::uint32_t pinned;
  if (PolicyDwordForSetting(rule.name, &pinned)) {
    pinned = rule.readClamp(pinned);
    field = pinned;
    return pinned;
  }
  CRegistry key(rule.hive, AccessFor(rule));
  key.Open(rule.hive, kSettingsKeyPath);
  const std::uint32_t stored = rule.storeRule(argument, m_physicalBytes);
  key.WriteDword(rule.name, stored);
  key.Close();
  const std::uint32_t held = rule.heldToReadClamp ? rule.readClamp(stored) : stored;
  field = held;
  return held;
}

std::uint32_t CPrgOptions::GetSettings() { return Read(kSettingsValue); }
std::uint32_t CPrgOptions::GetMemoryFurlexPlus() { return Read(kMemoryFurlexPlusValue); }
std::uint32_t CPrgOptions::GetRamAvailable() { return Read(kRamAvailableValue); }
std::uint32_t CPrgOptions::GetAutoOptHour() { return Read(kAutoOptHourValue); }
std::uint32_t CPrgOptions::GetIsAutoOptHour() { return Read(kIsAutoOptHourValue); }
std::uint32_t CPrgOptions::GetDataSafe() { return Read(kDataSafeValue); }
std::uint32_t CPrgOptions::GetCacheUsage() { return Read(kCacheUsageValue); }
std::uint32_t CPrgOptions::GetMaxCacheSize() { return Read(kMaxCacheSizeValue); }
std::uint32_t CPrgOptions::GetBasedOnRam() { return Read(kBasedOnRamValue); }
std::uint32_t CPrgOptions::GetCacheCheck() { return Read(kCacheCheckValue); }
std::uint32_t CPrgOptions::GetVistaCheckMsgBox() { return Read(kVistaCheckMsgBoxValue); }

std::uint32_t CPrgOptions::SetSettings(std::uint32_t value) { return Write(kSettingsValue, value); }
std::uint32_t CPrgOptions::SetMemoryFurlexPlus(std::uint32_t value) { return Write(kMemoryFurlexPlusValue, value); }
std::uint32_t CPrgOptions::SetRamAvailable(std::uint32_t mb) { return Write(kRamAvailableValue, mb); }
std::uint32_t CPrgOptions::SetAutoOptHour(std::uint32_t hours) { return Write(kAutoOptHourValue, hours); }
std::uint32_t CPrgOptions::SetIsAutoOptHour(std::uint32_t value) { return Write(kIsAutoOptHourValue, value); }
std::uint32_t CPrgOptions::SetDataSafe(std::uint32_t value) { return Write(kDataSafeValue, value); }
std::uint32_t CPrgOptions::SetCacheUsage(std::uint32_t value) { return Write(kCacheUsageValue, value); }
std::uint32_t CPrgOptions::SetMaxCacheSize(std::uint32_t kb) { return Write(kMaxCacheSizeValue, kb); }
std::uint32_t CPrgOptions::SetBasedOnRam(std::uint32_t percent) { return Write(kBasedOnRamValue, percent); }
std::uint32_t CPrgOptions::SetCacheCheck(std::uint32_t seconds) { return Write(kCacheCheckValue, seconds); }
std::uint32_t CPrgOptions::SetVistaCheckMsgBox(std::uint32_t value) { return Write(kVistaCheckMsgBoxValue, value); }

void CPrgOptions::FillProfile(ProfileRecord& record) {
  record.Set(ProfileRecord::kBasedOnRam, GetBasedOnRam());
  record.Set(ProfileRecord::kCacheUsage, GetCacheUsage());
  record.Set(ProfileRecord::kCacheCheck, GetCacheCheck());
  record.Set(ProfileRecord::kSettings, GetSettings());
  record.Set(ProfileRecord::kDataSafe, GetDataSafe());
  record.Set(ProfileRecord::kMaxCacheSize, GetMaxCacheSize());
  record.Set(ProfileRecord::kMemoryFurlexPlus, GetMemoryFurlexPlus());
  record.Set(ProfileRecord::kRamAvailable, GetRamAvailable());
  record.Set(ProfileRecord::kIsAutoOptHour, GetIsAutoOptHour());
  record.Set(ProfileRecord::kAutoOptHour, GetAutoOptHour());
}

void CPrgOptions::ApplyProfile(const ProfileRecord& record) {
  SetBasedOnRam(record.Get(ProfileRecord::kBasedOnRam));
  SetCacheUsage(record.Get(ProfileRecord::kCacheUsage));
  SetCacheCheck(record.Get(ProfileRecord::kCacheCheck));
  SetSettings(record.Get(ProfileRecord::kSettings));
  SetDataSafe(record.Get(ProfileRecord::kDataSafe));
  SetMaxCacheSize(record.Get(ProfileRecord::kMaxCacheSize));
  SetMemoryFurlexPlus(record.Get(ProfileRecord::kMemoryFurlexPlus));
  SetRamAvailable(record.Get(ProfileRecord::kRamAvailable));
  SetIsAutoOptHour(record.Get(ProfileRecord::kIsAutoOptHour));
  SetAutoOptHour(record.Get(ProfileRecord::kAutoOptHour));
}
