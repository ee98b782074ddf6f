#include "panel/update_verify.h"

#include <wincrypt.h>

namespace {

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
  Key(HCRYPTPROV provider, const Bytes& blob) {
    if (!CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &handle_)) handle_ = 0;
  }
  ~Key() {
    if (handle_) CryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HCRYPTKEY get() const { return handle_; }

 private:
  HCRYPTKEY handle_ = 0;
};

class Hash {
 public:
  explicit Hash(HCRYPTPROV provider) {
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

}  // namespace

bool VerifyFileSignature(HANDLE file, const Bytes& keyBlob, const Bytes& signature) {
  if (file == INVALID_HANDLE_VALUE || keyBlob.empty() || signature.empty()) return false;
  Provider provider;
  if (!provider.get()) return false;
  Key key(provider.get(), keyBlob);
  Hash hash(provider.get());
  if (!key.get() || !hash.get()) return false;

  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  Bytes buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
    if (read == 0) break;
    if (!CryptHashData(hash.get(), buffer.data(), read, 0)) return false;
  }
  return CryptVerifySignatureW(hash.get(), signature.data(), static_cast<DWORD>(signature.size()), key.get(),
                               nullptr, 0) != FALSE;
}
