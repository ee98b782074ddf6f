// Which setup program a version description offers to this machine, and
// whether the publisher vouches for it as a newer release.
//
// The description (twupdate.ini, written by the update server), section
// "CURRENTVERSION":
//
//   PROGRAM_VERSION            the release, four numbers: 5.0.2.4
//   PROGRAM_URL                the setup program's address
//   PROGRAM_SIGNATURE          the publisher's signature over the setup's bytes;
//                              read by earlier releases of the control panel,
//                              which trusted PROGRAM_VERSION as it stood. Kept
//                              on the server for them; no longer read here.
//   PROGRAM_RELEASE            the release record of the setup at PROGRAM_URL
//   PROGRAM_RELEASE_SIGNATURE  the publisher's signature over that record
//
// and, where the server has a setup per kind of Windows, the same three keys
// PROGRAM_URL, PROGRAM_RELEASE and PROGRAM_RELEASE_SIGNATURE once more with the
// suffix "_X64" (the setup for 64-bit Windows) or "_X86" (32-bit Windows).
// A machine takes the entry of its own kind when the description has one
// (a non-empty PROGRAM_URL_X64 or PROGRAM_URL_X86), the plain entry otherwise.
//
// A release record is one line of printable ASCII without blanks, four fields
// joined by "|":
//
//   Tidewarden|5.0.2.4|TidewardenSetup.exe|<SHA-256 of the setup, 64 hex digits>
//
// product, release (exactly four decimal numbers of 0 to 65535), the setup's
// file name (the last part of the entry's address) and the digest of its
// bytes. The signature is RSA PKCS #1 v1.5 over SHA-256 of the record's bytes,
// base64-encoded, as `printf %s "$record" | openssl dgst -sha256 -sign key.pem
// | base64 -w0` makes it. The version that decides whether a release is newer
// is the signed one, so an older signed setup cannot be offered as a newer
// release; the downloaded file runs only when its digest is the record's.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "panel/update_logic.h"

// The product a release record must name.
extern const wchar_t kReleaseProduct[];

using Sha256Digest = std::array<std::uint8_t, 32>;

// A setup program the description offers: its address, release record and
// the signature over the record, each empty when the description lacks it.
struct SetupEntry {
  std::wstring url;
  std::wstring record;
  std::wstring signature;
};

// The kind of Windows the control panel runs on (not the kind of the program:
// a 32-bit control panel on 64-bit Windows runs on 64-bit Windows).
enum class WindowsBits { Bits32, Bits64 };

// A value of the description by key; empty when missing.
using DescriptionLookup = std::function<std::wstring(const std::wstring& key)>;

// The entry for this kind of Windows: the one suffixed "_X64" or "_X86" when
// its PROGRAM_URL is there, the plain one otherwise.
SetupEntry ChooseSetupEntry(const DescriptionLookup& value, WindowsBits system);

// A release record, read.
struct ReleaseRecord {
  std::wstring product;
  ReleaseVersion version{};
  std::wstring fileName;
  Sha256Digest sha256{};
};

// The bytes the signature covers: the record's characters, which must all be
// printable ASCII without blanks. False (and `out` unchanged) otherwise.
bool ReleaseRecordBytes(const std::wstring& record, std::string* out);

// Reads a record of the form above (hex digits in either case). False (and
// `out` unchanged) for anything else: a field missing or extra, an empty
// product or file name, a file name with a path in it, a release that is not
// four numbers of 0 to 65535, a digest that is not 64 hex digits.
bool ParseReleaseRecord(const std::wstring& record, ReleaseRecord* out);

// The file name an address ends in: the part after the last "/" of its path,
// without query or fragment; empty when the path ends in "/" or there is none.
std::wstring AddressFileName(const std::wstring& url);

// Whether the offered release is one to download, and if not, why not.
enum class ReleaseVerdict {
  Newer,             // vouched for and above the running program
  NotNewer,          // vouched for, but the same release or an older one
  NoRecord,          // the entry has no record or no signature
  MalformedRecord,   // not a record of the form above
  BadSignature,      // the signature does not verify with the publisher's key
  OtherProduct,      // a record of another product
  VersionMismatch,   // PROGRAM_VERSION names another release than the record
  FileNameMismatch,  // the entry's address names another file than the record
};

// Checks a signature (base64) over a message with the publisher's key.
using SignatureCheck = std::function<bool(const std::string& message, const std::wstring& signature)>;

// Judges an entry against the running program, whose version resource says
// `ownFileVersion` ("5, 0, 2, 3"): the record's signature first, then its
// fields, then the versions. Only Newer fills `record`.
ReleaseVerdict JudgeRelease(const std::wstring& offeredVersion, const SetupEntry& entry,
                            const std::wstring& ownFileVersion, const SignatureCheck& verify,
                            ReleaseRecord* record);
