// Process-wide state of the control panel, shared by the application object,
// the main window and the pages. All of it lives on the one user-interface
// thread.
#pragma once
#include <windows.h>

#include <string>

class CPcDlg;
class CPrgOptions;
class CMemStatus;
class CSystemCache;

// The settings object (constructed first of all the globals).
extern CPrgOptions g_options;
// The control panel's system-cache interface, made ready at start-up.
extern CSystemCache g_systemCache;
// The memory snapshot taken at start-up.
extern CMemStatus g_memStatus;

// The running main window, set just before it is shown; pages post commands to it.
extern CPcDlg* g_mainWindow;
// The auto-close countdown: the main window counts it up once a second; every
// user action on a page sets it back to 0.
extern int g_autoCloseCounter;
// The dialog font: "tahoma", height -13, weight 400, proof quality, the rest 0.
extern LOGFONTW g_dialogFont;
void FillDialogFont();

// The drive and directory of the program file, with a trailing backslash.
std::wstring ProgramDirectory();
