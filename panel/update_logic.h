// The arithmetic of the update check, kept apart from its windows so that the
// host tests see it: joining paths, the escapes of the version description,
// comparing release versions, the dated name of a downloaded setup program and
// the folder levels to create for the data folder.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Joins two path parts. When both are non-empty, one leading backslash of the
// second is dropped and the two are joined with exactly one backslash; when
// either is empty they are simply concatenated.
std::wstring JoinPath(const std::wstring& first, const std::wstring& second);

// Removes leading and trailing white space (blank, tab, line feed, carriage
// return, vertical tab, form feed).
std::wstring TrimWhiteSpace(const std::wstring& text);

// Replaces the escapes of the version description: "\n", "\t", "\r" and "\\",
// in this order, each in a pass of its own, by a line feed, a tab, a carriage
// return and a single backslash.
std::wstring ReplaceIniEscapes(std::wstring text);

// A release version: four 16-bit numbers, most significant first.
using ReleaseVersion = std::array<std::uint16_t, 4>;

// Splits a text at "." and converts parts 0 to 3 as decimal numbers. Each
// conversion stops at the first non-digit; missing or empty parts count 0; a
// number keeps its low 16 bits.
ReleaseVersion ParseReleaseVersion(const std::wstring& text);

// The "FileVersion" text of a version resource ("5, 0, 2, 3") in the dotted
// form ("5.0.2.3"): every blank removed and every "," turned into ".".
std::wstring DottedFileVersion(const std::wstring& fileVersion);

// True when the offered release (dotted text from the description) is strictly
// above the program's own, given as its "FileVersion" text. Parts compare as
// unsigned numbers, most significant first.
bool IsNewerRelease(const std::wstring& offered, const std::wstring& ownFileVersion);
bool IsNewerRelease(const ReleaseVersion& offered, const std::wstring& ownFileVersion);

// "productSetup_Setup_<month>_<day>_<year>.exe", numbers without leading zeros.
std::wstring DatedSetupName(int month, int day, int year);

// The folders to create, outermost first, so that the whole path exists: every
// prefix that ends at a backslash past the root ("C:\", "\\server\share\"), and
// the path itself. Repeated and trailing backslashes add no level.
std::vector<std::wstring> FolderLevels(const std::wstring& path);
