// The publisher's key and the checks made with it before a setup program may
// run. Windows only: the decoding, hashing and RSA check are the system's own
// (the CryptoAPI).
#pragma once
#include <windows.h>

#include <string>

#include "panel/update_release.h"

// The bit length of the publisher's key, given as the base64 text of its DER
// SubjectPublicKeyInfo (a PEM body without its armour lines); 0 when the text
// is not such a key, the key is not RSA or it has fewer than 2048 bits.
unsigned UsableKeyBits(const std::wstring& publicKeyBase64);

// True when `signatureBase64` is an RSA PKCS #1 v1.5 signature over SHA-256 of
// `message` made with the private half of that key. A key UsableKeyBits
// refuses, a signature that is not base64 and any failure of the system's
// calls count as a signature that does not verify.
bool VerifySignedText(const std::wstring& publicKeyBase64, const std::string& message,
                      const std::wstring& signatureBase64);

// The SHA-256 digest of everything `file` holds from its start; false (and
// `out` unchanged) when it cannot be read or hashed. Leaves the file's
// position at its end.
bool HashFile(HANDLE file, Sha256Digest* out);
