// The Run value through which the system starts the tray monitor at every logon
// (kRunKeyPath and kRunValueName of link/names.h, under HKEY_LOCAL_MACHINE).
// The monitor writes it at start and again at its end and never removes it.
#pragma once
#include <cstddef>
#include <cstdint>

// Standard rights, query and set value, enumerate sub-keys, notify.
constexpr std::uint32_t kRunKeyAccess = 0xF001B;

// The value's text: the full path, in double quotes when it contains a blank, so
// that the shell cannot take a leading part of it ("C:\Program") for the program.
// False, with out untouched, when the text does not fit capacity characters.
bool RunValueText(const wchar_t* modulePath, wchar_t* out, std::size_t capacity);

// Opens the Run key (creating it when it cannot be opened) and, when modulePath
// is not null, writes the value as REG_SZ. Failures are silent: without the
// rights to the key nothing changes. The value starts the monitor in every
// user's session: a program that users other than administrators can change
// (the file or its folder) is never written there.
void WriteRunValue(const wchar_t* modulePath);
