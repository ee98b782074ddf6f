// The update check behind the main window's update button: fetches the version
// description from the update endpoint, takes the setup it offers for this
// kind of Windows, compares the release the publisher's signed record
// announces with this program's own version, and on the user's word downloads
// the setup program, checks its bytes against that record and runs it.
#pragma once
#include <windows.h>

// What the update button does. Runs one update check on the calling
// (user-interface) thread; `owner` (the main window, or null) owns the
// library's progress window. Only the first check of a run that finds a
// connection reaches the server: later calls return at once without a message.
// When a setup program was downloaded, verified and started, the process ends
// at once with exit code 0 so that the setup can replace its files, and the
// call does not return.
void RunUpdateCheck(HWND owner);

// The texts the check shows, in message boxes captioned "Quenvolt Tidewarden".
extern const wchar_t kNoUpdateNowText[];
extern const wchar_t kNoNewUpdateText[];
extern const wchar_t kUpdateQuestionText[];
extern const wchar_t kCannotConnectText[];
extern const wchar_t kSetupRefusedText[];
// Shown instead of a check where the update check policy turns it off.
extern const wchar_t kUpdatesManagedText[];
