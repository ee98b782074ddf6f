#include "settings/policy.h"

#include <cwchar>
#include <vector>

#include "platform/registry.h"

const wchar_t kPolicyKeyPath[] = L"SOFTWARE\\Policies\\Quenvolt\\Tidewarden";

const PolicyValue kPolicyValues[] = {
    {SettingId::Mode, L"Settings", L"Settings", platform::kRegDword},
    {SettingId::MaxCacheSize, L"MaxCacheSize", L"MaxCacheSize", platform::kRegDword},
    {SettingId::BasedOnRam, L"BasedOnRam", L"BasedOnRam", platform::kRegDword},
    {SettingId::MemoryFurlexPlus, L"MemoryFurlexPlus", L"MemoryFurlexPlus", platform::kRegDword},
    {SettingId::RamAvailable, L"RamAvailable", L"RamAvailable", platform::kRegDword},
    {SettingId::IsAutoOptHour, L"IsAutoOptHour", L"IsAutoOptHour", platform::kRegDword},
    {SettingId::AutoOptHour, L"AutoOptHour", L"AutoOptHour", platform::kRegDword},
    {SettingId::DataSafe, L"DataSafe", L"DataSafe", platform::kRegDword},
    {SettingId::UpdateCheck, nullptr, L"UpdateCheck", platform::kRegDword},
    {SettingId::UpdateServer, L"UpdateServer", L"UpdateServer", platform::kRegSz},
};
const std::size_t kPolicyValueCount = sizeof kPolicyValues / sizeof kPolicyValues[0];

namespace {

// A server address or a number; longer texts are not policies of ours.
constexpr std::uint32_t kMaxTextChars = 2048;

// Reads the policy value into data (at most *size bytes): true when it exists
// with the expected type. Policies are only read, never created.
bool ReadPolicy(const PolicyValue& value, void* data, std::uint32_t* size) {
  platform::RegKey key = 0;
  if (platform::OpenRegKey(platform::kHiveLocalMachine, kPolicyKeyPath, platform::kKeyRead, &key) != platform::kOk)
    return false;
  std::uint32_t type = platform::kRegNone;
  const bool read = platform::QueryRegValue(key, value.policyName, &type, data, size) == platform::kOk;
  platform::CloseRegKey(key);
  return read && type == value.type;
}

}  // namespace

const PolicyValue& PolicyValueFor(SettingId setting) {
  for (const PolicyValue& value : kPolicyValues)
    if (value.setting == setting) return value;
  return kPolicyValues[0];  // every SettingId has its row; the table test sees to it
}

bool PolicyDword(SettingId setting, std::uint32_t* out) {
  const PolicyValue& value = PolicyValueFor(setting);
  if (value.type != platform::kRegDword) return false;
  std::uint32_t number = 0;
  std::uint32_t size = sizeof number;
  if (!ReadPolicy(value, &number, &size) || size != sizeof number) return false;
  *out = number;
  return true;
}

bool PolicyDwordForSetting(const wchar_t* settingName, std::uint32_t* out) {
  for (const PolicyValue& value : kPolicyValues)
    if (value.settingName && std::wcscmp(value.settingName, settingName) == 0) return PolicyDword(value.setting, out);
  return false;
}

bool PolicyText(SettingId setting, std::wstring* out) {
  const PolicyValue& value = PolicyValueFor(setting);
  if (value.type != platform::kRegSz) return false;
  // One character more than asked for, so that a text stored without its
  // terminator still ends.
  std::vector<wchar_t> buffer(kMaxTextChars + 1, L'\0');
  std::uint32_t size = kMaxTextChars * sizeof(wchar_t);
  if (!ReadPolicy(value, buffer.data(), &size)) return false;
  std::wstring text(buffer.data(), size / sizeof(wchar_t));
  const std::size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  if (text.empty()) return false;  // an empty text pins nothing
  *out = text;
  return true;
}

bool PolicyPins(SettingId setting) {
  if (PolicyValueFor(setting).type == platform::kRegSz) {
    std::wstring text;
    return PolicyText(setting, &text);
  }
  std::uint32_t number = 0;
  return PolicyDword(setting, &number);
}

PinnedSettings PinnedSettings::Now() {
  PinnedSettings pinned;
  for (const PolicyValue& value : kPolicyValues)
    if (PolicyPins(value.setting)) pinned.Add(value.setting);
  return pinned;
}
