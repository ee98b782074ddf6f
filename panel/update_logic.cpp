/*
 * Does the text work of the update check on plain strings, without touching files, the registry or
 * windows. Version texts of both spellings are brought to four numbers and compared as such, so
 * that 10 ranks above 9. The path helpers go by the text alone and do not ask whether a folder
 * exists.
 */
#include "panel/update_logic.h"

#include <cwchar>

namespace {

bool IsWhiteSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Replaces every occurrence of `from`, left to right, never rescanning what
// was put in.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::wstring::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

std::uint16_t LeadingNumber(const std::wstring& part) {
  std::uint32_t value = 0;
  for (wchar_t c : part) {
    if (c < L'0' || c > L'9') break;
    // Masking at each step keeps the low 16 bits of the full number and stops value from
    // overflowing: 65537 ends as 1.
    value = (value * 10 + static_cast<std::uint32_t>(c - L'0')) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(value);
}

// Length of the root of a path, including its backslash: "C:\" is 3,
// "\\server\share\" its whole length, a path without a root 0.
std::size_t RootLength(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && path[2] == L'\\' ? 3 : 2;
  if (path.compare(0, 2, L"\\\\") == 0) {
    std::size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return path.size();
    std::size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
  }
  return path.compare(0, 1, L"\\") == 0 ? 1 : 0;
}

}  // namespace

std::wstring JoinPath(const std::wstring& first, const std::wstring& second) {
  if (first.empty() || second.empty()) return first + second;
  std::wstring tail = second[0] == L'\\' ? second.substr(1) : second;
  if (first.back() == L'\\') return first + tail;
  return first + L'\\' + tail;
}

std::wstring TrimWhiteSpace(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::wstring ReplaceIniEscapes(std::wstring text) {
  ReplaceAll(text, L"\\n", L"\n");
  ReplaceAll(text, L"\\t", L"\t");
  ReplaceAll(text, L"\\r", L"\r");
  // The pair of backslashes goes last, so the single one it leaves cannot start another escape.
  ReplaceAll(text, L"\\\\", L"\\");
  return text;
}

ReleaseVersion ParseReleaseVersion(const std::wstring& text) {
  ReleaseVersion version{};
  std::size_t start = 0;
  // After the last part, start lies one past the end, which stops the loop before substr could
  // throw; a trailing dot still gives an empty part, counted 0. "5.1" becomes 5, 1, 0, 0.
  for (std::size_t index = 0; index < version.size() && start <= text.size(); ++index) {
    std::size_t dot = text.find(L'.', start);
    if (dot == std::wstring::npos) dot = text.size();
    version[index] = LeadingNumber(text.substr(start, dot - start));
    start = dot + 1;
  }
  return version;
}

std::wstring DottedFileVersion(const std::wstring& fileVersion) {
  std::wstring dotted;
  for (wchar_t c : fileVersion) {
    if (c == L' ') continue;
    dotted += c == L',' ? L'.' : c;
  }
  return dotted;
}

bool IsNewerRelease(const std::wstring& offered, const std::wstring& ownFileVersion) {
  return IsNewerRelease(ParseReleaseVersion(offered), ownFileVersion);
}

bool IsNewerRelease(const ReleaseVersion& offered, const std::wstring& ownFileVersion) {
  return offered > ParseReleaseVersion(DottedFileVersion(ownFileVersion));
}

std::wstring DatedSetupName(int month, int day, int year) {
  // Three int values need at most 11 characters each, so the whole name stays below 60 characters
  // and fits.
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"productSetup_Setup_%d_%d_%d.exe", month, day, year);
  return name;
}

std::vector<std::wstring> FolderLevels(const std::wstring& path) {
  std::vector<std::wstring> levels;
  std::size_t at = RootLength(path);
  while (at < path.size()) {
    std::size_t next = path.find(L'\\', at);
    if (next == std::wstring::npos) next = path.size();
    // An empty stretch between backslashes adds no level: "C:\a\\b\" is searched from index 3 and
    // yields "C:\a" and "C:\a\\b", the doubled backslash kept.
    if (next > at) levels.push_back(path.substr(0, next));
    at = next + 1;
  }
  return levels;
}
