// The update library update.dll: a download list of (web address, local file)
// pairs, a few options, and one call that fetches every queued file.
//
// The five calls are stdcall and exported under decorated names that carry a
// leading underscore and the size of their arguments in bytes:
// _QVIsConnected@0, _QVClearFiles@0, _QVAddFile@8, _QVSetOption@8 and
// _QVDownloadFiles@4. Clients import them by those names (an import library
// made from imports-<arch>.def maps the C names below onto them). Texts are
// 8-bit strings in the system code page.
#pragma once
#include <windows.h>

extern "C" {

// Non-zero when the internet can be reached.
int __stdcall QVIsConnected(void);

// Empties the download list. Returns 1.
int __stdcall QVClearFiles(void);

// Queues `source` (a web address) to be fetched to `localPath`. Returns 1, or
// 0 when either text is missing.
int __stdcall QVAddFile(const char* source, const char* localPath);

// Stores an option; options hold for every later download. Names compare
// without regard to case:
//   "hidden"    "1" fetches without showing the progress window, any other
//               value shows it (the default).
//   "maxbytes"  the largest file accepted, in bytes (decimal, 1 to 268435456);
//               any other value restores the default of 256 MB.
// Other names are accepted and change nothing. Returns 1, or 0 when the name
// is missing.
int __stdcall QVSetOption(const char* name, const char* value);

// Fetches every queued file to its local path, in order, showing a progress
// window owned by `owner` (which may be null) unless "hidden" is "1"; the owner
// is disabled meanwhile and the calling thread keeps dispatching its messages.
// Only https addresses, or http ones to this machine's loopback addresses, are
// fetched, and the same holds for every redirection, which is checked before
// it is followed (at most five per file). A transfer counts only when the
// server answers 200 with the whole body and the file stays within the
// "maxbytes" cap. Returns non-zero when every queued file was fetched (also
// when none was queued); zero otherwise, when the user cancelled, or when any
// address is not allowed. A file that was not fetched completely is not left
// behind. The transfer's state lives until its worker thread has ended, even
// if the caller leaves early.
int __stdcall QVDownloadFiles(HWND owner);

}  // extern "C"
