// Every name through which the three programs find each other: the service and
// the codes it answers, the named mutexes, the windows and their registered
// messages, and the Run value that starts the tray monitor. They are kept here
// alone; the installer, the help and the end-to-end cases spell the same names.
#pragma once
#include <cstdint>

#include "resources/version.h"

// The service as the service manager knows it.
inline constexpr wchar_t kServiceName[] = L"Tidewarden Service";
inline constexpr wchar_t kServiceDisplayName[] = L"Tidewarden Performance Optimizer and Tuner Service";

// The service's private controls.
inline constexpr std::uint32_t kControlStatus = 128;  // answers running or stopping
inline constexpr std::uint32_t kControlReload = 144;  // takes the settings again at once

// Named mutexes. While the first exists, the service runs; while the second
// exists, a RAM squeeze runs (its name begins with a blank). The tray monitor
// and the control panel hold theirs for their whole lives.
inline constexpr char kServiceRunningMutexName[] = "{9C44A8D5-D671-4146-B3B8-B318CAD83A34}";
inline constexpr wchar_t kSqueezeMutexName[] = L" CSqueezeRam_{9422A4BF-2706-4f6c-81AA-1D25B098796B}_ CSqueezeRam";
inline constexpr char kTrayMutexName[] = "{9ABFFE44-4395-42f1-AD36-34ECE21C0C1F}";
inline constexpr char kControlPanelMutexName[] = "{92E36284-1E2E-4fea-9EA1-AECC658B5A0F}";

// Top-level windows, found by their titles (both are dialogs of the system's
// dialog class). The control panel's title is the product name; its message
// boxes carry it as their caption too.
inline constexpr wchar_t kTrayWindowTitle[] = L"Tidewarden Tray Icon";
inline constexpr wchar_t kControlPanelTitle[] = L"" TW_PRODUCT_NAME;

// Registered window messages: the tray entry's notifications, and the shell's
// news that the taskbar was made again.
inline constexpr wchar_t kTrayNotifyMessage[] = L"Tidewarden.TwTray.Notify";
inline constexpr wchar_t kTaskbarCreatedMessage[] = L"TaskbarCreated";

// The Run value through which the system starts the tray monitor at every
// logon: HKEY_LOCAL_MACHINE\<kRunKeyPath>, value kRunValueName.
inline constexpr wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"Tidewarden";
