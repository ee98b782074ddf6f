// CRegistry: one registry key at a time: open (or create) it, test for a value,
// read and write one DWORD value, delete a value, close.
#pragma once
#include <cstdint>

#include "platform/registry.h"

class CRegistry {
 public:
  // Holds the hive (HKEY_CURRENT_USER when none is given) until Open. The access
  // mask follows the caller's rights: full access with administrative rights,
  // query only without them.
  explicit CRegistry(platform::RegKey hive = 0);
  // The same with an explicit access mask; the rights test is not run.
  CRegistry(platform::RegKey hive, std::uint32_t samDesired);
  virtual ~CRegistry();

  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Opens hive\subKey with the access mask, creating it when it does not exist.
  // False (and no key) when neither works; every later call then fails.
  bool Open(platform::RegKey hive, const wchar_t* subKey);
  bool Create(platform::RegKey hive, const wchar_t* subKey, std::uint32_t options);
  void Close();

  bool ValueExists(const wchar_t* name) const;
  // True only for a 4-byte REG_DWORD; otherwise out is 0.
  bool ReadDword(const wchar_t* name, std::uint32_t& out) const;
  bool WriteDword(const wchar_t* name, std::uint32_t value);
  bool DeleteValue(const wchar_t* name);

  void SetAccess(std::uint32_t samDesired) { m_samDesired = samDesired; }
  std::uint32_t Access() const { return m_samDesired; }
  // The key the value calls use: the hive until Open, then the key opened;
  // none after a failed Open and once an opened key is closed.
  platform::RegKey Key() const { return m_key ? m_key.Get() : m_hive; }
  const wchar_t* Path() const { return m_szPath; }
  bool IsOpen() const { return static_cast<bool>(m_key); }

  static constexpr int kPathChars = 512;

 private:
  void CopyPath(const wchar_t* subKey);

  platform::RegKey m_hive;      // the hive given, used until Open; never closed
  platform::OwnedRegKey m_key;  // the key opened or created
  wchar_t m_szPath[kPathChars];
  std::uint32_t m_samDesired;
};
