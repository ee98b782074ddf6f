// Libraries the control panel needs only on request: comdlg32 for the file
// dialogs, crypt32 and update.dll for the update check. Each one costs the
// start tens of milliseconds under Wine if it is imported, so none of them is:
// a library is loaded at the first call of one of its functions, by its full
// path (the system folder for Windows' own, the program's folder for
// update.dll, never the current directory), and stays loaded.
//
// A call whose library or function cannot be found fails as the call itself
// fails (FALSE, 0 or a null pointer), with ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND as the last error, and touches none of its outputs.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <wincrypt.h>

namespace on_request {

// The system's open and save dialogs.
BOOL GetOpenFileNameW(OPENFILENAMEW* dialog);
BOOL GetSaveFileNameW(OPENFILENAMEW* dialog);

// The CryptoAPI's decoders that advapi32 does not carry.
BOOL CryptStringToBinaryW(const wchar_t* text, DWORD chars, DWORD flags, BYTE* binary, DWORD* size, DWORD* skip,
                          DWORD* found);
BOOL CryptDecodeObjectEx(DWORD encoding, const char* structType, const BYTE* encoded, DWORD encodedSize, DWORD flags,
                         CRYPT_DECODE_PARA* para, void* decoded, DWORD* decodedSize);
BOOL CryptImportPublicKeyInfo(HCRYPTPROV provider, DWORD encoding, CERT_PUBLIC_KEY_INFO* info, HCRYPTKEY* key);

// The five calls of update.dll, found by their decorated export names (the
// same on both builds: _QVIsConnected@0, _QVClearFiles@0, _QVAddFile@8,
// _QVSetOption@8, _QVDownloadFiles@4).
struct UpdateCalls {
  int(__stdcall* isConnected)();
  int(__stdcall* clearFiles)();
  int(__stdcall* addFile)(const char* source, const char* localPath);
  int(__stdcall* setOption)(const char* name, const char* value);
  int(__stdcall* downloadFiles)(HWND owner);
};

// The update library's calls, update.dll loaded from the program's folder on
// first use; null while it or any of the five cannot be found (a later call
// tries again). The table is the process's own: the update check calls
// through it, and a test program may point an entry elsewhere once it is
// filled, as it could an import slot.
UpdateCalls* UpdateLibrary();

}  // namespace on_request
