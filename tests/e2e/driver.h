// twdriver's commands, by the file that holds them. driver.cpp lists them all
// in its command table (name, arguments, help); the handlers are here.
#pragma once

#include "tests/e2e/driver_commands.h"

namespace driver {

// driver_windows.cpp: windows and their controls.
int WaitWindowCommand(const Args&);
int WaitGoneCommand(const Args&);
int CloseCommand(const Args&);
int EndCommand(const Args&);
int WindowsCommand(const Args&);
int ChildrenCommand(const Args&);
int StateCommand(const Args&);
int WaitTextCommand(const Args&);
int TextsCommand(const Args&);
int ListCommand(const Args&);
int ClickCommand(const Args&);
int CommandCommand(const Args&);
int SysCommandCommand(const Args&);
int KeyCommand(const Args&);
int SlideCommand(const Args&);
int FocusCommand(const Args&);
int TooltipCommand(const Args&);
int BalloonCommand(const Args&);
int FitsCommand(const Args&);
int ShowsCommand(const Args&);
int BoxCommand(const Args&);
int AnswerCommand(const Args&);
int FileDialogCommand(const Args&);
int ProcessCommand(const Args&);
int MenuWindowCommand(const Args&);
int MenuCloseCommand(const Args&);

// driver_panel.cpp: the control panel.
int PanelOpenCommand(const Args&);
int PageSwitchCommand(const Args&);
int StatusFiguresCommand(const Args&);

// driver_tray.cpp: the tray monitor and the shell.
int TrayEntryCommand(const Args&);
int TrayWaitEntryCommand(const Args&);
int TrayNotifyCommand(const Args&);
int TrayForgetCommand(const Args&);
int TaskbarCreatedCommand(const Args&);
int RefusingShellCommand(const Args&);
int TrayIconsCommand(const Args&);

// driver_leaks.cpp: GDI objects and kernel handles over many ticks.
int GdiRedrawsCommand(const Args&);
int GaugeCacheCommand(const Args&);
int LeaksTrayCommand(const Args&);
int LeaksPanelCommand(const Args&);
// This process's GDI objects (-1 when they cannot be counted).
long OwnGdiObjects();

// driver_memory.cpp: the memory engine against the system.
int SnapshotCommand(const Args&);
int CacheCommand(const Args&);
int GuardCommand(const Args&);
int SqueezeCommand(const Args&);
int SignalGoCommand(const Args&);
int HoldSqueezeCommand(const Args&);
int SqueezeToEndCommand(const Args&);
int SqueezeStormCommand(const Args&);
int SqueezeWaitCommand(const Args&);
int MutexCommand(const Args&);

// driver_service.cpp: the service under the service manager.
int ServiceControlCommand(const Args&);
int ServiceControlRepeatCommand(const Args&);
int ServiceWaitCommand(const Args&);
int ServiceRegisterCommand(const Args&);
int ServiceStartThenStopCommand(const Args&);
int ServiceCyclesCommand(const Args&);

// driver_system.cpp: the system, the settings and processes.
int MemoryCommand(const Args&);
int SettingsCommand(const Args&);
int PanelSettingsCommand(const Args&);
int SetModeCommand(const Args&);
int RightsCommand(const Args&);
int LimitedCommand(const Args&);
int StartCommand(const Args&);
int StartAsCommand(const Args&);
int TerminateCommand(const Args&);
int ProcessAliveCommand(const Args&);
int VersionCommand(const Args&);
int ManifestCommand(const Args&);
int StringCommand(const Args&);
int EventMessageCommand(const Args&);
int RegisteredMessageCommand(const Args&);
int LibrarySearchCommand(const Args&);
// Starts `program` with `argv0` first on its command line and the arguments
// after it as they are: its process id, 0 when it could not start. A program
// must not trust its first argument to name its own file.
unsigned long StartProgram(const std::wstring& argv0, const wchar_t* program,
                           const std::vector<std::wstring>& arguments);

}  // namespace driver
