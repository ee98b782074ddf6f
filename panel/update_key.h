// The publisher's key and a setup program's signature in the forms that the
// Windows CryptoAPI takes. Signatures are RSA PKCS #1 v1.5 over SHA-256, as
// "openssl dgst -sha256 -sign" makes them, carried base64-encoded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Decodes standard base64 ("+", "/", "=" padding; white space is skipped).
// False (and `out` unchanged) for any other character, bad padding or an
// incomplete final group.
bool DecodeBase64(const std::wstring& text, Bytes* out);

// An RSA public key: big-endian modulus without leading zero bytes, and the
// public exponent.
struct RsaPublicKey {
  Bytes modulus;
  std::uint32_t exponent = 0;
};

// Reads a DER SubjectPublicKeyInfo holding an rsaEncryption key. False (and
// `out` unchanged) for anything else, for trailing bytes, for an exponent that
// needs more than 32 bits and for a modulus below 2048 bits.
bool ParseRsaPublicKeyInfo(const Bytes& der, RsaPublicKey* out);

// The CryptoAPI PUBLICKEYBLOB of the key, for signature checks (CALG_RSA_SIGN):
// BLOBHEADER, RSAPUBKEY ("RSA1", bit length, exponent), then the modulus
// little-endian.
Bytes CryptoApiPublicKeyBlob(const RsaPublicKey& key);

// The publisher's key, given as base64 DER SubjectPublicKeyInfo, straight to
// its PUBLICKEYBLOB. False when the text is not such a key.
bool PublicKeyBlobFromText(const std::wstring& base64, Bytes* blob);

// A signature as CryptVerifySignature takes it: the big-endian signature
// decoded from base64 and reversed. False when the text is not base64 or is
// empty.
bool SignatureFromText(const std::wstring& base64, Bytes* littleEndian);
