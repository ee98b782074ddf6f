/*
 * Keeps the result of the latest optimisation as one line of text in the machine-wide registry
 * settings. Storing joins a version, a kind, the end time and the free memory before and after
 * with semicolons; reading takes the text back through a strict parser. Writer and parser share
 * the constants below, so the two must change together. A reader's output is written only when the
 * whole value is well formed.
 */
#include "service/last_optimisation.h"

#include "platform/registry.h"
#include "settings/prg_options.h"

const wchar_t kLastOptimisationValueName[] = L"LastOptimisation";

namespace {

// The parser refuses any other version, so a change of the layout needs a new number here.
constexpr wchar_t kFormatVersion[] = L"1";
// These names are stored data: after a renaming, values already written no longer parse.
constexpr wchar_t kAutoName[] = L"auto";
constexpr wchar_t kReliefName[] = L"relief";
constexpr wchar_t kSeparator = L';';
// Longer than any well-formed value: "1;relief;" and three numbers of at most 20 digits.
constexpr std::uint32_t kMaxChars = 80;
// FILETIME counts stop short of the sign bit (SYSTEMTIME's year 30827).
constexpr std::uint64_t kLatestTime = 0x7FFFFFFFFFFFFFFFull;

// A decimal number of at most `largest`, digits only: no sign, no blank.
bool ParseNumber(const std::wstring& text, std::uint64_t largest, std::uint64_t* out) {
  // Twenty digits are enough for any 64-bit number; leading zeros count towards them.
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
    // Tests before multiplying, so value can neither wrap nor pass the limit. With 4294967295 and
    // 429496729 read so far, a 5 is accepted and a 6 refused. The limit must be at least 9, or the
    // subtraction wraps.
    if (value > (largest - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

}  // namespace

std::wstring StoredOptimisationText(const StoredOptimisation& record) {
  const wchar_t* kind = record.kind == OptimisationRecord::Kind::RamRelief ? kReliefName : kAutoName;
  std::wstring text = kFormatVersion;
  for (const std::wstring& field : {std::wstring(kind), std::to_wstring(record.endedAt),
                                    std::to_wstring(record.availBeforeMB), std::to_wstring(record.availAfterMB)}) {
    text += kSeparator;
    text += field;
  }
  return text;
}

// A well-formed text looks like "1;auto;133000000000000000;2048;6144". Empty fields are kept as
// fields and then fail the name or number checks.
bool ParseStoredOptimisation(const std::wstring& text, StoredOptimisation* out) {
  std::wstring fields[5];
  std::size_t count = 0;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(kSeparator, begin);
    // Stands before the store, so a sixth field is refused instead of being written past the
    // array.
    if (count == 5) return false;
    fields[count++] = text.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
    if (end == std::wstring::npos) break;
    begin = end + 1;
  }
  if (count != 5 || fields[0] != kFormatVersion) return false;
  StoredOptimisation record;
  if (fields[1] == kAutoName)
    record.kind = OptimisationRecord::Kind::AutoOptimisation;
  else if (fields[1] == kReliefName)
    record.kind = OptimisationRecord::Kind::RamRelief;
  else
    return false;
  std::uint64_t before = 0, after = 0;
  // An end time of 0 is refused, as no finished optimisation has one.
  if (!ParseNumber(fields[2], kLatestTime, &record.endedAt) || record.endedAt == 0 ||
      !ParseNumber(fields[3], UINT32_MAX, &before) || !ParseNumber(fields[4], UINT32_MAX, &after))
    return false;
  record.availBeforeMB = static_cast<std::uint32_t>(before);
  record.availAfterMB = static_cast<std::uint32_t>(after);
  *out = record;
  return true;
}

// Creates the key if it is missing. The caller needs the right to write to the local machine hive;
// without it the result is false.
bool StoreLastOptimisation(const StoredOptimisation& record) {
  platform::OwnedRegKey key;
  if (platform::CreateRegKey(platform::kHiveLocalMachine, kSettingsKeyPath, 0, platform::kKeySetValue,
                             key.Receive()) != platform::kOk)
    return false;
  const std::wstring text = StoredOptimisationText(record);
  // The size is in bytes and includes the terminator, as a registry string expects.
  const std::uint32_t bytes = static_cast<std::uint32_t>((text.size() + 1) * sizeof(wchar_t));
  return platform::SetRegValue(key.Get(), kLastOptimisationValueName, platform::kRegSz, text.c_str(), bytes) ==
         platform::kOk;
}

bool ReadLastOptimisation(StoredOptimisation* out) {
  platform::OwnedRegKey key;
  if (platform::OpenRegKey(platform::kHiveLocalMachine, kSettingsKeyPath, platform::kKeyQueryValue,
                           key.Receive()) != platform::kOk)
    return false;
  wchar_t buffer[kMaxChars + 1] = {};
  std::uint32_t type = 0;
  // One character less than the buffer holds, so the last one stays zero whatever the query fills
  // in.
  std::uint32_t size = kMaxChars * sizeof(wchar_t);
  if (platform::QueryRegValue(key.Get(), kLastOptimisationValueName, &type, buffer, &size) != platform::kOk ||
      type != platform::kRegSz)
    return false;
  // A value written without its terminator ends where its bytes end.
  std::wstring text(buffer, size / sizeof(wchar_t));
  // The stored terminator is counted in size, so it is part of text here; left in place, it would
  // make the last number fail to parse.
  const std::size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return ParseStoredOptimisation(text, out);
}
