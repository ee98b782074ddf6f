/*
 * Picks the setup entry for the machine's kind of Windows and decides whether its signed record
 * announces a newer release. The lookup and the signature check come in as functions, so no
 * network or cryptographic work is done here. The same record text is first checked against its
 * signature and then parsed, and the caller gets a record only when every test has passed.
 */
#include "panel/update_release.h"

#include <vector>

// The extern declaration in the header gives this constant external linkage; a const array without
// it would be local to this file.
const wchar_t kReleaseProduct[] = L"Tidewarden";

namespace {

constexpr wchar_t kFieldSeparator = L'|';

std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    // Empty fields are kept, so "a||b" split at "|" gives three parts and empty text gives one;
    // callers rely on the count to notice missing or extra fields.
    parts.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) return parts;
    start = at + 1;
  }
}

// Exactly four dot-separated decimal numbers of 0 to 65535.
bool ParseStrictVersion(const std::wstring& text, ReleaseVersion* out) {
  const std::vector<std::wstring> parts = Split(text, L'.');
  if (parts.size() != 4) return false;
  ReleaseVersion version{};
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const std::wstring& part = parts[index];
    // Five digits reach 99999 at most, so value cannot overflow before the range test.
    if (part.empty() || part.size() > 5) return false;
    std::uint32_t value = 0;
    for (wchar_t c : part) {
      if (c < L'0' || c > L'9') return false;
      value = value * 10 + static_cast<std::uint32_t>(c - L'0');
    }
    if (value > 0xFFFFu) return false;
    version[index] = static_cast<std::uint16_t>(value);
  }
  *out = version;
  return true;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool ParseDigest(const std::wstring& text, Sha256Digest* out) {
  Sha256Digest digest{};
  if (text.size() != digest.size() * 2) return false;
  for (std::size_t index = 0; index < digest.size(); ++index) {
    const int high = HexValue(text[2 * index]);
    const int low = HexValue(text[2 * index + 1]);
    if (high < 0 || low < 0) return false;
    // The digits "9f" give 9 * 16 + 15 = 159.
    digest[index] = static_cast<std::uint8_t>(high * 16 + low);
  }
  *out = digest;
  return true;
}

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  // Separators and the colon would let the name carry a folder, a drive or a stream.
  return name.find_first_of(L"/\\:") == std::wstring::npos;
}

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// All three values take the same suffix, so an address is never paired with another entry's record
// or signature.
SetupEntry EntryWithSuffix(const DescriptionLookup& value, const std::wstring& suffix) {
  SetupEntry entry;
  entry.url = value(L"PROGRAM_URL" + suffix);
  entry.record = value(L"PROGRAM_RELEASE" + suffix);
  entry.signature = value(L"PROGRAM_RELEASE_SIGNATURE" + suffix);
  return entry;
}

}  // namespace

SetupEntry ChooseSetupEntry(const DescriptionLookup& value, WindowsBits system) {
  const std::wstring own = system == WindowsBits::Bits64 ? L"_X64" : L"_X86";
  // The address alone decides: a suffixed entry with an address but no record is still taken, and
  // JudgeRelease then answers NoRecord; the plain entry is not tried.
  if (!value(L"PROGRAM_URL" + own).empty()) return EntryWithSuffix(value, own);
  return EntryWithSuffix(value, L"");
}

bool ReleaseRecordBytes(const std::wstring& record, std::string* out) {
  std::string bytes;
  bytes.reserve(record.size());
  for (wchar_t c : record) {
    // Within this range the cast to char keeps each value, so the signed bytes match the text one
    // for one.
    if (c <= 0x20 || c >= 0x7F) return false;
    bytes += static_cast<char>(c);
  }
  *out = bytes;
  return true;
}

bool ParseReleaseRecord(const std::wstring& record, ReleaseRecord* out) {
  std::string ignored;
  if (!ReleaseRecordBytes(record, &ignored)) return false;
  const std::vector<std::wstring> fields = Split(record, kFieldSeparator);
  if (fields.size() != 4 || fields[0].empty() || !IsPlainFileName(fields[2])) return false;
  ReleaseRecord read;
  read.product = fields[0];
  read.fileName = fields[2];
  if (!ParseStrictVersion(fields[1], &read.version) || !ParseDigest(fields[3], &read.sha256)) return false;
  *out = read;
  return true;
}

std::wstring AddressFileName(const std::wstring& url) {
  const std::size_t scheme = url.find(L"://");
  const std::size_t hostStart = scheme == std::wstring::npos ? 0 : scheme + 3;
  // Query and fragment go first, because a slash in them would pass for the last one:
  // "/files/Setup.exe?from=a/b" gives "Setup.exe".
  const std::size_t end = url.find_first_of(L"?#", hostStart);
  const std::wstring address = url.substr(0, end);
  const std::size_t pathStart = address.find(L'/', hostStart);
  if (pathStart == std::wstring::npos) return std::wstring();
  return address.substr(address.find_last_of(L'/') + 1);
}

ReleaseVerdict JudgeRelease(const std::wstring& offeredVersion, const SetupEntry& entry,
                            const std::wstring& ownFileVersion, const SignatureCheck& verify,
                            ReleaseRecord* record) {
  if (entry.record.empty() || entry.signature.empty()) return ReleaseVerdict::NoRecord;
  // The signature is checked before anything in the record is believed.
  std::string signedBytes;
  if (!ReleaseRecordBytes(entry.record, &signedBytes)) return ReleaseVerdict::MalformedRecord;
  if (!verify(signedBytes, entry.signature)) return ReleaseVerdict::BadSignature;
  ReleaseRecord read;
  if (!ParseReleaseRecord(entry.record, &read)) return ReleaseVerdict::MalformedRecord;
  if (read.product != kReleaseProduct) return ReleaseVerdict::OtherProduct;
  // The offered version is not covered by the signature, so it is only held against the signed
  // one, which alone enters the comparison with the running program.
  if (ParseReleaseVersion(offeredVersion) != read.version) return ReleaseVerdict::VersionMismatch;
  if (!EqualIgnoringAsciiCase(AddressFileName(entry.url), read.fileName)) return ReleaseVerdict::FileNameMismatch;
  if (!IsNewerRelease(read.version, ownFileVersion)) return ReleaseVerdict::NotNewer;
  *record = read;
  return ReleaseVerdict::Newer;
}
