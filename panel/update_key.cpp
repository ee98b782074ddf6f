/*
 * Turns a base64 public key and a base64 signature into bytes that CryptoAPI can use. The key text
 * is decoded, walked as nested DER elements, reduced to modulus and exponent, and written out
 * again as a blob; the signature is only decoded and reversed. A failing step ends the chain with
 * false, and the caller's output is assigned only on success.
 */
#include "panel/update_key.h"

#include <algorithm>

namespace {

int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

// A minimal reader of DER: definite lengths only, bounds always checked.
class DerReader {
 public:
  DerReader(const std::uint8_t* begin, const std::uint8_t* end) : at_(begin), end_(end) {}

  // Reads one element of `tag`; its contents become [*begin, *end).
  bool Element(std::uint8_t tag, const std::uint8_t** begin, const std::uint8_t** end) {
    if (end_ - at_ < 2 || *at_ != tag) return false;
    ++at_;
    std::size_t length = *at_++;
    // The high bit marks the long form, whose low seven bits count the length bytes: 82 01 0A
    // means two of them and a length of 266. A count of 0, the indefinite form, is refused, and
    // four bytes are the most that a 32-bit size can hold.
    if (length & 0x80) {
      const std::size_t count = length & 0x7F;
      if (count == 0 || count > 4 || static_cast<std::size_t>(end_ - at_) < count) return false;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = (length << 8) | *at_++;
    }
    // Comparing with the bytes left, before the pointer moves, keeps an oversized length from
    // carrying it out of the buffer.
    if (static_cast<std::size_t>(end_ - at_) < length) return false;
    *begin = at_;
    *end = at_ + length;
    at_ += length;
    return true;
  }

  bool AtEnd() const { return at_ == end_; }

 private:
  // Both point into the caller's bytes, which must outlive the reader; at_ is the next unread
  // byte.
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kObjectId = 0x06;
constexpr std::uint8_t kNull = 0x05;
// 1.2.840.113549.1.1.1, rsaEncryption
constexpr std::uint8_t kRsaEncryption[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// A positive INTEGER's magnitude without leading zero bytes.
bool PositiveInteger(DerReader& reader, Bytes* magnitude) {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  // A set top bit would make the number negative; DER puts a zero byte before such a magnitude,
  // and the loop below drops it.
  if (!reader.Element(kInteger, &begin, &end) || begin == end || (*begin & 0x80)) return false;
  while (begin != end && *begin == 0) ++begin;
  if (begin == end) return false;
  magnitude->assign(begin, end);
  return true;
}

void PutU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

bool DecodeBase64(const std::wstring& text, Bytes* out) {
  Bytes bytes;
  std::uint32_t group = 0;
  int count = 0;    // sextets in the current group
  int padding = 0;  // "=" seen
  for (wchar_t c : text) {
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') continue;
    if (c == L'=') {
      ++padding;
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0 || padding > 0) return false;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++count == 4) {
      bytes.push_back(static_cast<std::uint8_t>(group >> 16));
      bytes.push_back(static_cast<std::uint8_t>(group >> 8));
      bytes.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // A lone sextet holds too few bits for a byte. Padding may be absent, but if present it must
  // fill the group to four.
  if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) return false;
  if (count == 2) {
    // "TQ" gives 19 and 16, so group is 1232, and dropping the 4 spare bits leaves 77, the letter
    // M.
    bytes.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (count == 3) {
    bytes.push_back(static_cast<std::uint8_t>(group >> 10));
    bytes.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  *out = std::move(bytes);
  return true;
}

bool ParseRsaPublicKeyInfo(const Bytes& der, RsaPublicKey* out) {
  const std::uint8_t* begin;
  const std::uint8_t* end;
  DerReader outer(der.data(), der.data() + der.size());
  if (!outer.Element(kSequence, &begin, &end) || !outer.AtEnd()) return false;

  DerReader info(begin, end);
  if (!info.Element(kSequence, &begin, &end)) return false;
  DerReader algorithm(begin, end);
  if (!algorithm.Element(kObjectId, &begin, &end) ||
      !std::equal(begin, end, std::begin(kRsaEncryption), std::end(kRsaEncryption)))
    return false;
  if (!algorithm.AtEnd()) {
    if (!algorithm.Element(kNull, &begin, &end) || begin != end || !algorithm.AtEnd()) return false;
  }

  if (!info.Element(kBitString, &begin, &end) || !info.AtEnd()) return false;
  if (begin == end || *begin != 0) return false;  // no unused bits
  // Past the unused-bits byte, the contents are DER again: a sequence of modulus and exponent.
  DerReader bits(begin + 1, end);
  if (!bits.Element(kSequence, &begin, &end) || !bits.AtEnd()) return false;
  DerReader rsa(begin, end);
  RsaPublicKey key;
  Bytes exponent;
  if (!PositiveInteger(rsa, &key.modulus) || !PositiveInteger(rsa, &exponent) || !rsa.AtEnd()) return false;
  // Four bytes are all that the 32-bit exponent can take in the loop below; 01 00 01 becomes 1,
  // 256, then 65537.
  if (exponent.size() > 4 || key.modulus.size() < 256) return false;
  for (std::uint8_t byte : exponent) key.exponent = (key.exponent << 8) | byte;
  *out = std::move(key);
  return true;
}

// The fixed part takes 20 bytes, 8 of header and 12 of key description, so a 256-byte modulus
// gives a blob of 276.
Bytes CryptoApiPublicKeyBlob(const RsaPublicKey& key) {
  Bytes blob;
  blob.push_back(0x06);  // PUBLICKEYBLOB
  blob.push_back(0x02);  // CUR_BLOB_VERSION
  blob.push_back(0);
  blob.push_back(0);
  PutU32(blob, 0x2400);      // CALG_RSA_SIGN
  PutU32(blob, 0x31415352);  // "RSA1"
  PutU32(blob, static_cast<std::uint32_t>(key.modulus.size() * 8));
  PutU32(blob, key.exponent);
  blob.insert(blob.end(), key.modulus.rbegin(), key.modulus.rend());
  return blob;
}

bool PublicKeyBlobFromText(const std::wstring& base64, Bytes* blob) {
  Bytes der;
  RsaPublicKey key;
  if (!DecodeBase64(base64, &der) || !ParseRsaPublicKeyInfo(der, &key)) return false;
  *blob = CryptoApiPublicKeyBlob(key);
  return true;
}

bool SignatureFromText(const std::wstring& base64, Bytes* littleEndian) {
  Bytes signature;
  // Blank text decodes successfully to no bytes, so emptiness needs its own test.
  if (!DecodeBase64(base64, &signature) || signature.empty()) return false;
  std::reverse(signature.begin(), signature.end());
  *littleEndian = std::move(signature);
  return true;
}
