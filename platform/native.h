// The native system-information calls of ntdll, token privileges and the
// operating-system version.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

// Information class of the system file cache record.
constexpr std::uint32_t kSystemFileCacheInformation = 21;

// Looks up NtQuerySystemInformation and NtSetSystemInformation in ntdll; true
// when both are there.
bool LoadNativeEntries();
// The native calls; NTSTATUS results (0 success). Only valid after
// LoadNativeEntries returned true. May fault.
std::uint32_t NtQuerySystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length,
                                       std::uint32_t* returnLength);
std::uint32_t NtSetSystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length);

// TOKEN_PRIVILEGES with room for exactly one privilege: 16 bytes.
struct Luid {
  std::uint32_t lowPart = 0;
  std::int32_t highPart = 0;
};
struct TokenPrivilege {
  std::uint32_t count = 0;
  Luid luid;
  std::uint32_t attributes = 0;
};
constexpr std::uint32_t kPrivilegeEnabled = 2;
constexpr std::uint32_t kTokenAdjustPrivileges = 0x20;
constexpr std::uint32_t kTokenQuery = 0x8;
constexpr std::uint32_t kErrNotAllAssigned = 1300;

// The current process's token; 0 on failure.
Handle OpenProcessToken(std::uint32_t access);
bool LookupPrivilege(const wchar_t* name, Luid* luid);
// AdjustTokenPrivileges(token, FALSE, newState, ...). previous may be null (then
// previousLength is ignored). Returns GetLastError() as it stands right after the
// call: 0 only when every privilege was assigned.
std::uint32_t AdjustTokenPrivileges(Handle token, const TokenPrivilege& newState, std::uint32_t newStateLength,
                                    TokenPrivilege* previous, std::uint32_t* previousLength);

// GetVersionExW with the given structure size (284 for the extended form, 276
// for the plain one); false when the system refuses that size.
struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
};
constexpr std::uint32_t kPlatformWin32Nt = 2;
bool GetOsVersion(std::uint32_t structureSize, OsVersion* out);

}  // namespace platform
