// Group Policy over the settings. An administrator pins a setting for a whole
// fleet by a value under HKLM\SOFTWARE\Policies\Quenvolt\Tidewarden (written by
// Group Policy from the administrative templates tidewarden.admx/.adml, or by
// hand). Every program asks here first: where a policy value is set, it wins
// over the stored setting, and the stored setting stays as the user left it for
// the day the policy is lifted.
//
// Only values of the type the table gives count; a value of another type (a
// number written as text, say) pins nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

extern const wchar_t kPolicyKeyPath[];  // L"SOFTWARE\\Policies\\Quenvolt\\Tidewarden"

// The settings a policy can pin.
enum class SettingId {
  Mode,              // Settings
  MaxCacheSize,      // custom-mode cache ceiling (KB)
  BasedOnRam,        // custom-mode share of the available memory (percent)
  MemoryFurlexPlus,  // the RAM squeeze switch
  RamAvailable,      // the squeeze floor (MB)
  IsAutoOptHour,     // the auto-optimise interval in use
  AutoOptHour,       // the auto-optimise interval (hours)
  DataSafe,
  UpdateCheck,       // the control panel's update check allowed (no stored setting)
  UpdateServer,      // the server the update check asks
};

struct PolicyValue {
  SettingId setting;
  // The stored setting's value name under SOFTWARE\Quenvolt\Tidewarden; null
  // for a policy without a stored setting of its own.
  const wchar_t* settingName;
  // The value under the policy key: the setting's own name.
  const wchar_t* policyName;
  std::uint32_t type;  // platform::kRegDword or platform::kRegSz
};

// Every setting a policy can pin, once.
extern const PolicyValue kPolicyValues[];
extern const std::size_t kPolicyValueCount;

const PolicyValue& PolicyValueFor(SettingId setting);

// The number a policy pins the setting to; false, with *out untouched, when no
// policy sets it (or the setting is not a number).
bool PolicyDword(SettingId setting, std::uint32_t* out);
// The same for the stored setting named settingName (the settings object's way in).
bool PolicyDwordForSetting(const wchar_t* settingName, std::uint32_t* out);
// The text a policy pins the setting to; false, with *out untouched, when no
// policy sets it, when its text is empty, or when the setting is not a text.
bool PolicyText(SettingId setting, std::wstring* out);

// Whether a policy pins the setting: the control panel shows its control
// disabled, with a tip saying that the organisation manages it.
bool PolicyPins(SettingId setting);

// A set of settings, as a page noted which of its controls show a policy's
// value when it loaded them. The page never stores what such a control shows
// into the user's own setting: the policy may have gone since, and its value
// would stay behind as the user's.
class PinnedSettings {
 public:
  // Every setting a policy pins now.
  static PinnedSettings Now();

  void Add(SettingId setting) { m_bits |= Bit(setting); }
  bool Has(SettingId setting) const { return (m_bits & Bit(setting)) != 0; }
  bool operator==(const PinnedSettings& other) const { return m_bits == other.m_bits; }
  bool operator!=(const PinnedSettings& other) const { return m_bits != other.m_bits; }

 private:
  static std::uint32_t Bit(SettingId setting) { return std::uint32_t{1} << static_cast<unsigned>(setting); }
  std::uint32_t m_bits = 0;
};
