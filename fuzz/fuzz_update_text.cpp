// The update check's text handling on arbitrary answers from the update server:
// the description's escapes, the release versions and the folder levels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/update_logic.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::wstring text;
  for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  std::wstring unescaped = ReplaceIniEscapes(text);
  if (unescaped.size() > text.size()) __builtin_trap();  // every escape shortens the text
  std::wstring half = text.substr(0, text.size() / 2);
  bool newer = IsNewerRelease(half, text.substr(half.size()));
  bool older = IsNewerRelease(DottedFileVersion(text.substr(half.size())), half);
  if (newer && older && ParseReleaseVersion(half) == ParseReleaseVersion(DottedFileVersion(text.substr(half.size()))))
    __builtin_trap();
  if (IsNewerRelease(half, DottedFileVersion(half)) && DottedFileVersion(half) == half) __builtin_trap();
  for (const std::wstring& level : FolderLevels(TrimWhiteSpace(text)))
    if (level.empty()) __builtin_trap();
  JoinPath(half, text);
  return 0;
}
