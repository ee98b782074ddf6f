// Message boxes of the control panel, captioned with its title (kControlPanelTitle).
#pragma once
#include <windows.h>

namespace ui {

// A message box owned by the thread's active window (none at start-up).
int AppMessageBox(const wchar_t* text, UINT type);

}  // namespace ui
