// Message boxes of the control panel, captioned with the application title.
#pragma once
#include <windows.h>

namespace ui {

extern const wchar_t kApplicationTitle[];  // "Quenvolt Tidewarden"

// A message box owned by the thread's active window (none at start-up).
int AppMessageBox(const wchar_t* text, UINT type);

}  // namespace ui
