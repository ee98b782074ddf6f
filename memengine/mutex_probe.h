// The named mutexes through which the programs see each other, and the probe
// that tells whether one exists. None lives in the global namespace.
#pragma once

// While it exists, the service runs.
extern const char kServiceRunningMutexName[];
// While it exists, a RAM squeeze runs (the name begins with a blank).
extern const wchar_t kSqueezeMutexName[];
// Held by the tray monitor and by the control panel for their whole lives.
extern const char kTrayMutexName[];
extern const char kControlPanelMutexName[];

// Creates the mutex with initial ownership requested, reads the last error at
// once and closes the handle again: true when another holder exists.
bool MutexExists(const char* name);
bool MutexExists(const wchar_t* name);

// Whether a squeeze runs anywhere in the session. Only opens the squeeze mutex:
// a probe that created it for a moment would make a squeeze whose worker claims
// it in that moment take it for another squeeze and end without squeezing.
bool SqueezeRunning();
