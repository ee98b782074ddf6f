// The probes that tell whether a named mutex of link/names.h exists, that is,
// whether the program or the squeeze that holds it runs.
#pragma once

// Creates the mutex with initial ownership requested, reads the last error at
// once and closes the handle again: true when another holder exists.
bool MutexExists(const char* name);
bool MutexExists(const wchar_t* name);

// Whether a squeeze runs anywhere in the session. Only opens the squeeze mutex:
// a probe that created it for a moment would make a squeeze whose worker claims
// it in that moment take it for another squeeze and end without squeezing.
bool SqueezeRunning();
