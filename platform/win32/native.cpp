/*
 * Passes system-information, token and version calls on to Windows, converting between its
 * structures and the portable ones. The two Nt calls go through pointers that LoadNativeEntries
 * fills in, so it must have returned true before either is used.
 */
#include "platform/native.h"

#include <windows.h>

namespace platform {
namespace {

using NtQueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using NtSetFn = LONG(WINAPI*)(ULONG, PVOID, ULONG);

NtQueryFn g_query = nullptr;
NtSetFn g_set = nullptr;

// Callers give the length of their own structure and it is handed to Windows for the native one,
// so the two sizes must agree.
static_assert(sizeof(TokenPrivilege) == sizeof(TOKEN_PRIVILEGES), "one-privilege TOKEN_PRIVILEGES");

}  // namespace

bool LoadNativeEntries() {
  static HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return false;
  g_query = reinterpret_cast<NtQueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  g_set = reinterpret_cast<NtSetFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetSystemInformation")));
  return g_query && g_set;
}

std::uint32_t NtQuerySystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length,
                                       std::uint32_t* returnLength) {
  // Received in a local so that returnLength may be null.
  ULONG returned = 0;
  LONG status = g_query(infoClass, buffer, length, &returned);
  if (returnLength) *returnLength = returned;
  return static_cast<std::uint32_t>(status);
}

std::uint32_t NtSetSystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length) {
  return static_cast<std::uint32_t>(g_set(infoClass, buffer, length));
}

// Returns 0 when the token cannot be opened; otherwise the caller owns the handle and has to close
// it.
Handle OpenProcessToken(std::uint32_t access) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(GetCurrentProcess(), access, &token)) return 0;
  return reinterpret_cast<Handle>(token);
}

bool LookupPrivilege(const wchar_t* name, Luid* luid) {
  LUID value{};
  if (!LookupPrivilegeValueW(nullptr, name, &value)) return false;
  luid->lowPart = value.LowPart;
  luid->highPart = value.HighPart;
  return true;
}

std::uint32_t AdjustTokenPrivileges(Handle token, const TokenPrivilege& newState, std::uint32_t newStateLength,
                                    TokenPrivilege* previous, std::uint32_t* previousLength) {
  TOKEN_PRIVILEGES state{};
  state.PrivilegeCount = newState.count;
  state.Privileges[0].Luid.LowPart = newState.luid.lowPart;
  state.Privileges[0].Luid.HighPart = newState.luid.highPart;
  state.Privileges[0].Attributes = newState.attributes;
  TOKEN_PRIVILEGES before{};
  // Goes in as the room the caller has for the old state and comes out as the length Windows
  // reports.
  DWORD beforeLength = previousLength ? *previousLength : 0;
  // The call can report success without having granted the privilege, and only the last error
  // tells. Clearing it first keeps an older error from being taken for this call's, and it is read
  // right afterwards before another call can change it.
  SetLastError(0);
  ::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), FALSE, &state, newStateLength,
                          previous ? &before : nullptr, previous ? &beforeLength : nullptr);
  DWORD error = GetLastError();
  if (previous) {
    // Windows lists only privileges it changed, so a count of 0 means there is nothing to restore.
    previous->count = before.PrivilegeCount;
    previous->luid.lowPart = before.Privileges[0].Luid.LowPart;
    previous->luid.highPart = before.Privileges[0].Luid.HighPart;
    previous->attributes = before.Privileges[0].Attributes;
    *previousLength = beforeLength;
  }
  return error;
}

bool GetOsVersion(std::uint32_t structureSize, OsVersion* out) {
  // The larger structure begins with the same fields as the smaller one, so either size can be
  // asked for with this one buffer.
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = structureSize;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return false;
  out->major = info.dwMajorVersion;
  out->minor = info.dwMinorVersion;
  out->build = info.dwBuildNumber;
  out->platformId = info.dwPlatformId;
  return true;
}

}  // namespace platform
