// Registry access for the settings store and the other keys the programs use.
// Win32-shaped calls with plain types: status codes are Win32 error numbers
// (0 success, 2 not found, 5 access denied), keys are opaque handles.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

using RegKey = std::uintptr_t;

// Predefined hives, with the values Windows gives them.
constexpr RegKey kHiveCurrentUser = 0x80000001u;
constexpr RegKey kHiveLocalMachine = 0x80000002u;

// Value types.
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegQword = 11;

// Access rights used by the programs.
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;
constexpr std::uint32_t kKeyRead = 0x20019;
constexpr std::uint32_t kKeyReadWrite = 0x2001F;   // KEY_READ | KEY_WRITE
constexpr std::uint32_t kKeyAdminDefault = 0xF001F; // standard rights + query, set, create, enumerate, notify
constexpr std::uint32_t kKeyUserDefault = 0xF0001;  // standard rights + query

// Common status codes.
constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kErrFileNotFound = 2;
constexpr std::uint32_t kErrAccessDenied = 5;
constexpr std::uint32_t kErrInvalidHandle = 6;
constexpr std::uint32_t kErrMoreData = 234;

std::uint32_t OpenRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t sam, RegKey* out);
std::uint32_t CreateRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t options, std::uint32_t sam,
                           RegKey* out);
// type, data and size may each be null, as with RegQueryValueExW. On entry *size
// is the buffer length in bytes; on return the value's length.
std::uint32_t QueryRegValue(RegKey key, const wchar_t* name, std::uint32_t* type, void* data,
                            std::uint32_t* size);
std::uint32_t SetRegValue(RegKey key, const wchar_t* name, std::uint32_t type, const void* data,
                          std::uint32_t size);
std::uint32_t DeleteRegValue(RegKey key, const wchar_t* name);
// Deletes hive\subKey, which must have no sub-keys (RegDeleteKeyW).
std::uint32_t DeleteRegKey(RegKey hive, const wchar_t* subKey);
std::uint32_t CloseRegKey(RegKey key);

// An open key, closed when its owner goes out of scope (never a hive: an owner
// holds only keys that were opened or created).
struct RegKeyTraits {
  using Value = RegKey;
  static Value None() { return 0; }
  static void Close(Value key) { CloseRegKey(key); }
};
using OwnedRegKey = Owned<RegKeyTraits>;

}  // namespace platform
