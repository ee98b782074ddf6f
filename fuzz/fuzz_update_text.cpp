// The update check's text handling on arbitrary answers from the update server:
// the description's escapes, the release versions, the folder levels, the
// choice of a setup entry and the release record with the verdict on it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "panel/update_logic.h"
#include "panel/update_release.h"

namespace {

// Reads the text as the description's lines, "KEY=VALUE" each.
DescriptionLookup LinesAsDescription(const std::wstring& text) {
  return [text](const std::wstring& key) {
    const std::wstring prefix = key + L"=";
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.size();
      if (text.compare(start, prefix.size(), prefix) == 0 && end - start >= prefix.size())
        return text.substr(start + prefix.size(), end - start - prefix.size());
      start = end + 1;
    }
    return std::wstring();
  };
}

void FuzzRelease(const std::wstring& text) {
  const DescriptionLookup lookup = LinesAsDescription(text);
  for (WindowsBits system : {WindowsBits::Bits32, WindowsBits::Bits64}) {
    const SetupEntry entry = ChooseSetupEntry(lookup, system);
    ReleaseRecord parsed;
    const bool wellFormed = ParseReleaseRecord(entry.record, &parsed);
    std::string bytes;
    if (wellFormed && !ReleaseRecordBytes(entry.record, &bytes)) __builtin_trap();
    AddressFileName(entry.url);
    // A publisher that signs everything: the verdict rests on the record alone.
    const SignatureCheck signsAll = [](const std::string&, const std::wstring&) { return true; };
    ReleaseRecord record;
    const ReleaseVerdict verdict = JudgeRelease(lookup(L"PROGRAM_VERSION"), entry, lookup(L"OWN"), signsAll, &record);
    if (verdict == ReleaseVerdict::Newer && (!wellFormed || record.product != kReleaseProduct)) __builtin_trap();
    // A publisher that signs nothing: never a newer release.
    const SignatureCheck signsNothing = [](const std::string&, const std::wstring&) { return false; };
    if (JudgeRelease(lookup(L"PROGRAM_VERSION"), entry, lookup(L"OWN"), signsNothing, &record) ==
        ReleaseVerdict::Newer)
      __builtin_trap();
  }
}

}  // namespace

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
  FuzzRelease(text);
  return 0;
}
