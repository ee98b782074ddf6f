// CPrgOptions: the settings object over the shared settings key
// HKLM\SOFTWARE\Quenvolt\Tidewarden (and VistaCheckMsgBox under HKCU).
//
// Every getter opens the key, reads the value (creating it with its default when
// it is missing), closes the key, applies the read clamp and returns the value.
// Nothing is cached between processes: the key is the only shared state.
// Each value's name, key, access, default and clamps are one row of the table
// in prg_options.cpp; the operating modes are named in settings/operating_mode.h.
#pragma once
#include <cstdint>

#include "settings/profile_record.h"
#include "settings/relaxed_word.h"

extern const wchar_t kSettingsKeyPath[];  // L"SOFTWARE\\Quenvolt\\Tidewarden"

class CPrgOptions {
 public:
  // The control panel keeps the administrative-rights test as CanWrite and creates
  // MemoryFurlexPlus as 1; the service always writes, creates MemoryFurlexPlus as
  // 0 and opens the key with full access for every value.
  enum class Flavour { ControlPanel, Service };

  explicit CPrgOptions(Flavour flavour);
  virtual ~CPrgOptions() = default;

  std::uint32_t GetSettings();
  std::uint32_t GetMemoryFurlexPlus();
  std::uint32_t GetRamAvailable();
  std::uint32_t GetAutoOptHour();
  std::uint32_t GetIsAutoOptHour();
  std::uint32_t GetDataSafe();
  std::uint32_t GetCacheUsage();
  std::uint32_t GetMaxCacheSize();
  std::uint32_t GetBasedOnRam();
  std::uint32_t GetCacheCheck();
  std::uint32_t GetVistaCheckMsgBox();

  // Each setter returns the value its field holds afterwards. Without CanWrite
  // nothing is stored and the current value comes back (VistaCheckMsgBox, a
  // per-user value, is stored regardless).
  std::uint32_t SetSettings(std::uint32_t value);
  std::uint32_t SetMemoryFurlexPlus(std::uint32_t value);
  std::uint32_t SetRamAvailable(std::uint32_t mb);  // capped at about two thirds of the RAM
  std::uint32_t SetAutoOptHour(std::uint32_t hours);  // outside 1..27 stores 2
  std::uint32_t SetIsAutoOptHour(std::uint32_t value);
  std::uint32_t SetDataSafe(std::uint32_t value);
  std::uint32_t SetCacheUsage(std::uint32_t value);   // at most 25
  std::uint32_t SetMaxCacheSize(std::uint32_t kb);    // at most 2095083
  std::uint32_t SetBasedOnRam(std::uint32_t percent);
  std::uint32_t SetCacheCheck(std::uint32_t seconds);
  std::uint32_t SetVistaCheckMsgBox(std::uint32_t value);

  // Copy the ten profile settings to and from a profile record, through the
  // getters and setters, in the record's fixed order.
  void FillProfile(ProfileRecord& record);
  void ApplyProfile(const ProfileRecord& record);

  bool CanWrite() const { return m_canWrite; }
  Flavour GetFlavour() const { return m_flavour; }
  std::uint64_t PhysicalBytes() const { return m_physicalBytes; }

  // Defaults that follow the machine's physical memory.
  static std::uint32_t DefaultRamAvailable(std::uint64_t physicalBytes);
  static std::uint32_t DefaultMaxCacheSize(std::uint64_t physicalBytes);
  // The largest RamAvailable a machine accepts: about two thirds of its RAM in MB.
  static std::uint32_t RamAvailableCap(std::uint64_t physicalBytes);

  static constexpr std::uint32_t kMaxCacheSizeCeiling = 2095083;  // KB
  static constexpr std::uint32_t kRamAvailableCeiling = 2060;     // MB
  static constexpr std::uint64_t kBytesPerRamAvailableCapMB = 1575936;
  static constexpr std::uint32_t kCacheUsageCeiling = 25;
  static constexpr std::uint32_t kBasedOnRamLimit = 500;
  static constexpr std::uint32_t kBasedOnRamDefault = 72;
  // The auto-optimise interval (hours) a setter stores; anything else stores the default.
  static constexpr std::uint32_t kAutoOptHourMin = 1;
  static constexpr std::uint32_t kAutoOptHourMax = 27;
  static constexpr std::uint32_t kAutoOptHourDefault = 2;

  struct ValueRule;

 private:
  // The stored values, in the store's order. The table in prg_options.cpp gives
  // each its name, key, access, default and clamps; every getter and setter
  // goes through Read and Write with its row.
  enum Value : unsigned {
    kSettingsValue,
    kMemoryFurlexPlusValue,
    kRamAvailableValue,
    kAutoOptHourValue,
    kIsAutoOptHourValue,
    kDataSafeValue,
    kCacheUsageValue,
    kMaxCacheSizeValue,
    kBasedOnRamValue,
    kCacheCheckValue,
    kVistaCheckMsgBoxValue,
    kValueCount
  };
  static const ValueRule kRules[kValueCount];

  std::uint32_t DefaultOf(const ValueRule& rule) const;
  std::uint32_t AccessFor(const ValueRule& rule) const;
  std::uint32_t Read(Value value);
  std::uint32_t Write(Value value, std::uint32_t argument);

  // One field per stored value. The service's control handler reads the
  // settings again (the reload control) while its tick thread reads and stores
  // them too: each field is a word of its own, replaced whole.
  RelaxedWord m_fields[kValueCount];

  Flavour m_flavour;
  bool m_canWrite = false;
  std::uint64_t m_physicalBytes = 0;
};
