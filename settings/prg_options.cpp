#include "settings/prg_options.h"

#include <algorithm>

#include "platform/memory.h"
#include "platform/registry.h"
#include "platform/rights.h"
#include "memengine/mem_status.h"
#include "settings/policy.h"
#include "settings/registry.h"

const wchar_t kSettingsKeyPath[] = L"SOFTWARE\\Quenvolt\\Tidewarden";

namespace {

std::uint32_t NoClamp(std::uint32_t v) { return v; }
std::uint32_t ClampRamAvailable(std::uint32_t v) { return std::min(v, CPrgOptions::kRamAvailableCeiling); }
std::uint32_t ClampCacheUsage(std::uint32_t v) { return std::min(v, CPrgOptions::kCacheUsageCeiling); }
std::uint32_t ClampMaxCacheSize(std::uint32_t v) { return std::min(v, CPrgOptions::kMaxCacheSizeCeiling); }
// Out-of-range BasedOnRam goes back to its default rather than to the limit.
std::uint32_t ClampBasedOnRam(std::uint32_t v) {
  return v > CPrgOptions::kBasedOnRamLimit ? CPrgOptions::kBasedOnRamDefault : v;
}

std::uint32_t KeepAutoOptHour(std::uint32_t v) { return v >= 1 && v <= 27 ? v : 2; }

}  // namespace

struct CPrgOptions::ValueRule {
  const wchar_t* name;
  platform::RegKey hive;
  std::uint32_t panelAccess;           // the service uses full access for every value
  std::uint32_t (*readClamp)(std::uint32_t);
  std::uint32_t (*storeRule)(std::uint32_t);  // what a setter makes of its argument
};

namespace {

using Rule = CPrgOptions::ValueRule;
constexpr platform::RegKey kLM = platform::kHiveLocalMachine;
constexpr std::uint32_t kRW = platform::kKeyReadWrite;
constexpr std::uint32_t kFull = platform::kKeyAdminDefault;

const Rule kSettingsRule{L"Settings", kLM, kRW, NoClamp, NoClamp};
const Rule kMemoryFurlexPlusRule{L"MemoryFurlexPlus", kLM, kFull, NoClamp, NoClamp};
const Rule kRamAvailableRule{L"RamAvailable", kLM, kFull, ClampRamAvailable, NoClamp};
const Rule kAutoOptHourRule{L"AutoOptHour", kLM, kFull, NoClamp, KeepAutoOptHour};
const Rule kIsAutoOptHourRule{L"IsAutoOptHour", kLM, kFull, NoClamp, NoClamp};
const Rule kDataSafeRule{L"DataSafe", kLM, kRW, NoClamp, NoClamp};
const Rule kCacheUsageRule{L"CacheUsage", kLM, kRW, ClampCacheUsage, ClampCacheUsage};
const Rule kMaxCacheSizeRule{L"MaxCacheSize", kLM, kRW, ClampMaxCacheSize, ClampMaxCacheSize};
const Rule kBasedOnRamRule{L"BasedOnRam", kLM, kRW, ClampBasedOnRam, NoClamp};
const Rule kCacheCheckRule{L"CacheCheck", kLM, kRW, NoClamp, NoClamp};
const Rule kVistaCheckMsgBoxRule{L"VistaCheckMsgBox", platform::kHiveCurrentUser, kFull, NoClamp, NoClamp};

std::uint64_t PhysicalBytesFor(CPrgOptions::Flavour flavour) {
  if (flavour == CPrgOptions::Flavour::Service) {
    platform::MemoryStatusBasic status;
    platform::GetMemoryStatusBasic(&status);
    return status.totalPhys;
  }
  CMemStatus snapshot;
  snapshot.Refresh();
  return snapshot.TotalBytes;
}

}  // namespace

std::uint32_t CPrgOptions::DefaultRamAvailable(std::uint64_t physicalBytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(physicalBytes >> 23, kRamAvailableCeiling));
}

std::uint32_t CPrgOptions::DefaultMaxCacheSize(std::uint64_t physicalBytes) {
  std::uint64_t kb = (physicalBytes / 102400) * 78;
  kb &= ~std::uint64_t{511};
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kb, kMaxCacheSizeCeiling));
}

std::uint32_t CPrgOptions::RamAvailableCap(std::uint64_t physicalBytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(physicalBytes / 1575936, 0xFFFFFFFFu));
}

CPrgOptions::CPrgOptions(Flavour flavour) : m_flavour(flavour) {
  m_canWrite = flavour == Flavour::Service || platform::IsAdministrator();
  m_physicalBytes = PhysicalBytesFor(flavour);

  m_Settings = 0;
  m_MemoryFurlexPlus = flavour == Flavour::Service ? 0 : 1;
  m_RamAvailable = DefaultRamAvailable(m_physicalBytes);
  m_AutoOptHour = 2;
  m_IsAutoOptHour = 1;
  m_DataSafe = 1;
  m_CacheUsage = 12;
  m_MaxCacheSize = DefaultMaxCacheSize(m_physicalBytes);
  m_BasedOnRam = kBasedOnRamDefault;
  m_CacheCheck = 1;
  m_VistaCheckMsgBox = 1;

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

std::uint32_t CPrgOptions::AccessFor(const ValueRule& rule) const {
  return m_flavour == Flavour::Service ? platform::kKeyAdminDefault : rule.panelAccess;
}

std::uint32_t CPrgOptions::Read(const ValueRule& rule, std::uint32_t& field) {
  field = rule.readClamp(field);
  CRegistry key(rule.hive, AccessFor(rule));
  key.Open(rule.hive, kSettingsKeyPath);
  if (key.ValueExists(rule.name))
    key.ReadDword(rule.name, field);
  else
    key.WriteDword(rule.name, field);
  key.Close();
  // A policy wins over what is stored; the missing value is still created above.
  PolicyDwordForSetting(rule.name, &field);
  field = rule.readClamp(field);
  return field;
}

std::uint32_t CPrgOptions::Write(const ValueRule& rule, std::uint32_t& field, std::uint32_t value,
                                 bool checkCanWrite) {
  if (checkCanWrite && !m_canWrite) return field;
  // A setting pinned by a policy keeps the user's stored value for the day the
  // policy goes; the field takes the policy's, which every getter reads.
  if (PolicyDwordForSetting(rule.name, &field)) return field = rule.readClamp(field);
  CRegistry key(rule.hive, AccessFor(rule));
  key.Open(rule.hive, kSettingsKeyPath);
  field = rule.storeRule(value);
  key.WriteDword(rule.name, field);
  key.Close();
  return field;
}

std::uint32_t CPrgOptions::GetSettings() { return Read(kSettingsRule, m_Settings); }
std::uint32_t CPrgOptions::GetMemoryFurlexPlus() {
  m_MemoryFurlexPlus = m_flavour == Flavour::Service ? 0 : 1;
  return Read(kMemoryFurlexPlusRule, m_MemoryFurlexPlus);
}
std::uint32_t CPrgOptions::GetRamAvailable() { return Read(kRamAvailableRule, m_RamAvailable); }
std::uint32_t CPrgOptions::GetAutoOptHour() {
  m_AutoOptHour = 2;
  return Read(kAutoOptHourRule, m_AutoOptHour);
}
std::uint32_t CPrgOptions::GetIsAutoOptHour() {
  m_IsAutoOptHour = 1;
  return Read(kIsAutoOptHourRule, m_IsAutoOptHour);
}
std::uint32_t CPrgOptions::GetDataSafe() { return Read(kDataSafeRule, m_DataSafe); }
std::uint32_t CPrgOptions::GetCacheUsage() { return Read(kCacheUsageRule, m_CacheUsage); }
std::uint32_t CPrgOptions::GetMaxCacheSize() { return Read(kMaxCacheSizeRule, m_MaxCacheSize); }
std::uint32_t CPrgOptions::GetBasedOnRam() { return Read(kBasedOnRamRule, m_BasedOnRam); }
std::uint32_t CPrgOptions::GetCacheCheck() { return Read(kCacheCheckRule, m_CacheCheck); }
std::uint32_t CPrgOptions::GetVistaCheckMsgBox() {
  m_VistaCheckMsgBox = 1;
  return Read(kVistaCheckMsgBoxRule, m_VistaCheckMsgBox);
}

std::uint32_t CPrgOptions::SetSettings(std::uint32_t value) { return Write(kSettingsRule, m_Settings, value); }
std::uint32_t CPrgOptions::SetMemoryFurlexPlus(std::uint32_t value) {
  return Write(kMemoryFurlexPlusRule, m_MemoryFurlexPlus, value);
}
std::uint32_t CPrgOptions::SetRamAvailable(std::uint32_t mb) {
  m_RamAvailable = ClampRamAvailable(m_RamAvailable);
  if (!m_canWrite) return m_RamAvailable;
  // The stored value is capped for this machine; the field also takes the read
  // ceiling, so that what comes back is what a later getter reads.
  Write(kRamAvailableRule, m_RamAvailable, std::min(mb, RamAvailableCap(m_physicalBytes)));
  m_RamAvailable = ClampRamAvailable(m_RamAvailable);
  return m_RamAvailable;
}
std::uint32_t CPrgOptions::SetAutoOptHour(std::uint32_t hours) {
  return Write(kAutoOptHourRule, m_AutoOptHour, hours);
}
std::uint32_t CPrgOptions::SetIsAutoOptHour(std::uint32_t value) {
  return Write(kIsAutoOptHourRule, m_IsAutoOptHour, value);
}
std::uint32_t CPrgOptions::SetDataSafe(std::uint32_t value) { return Write(kDataSafeRule, m_DataSafe, value); }
std::uint32_t CPrgOptions::SetCacheUsage(std::uint32_t value) {
  return Write(kCacheUsageRule, m_CacheUsage, value);
}
std::uint32_t CPrgOptions::SetMaxCacheSize(std::uint32_t kb) {
  // Without rights the field keeps what the store holds: taking the argument here
  // would report a ceiling that was never stored.
  m_MaxCacheSize = ClampMaxCacheSize(m_MaxCacheSize);
  return Write(kMaxCacheSizeRule, m_MaxCacheSize, ClampMaxCacheSize(kb));
}
std::uint32_t CPrgOptions::SetBasedOnRam(std::uint32_t percent) {
  return Write(kBasedOnRamRule, m_BasedOnRam, percent);
}
std::uint32_t CPrgOptions::SetCacheCheck(std::uint32_t seconds) {
  return Write(kCacheCheckRule, m_CacheCheck, seconds);
}
std::uint32_t CPrgOptions::SetVistaCheckMsgBox(std::uint32_t value) {
  return Write(kVistaCheckMsgBoxRule, m_VistaCheckMsgBox, value, false);
}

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
