// Checks a downloaded setup program against the publisher's key before it may
// run. Windows only: the hashing and RSA check are the CryptoAPI's.
#pragma once
#include <windows.h>

#include "panel/update_key.h"

// True when `signature` (little-endian, as CryptVerifySignature takes it) is
// the publisher's RSA PKCS #1 v1.5 SHA-256 signature over everything `file`
// holds from its start. `keyBlob` is a PUBLICKEYBLOB. Any failure of the
// CryptoAPI (no provider with SHA-256, say) counts as a signature that does
// not verify. Reads `file` from its start and leaves its position at the end.
bool VerifyFileSignature(HANDLE file, const Bytes& keyBlob, const Bytes& signature);
