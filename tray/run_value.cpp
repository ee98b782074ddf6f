/*
 * Keeps the logon entry pointing at wherever the running program lies. WriteRunValue needs the key
 * open, a text that fits from RunValueText and an AdministratorsOnly answer from
 * CheckProgramLocation; if one is lacking, a value already there stays as it was.
 */
#include "tray/run_value.h"

#include <cwchar>

#include "link/names.h"
#include "link/program_location.h"
#include "platform/registry.h"

bool RunValueText(const wchar_t* modulePath, wchar_t* out, std::size_t capacity) {
  const std::size_t length = std::wcslen(modulePath);
  const bool quote = std::wcschr(modulePath, L' ') != nullptr;
  // "C:\A B\t.exe" has 12 characters and needs 15 with quotes and terminator.
  const std::size_t needed = length + (quote ? 2 : 0) + 1;
  if (needed > capacity) return false;
  wchar_t* at = out;
  if (quote) *at++ = L'"';
  std::wmemcpy(at, modulePath, length);
  at += length;
  if (quote) *at++ = L'"';
  *at = L'\0';
  return true;
}

void WriteRunValue(const wchar_t* modulePath) {
  platform::OwnedRegKey key;
  if (platform::OpenRegKey(platform::kHiveLocalMachine, kRunKeyPath, kRunKeyAccess, key.Receive()) != platform::kOk &&
      platform::CreateRegKey(platform::kHiveLocalMachine, kRunKeyPath, 0, kRunKeyAccess, key.Receive()) !=
          platform::kOk)
    return;
  // A module path has at most 260 characters; two quotes and the terminator more.
  wchar_t text[264];
  if (modulePath && RunValueText(modulePath, text, sizeof text / sizeof text[0]) &&
      CheckProgramLocation(modulePath) == ProgramLocation::AdministratorsOnly) {
    // The registry counts a string in bytes with its terminator: 12 characters make 26 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>((std::wcslen(text) + 1) * sizeof(wchar_t));
    platform::SetRegValue(key.Get(), kRunValueName, platform::kRegSz, text, bytes);
  }
}
