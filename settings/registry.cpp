/*
 * Keeps at most one opened key and sends the value calls to whatever Key() yields. Open closes the
 * previous key, notes the path, drops the starting hive and falls back to Create; Create takes
 * ownership of the new key. A failed Open therefore leaves no target, and the value calls return
 * false instead of touching the hive itself.
 */
#include "settings/registry.h"

#include "platform/rights.h"

namespace {
platform::RegKey HiveOrCurrentUser(platform::RegKey hive) { return hive ? hive : platform::kHiveCurrentUser; }
}  // namespace

// The access mask is settled once, at construction; Open and Create use it until SetAccess changes
// it.
CRegistry::CRegistry(platform::RegKey hive)
    : CRegistry(hive, platform::IsAdministrator() ? platform::kKeyAdminDefault : platform::kKeyUserDefault) {}

CRegistry::CRegistry(platform::RegKey hive, std::uint32_t samDesired)
    : m_hive(HiveOrCurrentUser(hive)), m_szPath{}, m_samDesired(samDesired) {}

CRegistry::~CRegistry() { Close(); }

// A null subKey gives an empty path, and a longer one is cut to 511 characters plus the
// terminator.
void CRegistry::CopyPath(const wchar_t* subKey) {
  int i = 0;
  for (; subKey && subKey[i] && i < kPathChars - 1; ++i) m_szPath[i] = subKey[i];
  m_szPath[i] = 0;
}

bool CRegistry::Open(platform::RegKey hive, const wchar_t* subKey) {
  // Close comes before CopyPath because closing an open key empties m_szPath.
  Close();
  CopyPath(subKey);
  // Cleared before the attempt: if m_hive stayed set, Key() would fall back to it after a failure
  // and values would land directly under the hive.
  m_hive = 0;
  if (platform::OpenRegKey(HiveOrCurrentUser(hive), m_szPath, m_samDesired, m_key.Receive()) == platform::kOk)
    return true;
  // Passes the stored copy, so a path that was cut is created under the same name that was tried
  // for opening.
  return Create(hive, m_szPath, 0);
}

bool CRegistry::Create(platform::RegKey hive, const wchar_t* subKey, std::uint32_t options) {
  // Received in a local first, so a failed call leaves the key held so far untouched.
  platform::RegKey created = 0;
  if (platform::CreateRegKey(HiveOrCurrentUser(hive), subKey, options, m_samDesired, &created) != platform::kOk)
    return false;
  m_key.Reset(created);
  m_hive = 0;
  return true;
}

void CRegistry::Close() {
  // With no opened key this changes nothing, so a hive given at construction stays usable.
  if (!m_key) return;
  m_key.Reset();
  m_szPath[0] = 0;
}

bool CRegistry::ValueExists(const wchar_t* name) const {
  if (!Key()) return false;
  // The null outputs ask for the value's presence only; its type and size do not matter, so a
  // string value counts as existing too.
  return platform::QueryRegValue(Key(), name, nullptr, nullptr, nullptr) == platform::kOk;
}

bool CRegistry::ReadDword(const wchar_t* name, std::uint32_t& out) const {
  std::uint32_t type = 0;
  std::uint32_t value = 0;
  // Goes in as the room available and comes back as the bytes stored. The type is tested as well
  // as the size, since four bytes of binary data would also fit.
  std::uint32_t size = sizeof value;
  if (Key() && platform::QueryRegValue(Key(), name, &type, &value, &size) == platform::kOk &&
      type == platform::kRegDword && size == sizeof value) {
    out = value;
    return true;
  }
  out = 0;
  return false;
}

bool CRegistry::WriteDword(const wchar_t* name, std::uint32_t value) {
  if (!Key()) return false;
  return platform::SetRegValue(Key(), name, platform::kRegDword, &value, sizeof value) == platform::kOk;
}

bool CRegistry::DeleteValue(const wchar_t* name) {
  if (!Key()) return false;
  return platform::DeleteRegValue(Key(), name) == platform::kOk;
}
