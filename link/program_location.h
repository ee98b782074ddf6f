// Where the programs may live: a program that runs with the system's rights (the
// service) or starts in every user's session (the tray monitor, from the
// machine-wide Run value) must sit where only administrators and the system can
// replace it. Otherwise any user could swap in a program of their own. The
// service's install command, the setup dialog and the tray monitor's Run value
// all apply this one check.
#pragma once
#include <string>

enum class ProgramLocation {
  AdministratorsOnly,  // only administrators and the system can change the file and its folder
  OthersCanChange,     // another user or group can change one of them
  Unreadable,          // who can change them cannot be read: taken as unsafe
};

// Checks the file at path and the folder that holds it. A file or folder counts
// as changeable by others when
// - it has no access list at all (everyone may do anything), or
// - its owner is not trusted (an owner may always rewrite the access list), or
// - an allow entry that applies to it (not inherit-only) gives someone not
//   trusted a right that alters or replaces it: write or append data (in a
//   folder: add files or sub-folders), delete a child, delete, change the access
//   list, take ownership, or the generic write and all rights.
// Trusted are Administrators, SYSTEM, TrustedInstaller, Power Users (as
// Windows 2000 and XP set up Program Files) and, when this process has
// administrative rights, the user it runs as (an administrator already).
ProgramLocation CheckProgramLocation(const wchar_t* path);

// Why a location is refused, to follow "... from "<path>": ": "users other than
// administrators can change it or its folder" or "who can change it or its
// folder cannot be read"; null for AdministratorsOnly.
const wchar_t* LocationProblem(ProgramLocation location);
// Where to install instead, as a sentence without its full stop.
extern const wchar_t kSafeFolderAdvice[];

// The folder that holds path: "C:\dir\file" gives "C:\dir", "C:\file" gives
// "C:\"; empty when path names no folder.
std::wstring FolderOf(const std::wstring& path);
