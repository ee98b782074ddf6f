/*
 * Decides whether a text carries a valid signature of the publisher's key, and takes the SHA-256
 * digest of an open file. Small owners hold the CryptoAPI handles, so each early return releases
 * what was acquired. A key goes from base64 text to DER, to a decoded structure and then to an
 * imported handle, and the strength query and the signature check share that path. Nothing is kept
 * between calls: each one opens its own provider, and the keys and hashes made from it must go
 * before it does.
 */
#include "panel/update_verify.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "panel/on_request.h"

namespace {

// The bound is inclusive: a 2048-bit key passes, a 1024-bit one is refused.
constexpr DWORD kSmallestKeyBits = 2048;

// A failed acquisition leaves the handle 0 rather than throwing, so callers must test get() before
// using it. Copying is disabled because two owners would release the same context twice.
class Provider {
 public:
  Provider() {
    // The RSA and AES provider is the one that hashes SHA-256; a key-less
    // context is all a public-key check needs.
    if (!CryptAcquireContextW(&handle_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
      handle_ = 0;
  }
  ~Provider() {
    if (handle_) CryptReleaseContext(handle_, 0);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;
  HCRYPTPROV get() const { return handle_; }

 private:
  HCRYPTPROV handle_ = 0;
};

class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) CryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HCRYPTKEY get() const { return handle_; }
  // Hands out the slot without destroying a key already in it, so call this only on an empty Key.
  HCRYPTKEY* receive() { return &handle_; }

 private:
  HCRYPTKEY handle_ = 0;
};

class Hash {
 public:
  explicit Hash(HCRYPTPROV provider) {
    // A hash accumulates data and serves one digest or one verification; make a new one for each
    // message or file.
    if (!CryptCreateHash(provider, CALG_SHA_256, 0, 0, &handle_)) handle_ = 0;
  }
  ~Hash() {
    if (handle_) CryptDestroyHash(handle_);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  HCRYPTHASH get() const { return handle_; }

 private:
  HCRYPTHASH handle_ = 0;
};

// Memory the system allocated for a decoded structure.
class LocalMemory {
 public:
  explicit LocalMemory(void* memory) : memory_(memory) {}
  ~LocalMemory() {
    if (memory_) LocalFree(memory_);
  }
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;

 private:
  void* memory_;
};

// Base64 text to bytes through the system's decoder; false for an empty text
// or anything that is not base64.
bool DecodeBase64(const std::wstring& text, std::vector<BYTE>* out) {
  if (text.empty()) return false;
  const DWORD chars = static_cast<DWORD>(text.size());
  DWORD size = 0;
  // The first call has no buffer and only reports the size needed; the second fills the buffer.
  // "AQAB", for instance, needs 3 bytes.
  if (!on_request::CryptStringToBinaryW(text.c_str(), chars, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) || size == 0)
    return false;
  std::vector<BYTE> bytes(size);
  if (!on_request::CryptStringToBinaryW(text.c_str(), chars, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr))
    return false;
  // The second call sets size to the bytes really written, so the vector is cut to that.
  bytes.resize(size);
  *out = std::move(bytes);
  return true;
}

// Imports the publisher's key; false when the text is not a usable RSA key.
bool ImportPublisherKey(HCRYPTPROV provider, const std::wstring& text, Key* key, DWORD* bits) {
  std::vector<BYTE> der;
  if (!DecodeBase64(text, &der)) return false;
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD infoSize = 0;
  if (!on_request::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), static_cast<DWORD>(der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &infoSize) ||
      !info)
    return false;
  // The decoded structure is one block with inner pointers into itself, so it must stay alive
  // until the import below is done.
  LocalMemory infoOwner(info);
  // Other key types, such as elliptic curve keys, decode well too, so the algorithm identifier is
  // compared before the import.
  if (!info->Algorithm.pszObjId || std::strcmp(info->Algorithm.pszObjId, szOID_RSA_RSA) != 0) return false;
  if (!on_request::CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, key->receive())) return false;
  DWORD length = 0;
  DWORD size = sizeof length;
  // A key that is too short is already imported here; the caller's Key destroys it, and bits stays
  // unwritten.
  if (!CryptGetKeyParam(key->get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&length), &size, 0) ||
      length < kSmallestKeyBits)
    return false;
  *bits = length;
  return true;
}

}  // namespace

unsigned UsableKeyBits(const std::wstring& publicKeyBase64) {
  Provider provider;
  // Declared after the provider so that it is destroyed first: a key must not outlive its context.
  Key key;
  DWORD bits = 0;
  if (!provider.get() || !ImportPublisherKey(provider.get(), publicKeyBase64, &key, &bits)) return 0;
  return bits;
}

bool VerifySignedText(const std::wstring& publicKeyBase64, const std::string& message,
                      const std::wstring& signatureBase64) {
  std::vector<BYTE> signature;
  if (!DecodeBase64(signatureBase64, &signature)) return false;
  // The CryptoAPI takes the signature's bytes least significant first.
  std::reverse(signature.begin(), signature.end());
  Provider provider;
  Key key;
  DWORD bits = 0;
  if (!provider.get() || !ImportPublisherKey(provider.get(), publicKeyBase64, &key, &bits)) return false;
  Hash hash(provider.get());
  if (!hash.get() ||
      !CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(message.data()), static_cast<DWORD>(message.size()), 0))
    return false;
  // This call completes the hash and compares it with the signature; a signature whose length does
  // not fit the key fails too.
  return CryptVerifySignatureW(hash.get(), signature.data(), static_cast<DWORD>(signature.size()), key.get(),
                               nullptr, 0) != FALSE;
}

bool HashFile(HANDLE file, Sha256Digest* out) {
  if (file == INVALID_HANDLE_VALUE) return false;
  Provider provider;
  if (!provider.get()) return false;
  Hash hash(provider.get());
  if (!hash.get()) return false;
  LARGE_INTEGER start{};
  // The caller may have read from the handle before, so the digest must not depend on its current
  // position.
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  std::vector<BYTE> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    // A successful read of 0 bytes marks the end. A file of 150000 bytes arrives as 65536, 65536
    // and 18928 bytes, then 0.
    if (read == 0) break;
    if (!CryptHashData(hash.get(), buffer.data(), read, 0)) return false;
  }
  Sha256Digest digest{};
  DWORD size = static_cast<DWORD>(digest.size());
  // The digest goes to a local first, so a failure or an unexpected length never reaches the
  // caller's copy.
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &size, 0) || size != digest.size()) return false;
  *out = digest;
  return true;
}
