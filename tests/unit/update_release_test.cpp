// The setup a version description offers to this machine and the signed
// release record that decides whether it is a newer release.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "panel/update_release.h"

namespace {

// SHA-256 of "abc".
const wchar_t kDigestHex[] = L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

std::wstring Record(const std::wstring& version, const std::wstring& file = L"TidewardenSetup.exe",
                    const std::wstring& product = L"Tidewarden") {
  return product + L"|" + version + L"|" + file + L"|" + kDigestHex;
}

// The publisher's signature as this fixture forges it: "signed:" and the
// record's bytes. A check by the real key behaves the same for these tests:
// a signature made over other bytes, or by another key, does not verify.
std::wstring SignedBy(const std::wstring& who, const std::wstring& record) { return who + L":" + record; }
std::wstring Sign(const std::wstring& record) { return SignedBy(L"signed", record); }

// Widens the message byte by byte before comparing, which loses nothing because record bytes are
// plain ASCII. Sign(older) therefore fails against the bytes of a newer record, and
// SignedBy(L"other", ...) fails on its prefix even over the right bytes.
const SignatureCheck kPublisher = [](const std::string& message, const std::wstring& signature) {
  return signature == L"signed:" + std::wstring(message.begin(), message.end());
};

// The expected address, record and signature are all built from the one suffix in chosen, so a row
// cannot expect fields of two different entries.
struct EntryCase {
  const char* what;
  std::map<std::wstring, std::wstring> description;
  WindowsBits system;
  const wchar_t* chosen;  // the suffix of the entry taken
};

// Gives each suffix an address, a record and a signature that carry the suffix in their values, so
// a choice that mixes two entries shows up. The suffix L"" makes the plain entry: PROGRAM_URL with
// .../setup.exe, PROGRAM_RELEASE with "record".
std::map<std::wstring, std::wstring> Entries(std::initializer_list<const wchar_t*> suffixes) {
  std::map<std::wstring, std::wstring> values{{L"PROGRAM_VERSION", L"5.0.2.4"}};
  for (const wchar_t* suffix : suffixes) {
    const std::wstring s = suffix;
    values[L"PROGRAM_URL" + s] = L"https://www.quenvolt.com/files/setup" + s + L".exe";
    values[L"PROGRAM_RELEASE" + s] = L"record" + s;
    values[L"PROGRAM_RELEASE_SIGNATURE" + s] = L"signature" + s;
  }
  return values;
}

TEST(UpdateSetupEntry, TheEntryOfTheRunningSystemOrThePlainOne) {
  // The address decides whether an entry exists. With PROGRAM_RELEASE_X64 set but no
  // PROGRAM_URL_X64, a 64-bit system must take the whole plain entry, including its record, and
  // not pair the plain address with record_X64.
  std::map<std::wstring, std::wstring> urlOnlyAt64 = Entries({L""});
  urlOnlyAt64[L"PROGRAM_RELEASE_X64"] = L"record_X64";  // a record without an address is no entry
  const EntryCase cases[] = {
      {"one setup for both, 64-bit", Entries({L""}), WindowsBits::Bits64, L""},
      {"one setup for both, 32-bit", Entries({L""}), WindowsBits::Bits32, L""},
      {"per kind, 64-bit", Entries({L"", L"_X64", L"_X86"}), WindowsBits::Bits64, L"_X64"},
      {"per kind, 32-bit", Entries({L"", L"_X64", L"_X86"}), WindowsBits::Bits32, L"_X86"},
      {"only a 64-bit entry besides the plain one, 32-bit", Entries({L"", L"_X64"}), WindowsBits::Bits32, L""},
      {"only a 32-bit entry besides the plain one, 64-bit", Entries({L"", L"_X86"}), WindowsBits::Bits64, L""},
      {"per kind without a plain entry, 64-bit", Entries({L"_X64", L"_X86"}), WindowsBits::Bits64, L"_X64"},
      {"a record but no address for 64-bit", urlOnlyAt64, WindowsBits::Bits64, L""},
  };
  for (const EntryCase& c : cases) {
    // A missing key reads as an empty string, so the chooser sees no difference between an absent
    // value and an empty one. The capture by reference holds because the lookup is used only
    // within this pass of the loop.
    const DescriptionLookup lookup = [&c](const std::wstring& key) {
      const auto found = c.description.find(key);
      return found == c.description.end() ? std::wstring() : found->second;
    };
    const SetupEntry entry = ChooseSetupEntry(lookup, c.system);
    const std::wstring suffix = c.chosen;
    EXPECT_EQ(entry.url, L"https://www.quenvolt.com/files/setup" + suffix + L".exe") << c.what;
    EXPECT_EQ(entry.record, L"record" + suffix) << c.what << ": record of the same entry";
    EXPECT_EQ(entry.signature, L"signature" + suffix) << c.what << ": signature of the same entry";
  }

  const DescriptionLookup empty = [](const std::wstring&) { return std::wstring(); };
  const SetupEntry none = ChooseSetupEntry(empty, WindowsBits::Bits64);
  EXPECT_TRUE(none.url.empty() && none.record.empty() && none.signature.empty()) << "a description offering nothing";
}

TEST(UpdateReleaseRecord, ReadsItsFourFields) {
  ReleaseRecord record;
  ASSERT_TRUE(ParseReleaseRecord(L"Tidewarden|5.0.2.4|TidewardenSetup.exe|" + std::wstring(kDigestHex), &record));
  EXPECT_EQ(record.product, L"Tidewarden");
  EXPECT_EQ(record.version, (ReleaseVersion{5, 0, 2, 4}));
  EXPECT_EQ(record.fileName, L"TidewardenSetup.exe");
  // Two hex digits make one byte, the high half first: "ba" gives 0xBA and "78" gives 0x78. Index
  // 31 comes from the last two digits, "ad", which shows that all 64 were read.
  EXPECT_EQ(record.sha256[0], 0xBA);
  EXPECT_EQ(record.sha256[1], 0x78);
  EXPECT_EQ(record.sha256[31], 0xAD);

  // 65535 is the largest number a version part may hold. It must come back as 65535 and not as -1,
  // so the parts have to be kept unsigned.
  ReleaseRecord upper;
  ASSERT_TRUE(ParseReleaseRecord(L"Tidewarden|65535.0.0.0|a.exe|BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                                 &upper));
  EXPECT_EQ(upper.sha256, record.sha256) << "hex digits in either case";
  EXPECT_EQ(upper.version[0], 65535);
}

TEST(UpdateReleaseRecord, RefusesAnythingElse) {
  const std::wstring digest = kDigestHex;
  // The rows vary a good record so that the named flaw is the reason for the refusal. 000001 has a
  // value well in range and fails on its length alone, while ".." holds no slash or colon and
  // still cannot serve as a file name.
  const std::wstring refused[] = {
      L"",
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe",                      // three fields
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe|" + digest + L"|x64",  // five fields
      L"|5.0.2.4|TidewardenSetup.exe|" + digest,                      // no product
      L"Tidewarden|5.0.2|TidewardenSetup.exe|" + digest,              // three numbers
      L"Tidewarden|5.0.2.4.1|TidewardenSetup.exe|" + digest,          // five numbers
      L"Tidewarden|5.0..4|TidewardenSetup.exe|" + digest,             // an empty number
      L"Tidewarden|5.0.2.65536|TidewardenSetup.exe|" + digest,        // above 16 bits
      L"Tidewarden|5.0.2.000001|TidewardenSetup.exe|" + digest,       // six digits
      L"Tidewarden|5.0.2.4b|TidewardenSetup.exe|" + digest,
      L"Tidewarden|+5.0.2.4|TidewardenSetup.exe|" + digest,
      L"Tidewarden|5.0.2.4||" + digest,                               // no file name
      L"Tidewarden|5.0.2.4|files/TidewardenSetup.exe|" + digest,      // a path, not a name
      L"Tidewarden|5.0.2.4|..\\TidewardenSetup.exe|" + digest,
      L"Tidewarden|5.0.2.4|C:TidewardenSetup.exe|" + digest,
      L"Tidewarden|5.0.2.4|..|" + digest,
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe|" + digest.substr(1),  // 63 digits
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe|" + digest + L"0",     // 65 digits
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe|g" + digest.substr(1),
      L"Tidewarden|5.0.2.4|Tidewarden Setup.exe|" + digest,           // a blank
      L"Tidewarden|5.0.2.4|TidewardenSetup.exe|" + digest + L"\r",
      L"Tidewarden|5.0.2.4|Tidewarden\u00e9.exe|" + digest,           // not ASCII
  };
  for (const std::wstring& text : refused) {
    ReleaseRecord record;
    // Set before the call to catch a parser that fills its output field by field: in the rows with
    // a bad digest the file name has already been passed when the fault is found.
    record.fileName = L"kept";
    EXPECT_FALSE(ParseReleaseRecord(text, &record)) << "'" << text << "'";
    EXPECT_EQ(record.fileName, L"kept") << "a refused record leaves the output as it was";
  }
}

TEST(UpdateReleaseRecord, SignedBytesAreTheRecordsCharacters) {
  std::string bytes = "kept";
  ASSERT_TRUE(ReleaseRecordBytes(L"Tidewarden|5.0.2.4|a.exe|ab", &bytes));
  EXPECT_EQ(bytes, "Tidewarden|5.0.2.4|a.exe|ab");
  // Blank, tab and DEL are refused along with characters beyond ASCII. U+0100 has a low byte of
  // zero, so merely cutting characters down to bytes would give different texts the same signed
  // bytes.
  for (const wchar_t* text : {L"a b", L"a\tb", L"a\x7f", L"\u00e9", L"\u0100x"}) {
    std::string untouched = "kept";
    EXPECT_FALSE(ReleaseRecordBytes(text, &untouched)) << "'" << text << "'";
    EXPECT_EQ(untouched, "kept");
  }
}

TEST(UpdateReleaseRecord, FileNameOfAnAddress) {
  // The query and fragment have to go before the last slash is looked for: in c.exe#x/y.exe the
  // other order would give y.exe. The two slashes after the scheme do not count either, or an
  // address without a path would give its host as the file name.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"https://www.quenvolt.com/files/TidewardenSetup.exe", L"TidewardenSetup.exe"},
      {L"https://www.quenvolt.com/TidewardenSetup.exe?from=panel#top", L"TidewardenSetup.exe"},
      {L"http://127.0.0.1:8080/a/b/c.exe#x/y.exe", L"c.exe"},
      {L"https://www.quenvolt.com/files/", L""},
      {L"https://www.quenvolt.com/", L""},
      {L"https://www.quenvolt.com", L""},
      {L"https://www.quenvolt.com?file=/x.exe", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(AddressFileName(c.first), c.second) << "'" << c.first << "'";
}

// url, record and signature make up the SetupEntry under judgement. The offered version stands
// apart because it comes from the description and is not covered by the signature.
struct VerdictCase {
  const char* what;
  const wchar_t* offered;  // PROGRAM_VERSION
  std::wstring record;
  std::wstring signature;
  const wchar_t* url;
  const wchar_t* own;  // the running program's FileVersion
  ReleaseVerdict verdict;
};

TEST(UpdateReleaseVerdict, OnlyASignedNewerRecordIsOffered) {
  const wchar_t* kUrl = L"https://www.quenvolt.com/files/TidewardenSetup.exe";
  // Written with commas and blanks, unlike the dotted versions of records, yet it must compare as
  // 1.0.0.1.
  const wchar_t* kOwn = L"1, 0, 0, 1";
  const std::wstring newer = Record(L"1.0.0.2");
  const std::wstring older = Record(L"1.0.0.0");
  const VerdictCase cases[] = {
      {"a newer release", L"1.0.0.2", newer, Sign(newer), kUrl, kOwn, ReleaseVerdict::Newer},
      {"the same release", L"1.0.0.1", Record(L"1.0.0.1"), Sign(Record(L"1.0.0.1")), kUrl, kOwn,
       ReleaseVerdict::NotNewer},
      {"an older release told as it is", L"1.0.0.0", older, Sign(older), kUrl, kOwn, ReleaseVerdict::NotNewer},
      // An old release's genuine record, offered under a newer version.
      {"an older signed release offered as newer", L"1.0.0.2", older, Sign(older), kUrl, kOwn,
       ReleaseVerdict::VersionMismatch},
      {"a record changed to a newer version", L"1.0.0.2", newer, Sign(older), kUrl, kOwn,
       ReleaseVerdict::BadSignature},
      {"a record signed by another key", L"1.0.0.2", newer, SignedBy(L"other", newer), kUrl, kOwn,
       ReleaseVerdict::BadSignature},
      {"no signature", L"1.0.0.2", newer, L"", kUrl, kOwn, ReleaseVerdict::NoRecord},
      {"no record (a description for earlier releases)", L"1.0.0.2", L"", L"", kUrl, kOwn, ReleaseVerdict::NoRecord},
      {"a malformed record, signed", L"1.0.0.2", L"Tidewarden|1.0.0.2", Sign(L"Tidewarden|1.0.0.2"), kUrl, kOwn,
       ReleaseVerdict::MalformedRecord},
      {"a malformed record, unsigned: the signature is checked first", L"1.0.0.2", L"Tidewarden|1.0.0.2",
       L"forged", kUrl, kOwn, ReleaseVerdict::BadSignature},
      {"a record with a blank", L"1.0.0.2", L"Tidewarden |1.0.0.2", Sign(L"Tidewarden |1.0.0.2"), kUrl, kOwn,
       ReleaseVerdict::MalformedRecord},
      {"a record of another product", L"1.0.0.2", Record(L"1.0.0.2", L"TidewardenSetup.exe", L"Otherware"),
       Sign(Record(L"1.0.0.2", L"TidewardenSetup.exe", L"Otherware")), kUrl, kOwn, ReleaseVerdict::OtherProduct},
      {"an address that names another file", L"1.0.0.2", newer, Sign(newer),
       L"https://www.quenvolt.com/files/TidewardenSetup-1.0.0.0.exe", kOwn, ReleaseVerdict::FileNameMismatch},
      {"no address", L"1.0.0.2", newer, Sign(newer), L"", kOwn, ReleaseVerdict::FileNameMismatch},
      {"the file name in another case", L"1.0.0.2", newer, Sign(newer),
       L"https://www.quenvolt.com/files/tidewardensetup.EXE", kOwn, ReleaseVerdict::Newer},
      {"no PROGRAM_VERSION", L"", newer, Sign(newer), kUrl, kOwn, ReleaseVerdict::VersionMismatch},
      {"PROGRAM_VERSION with missing parts", L"1.0.0", Record(L"1.0.0.0"), Sign(Record(L"1.0.0.0")), kUrl,
       L"0, 9, 0, 0", ReleaseVerdict::Newer},
      {"an own version that cannot be read", L"0.0.0.1", Record(L"0.0.0.1"), Sign(Record(L"0.0.0.1")), kUrl, L"",
       ReleaseVerdict::Newer},
      {"parts compare unsigned", L"40000.0.0.0", Record(L"40000.0.0.0"), Sign(Record(L"40000.0.0.0")), kUrl, kOwn,
       ReleaseVerdict::Newer},
  };
  for (const VerdictCase& c : cases) {
    SetupEntry entry{c.url, c.record, c.signature};
    ReleaseRecord record;
    record.fileName = L"kept";
    // The signature check is passed in as a function, so the verdict can be tested without a real
    // key.
    EXPECT_EQ(JudgeRelease(c.offered, entry, c.own, kPublisher, &record), c.verdict) << c.what;
    if (c.verdict == ReleaseVerdict::Newer) {
      ReleaseRecord expected;
      // Parsing the row's record again gives the expected fields without repeating them in the
      // table. A failed ASSERT leaves the whole test, so the rows after it would not run, whereas
      // a failed EXPECT lets the loop go on.
      ASSERT_TRUE(ParseReleaseRecord(c.record, &expected));
      EXPECT_EQ(record.version, expected.version) << c.what;
      EXPECT_EQ(record.sha256, expected.sha256) << c.what;
    } else {
      EXPECT_EQ(record.fileName, L"kept") << c.what << ": only a newer release fills the record";
    }
  }
}

}  // namespace
