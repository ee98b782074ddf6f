/*
 * Gives the rest of the program registry access through plain RegKey numbers in place of HKEY.
 * Keys pass through ToHkey on the way in, so a hive constant and an opened key are accepted alike;
 * opened keys come back as the handle's own value and belong to the caller until CloseRegKey. The
 * Win32 result codes are returned unchanged: 0 is success, and GetLastError plays no part.
 */
#include "platform/registry.h"

#include <windows.h>

namespace platform {
namespace {
// The seam's hive numbers are Windows' own 32-bit values; on 64-bit Windows the
// predefined handles are those values sign-extended.
HKEY ToHkey(RegKey key) {
  if (key == kHiveLocalMachine) return HKEY_LOCAL_MACHINE;
  if (key == kHiveCurrentUser) return HKEY_CURRENT_USER;
  return reinterpret_cast<HKEY>(key);
}
}  // namespace

std::uint32_t OpenRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t sam, RegKey* out) {
  HKEY opened = nullptr;
  LONG rc = RegOpenKeyExW(ToHkey(hive), subKey, 0, sam, &opened);
  // Written on success only, so a failed open leaves the caller's value as it was.
  if (rc == ERROR_SUCCESS) *out = reinterpret_cast<RegKey>(opened);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t CreateRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t options, std::uint32_t sam,
                           RegKey* out) {
  HKEY created = nullptr;
  LONG rc = RegCreateKeyExW(ToHkey(hive), subKey, 0, nullptr, options, sam, nullptr, &created, nullptr);
  if (rc == ERROR_SUCCESS) *out = reinterpret_cast<RegKey>(created);
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t QueryRegValue(RegKey key, const wchar_t* name, std::uint32_t* type, void* data,
                            std::uint32_t* size) {
  DWORD t = 0;
  // In: the capacity of data in bytes. Out: the value's size, which with ERROR_MORE_DATA is the
  // capacity to retry with.
  DWORD s = size ? *size : 0;
  LONG rc = RegQueryValueExW(ToHkey(key), name, nullptr, type ? &t : nullptr, static_cast<BYTE*>(data),
                             size ? &s : nullptr);
  if (type) *type = t;
  if (size) *size = s;
  return static_cast<std::uint32_t>(rc);
}

std::uint32_t SetRegValue(RegKey key, const wchar_t* name, std::uint32_t type, const void* data,
                          std::uint32_t size) {
  return static_cast<std::uint32_t>(
      RegSetValueExW(ToHkey(key), name, 0, type, static_cast<const BYTE*>(data), size));
}

std::uint32_t DeleteRegValue(RegKey key, const wchar_t* name) {
  return static_cast<std::uint32_t>(RegDeleteValueW(ToHkey(key), name));
}

std::uint32_t DeleteRegKey(RegKey hive, const wchar_t* subKey) {
  // RegDeleteKeyW refuses a key that still has subkeys, so those have to be deleted first.
  return static_cast<std::uint32_t>(RegDeleteKeyW(ToHkey(hive), subKey));
}

std::uint32_t CloseRegKey(RegKey key) { return static_cast<std::uint32_t>(::RegCloseKey(ToHkey(key))); }

}  // namespace platform
