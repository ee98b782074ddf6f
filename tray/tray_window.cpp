#include "tray/tray_window.h"

#include <cwchar>

#include "link/mutex_probe.h"
#include "link/names.h"
#include "link/service_manager.h"
#include "platform/win32/native_handles.h"
#include "resource_twtray.h"
#include "tray/boost_plan.h"
#include "tray/launch_paths.h"

namespace {

constexpr UINT kEntryId = 1;
// The record with the balloon fields and the item GUID (952 bytes in a 32-bit
// program), understood by every shell from Windows XP on.
constexpr DWORD kNotifyDataSize = NOTIFYICONDATAW_V3_SIZE;
#if !defined(_WIN64)
static_assert(NOTIFYICONDATAW_V3_SIZE == 952, "the 32-bit shell record is 952 bytes");
#endif

// Greyed without administrative rights: the commands that change the system.
const UINT kSystemChangingCommands[] = {ID_TRAY_EMPTY_CACHE, ID_TRAY_ENABLE, ID_TRAY_BOOST};

}  // namespace

bool ReadModulePath(wchar_t (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return length > 0 && length < MAX_PATH;  // MAX_PATH itself means cut short
}

CTrayWindow::CTrayWindow(CGauge& gauge, CSystemCache& cache, CSqueezeRam& squeeze, UINT notifyMessage,
                         UINT taskbarMessage, bool administrator)
    : ui::Dialog(IDD_TWTRAY),
      m_gauge(gauge),
      m_cache(cache),
      m_squeeze(squeeze),
      m_notifyMessage(notifyMessage),
      m_taskbarMessage(taskbarMessage),
      m_administrator(administrator) {}

void CTrayWindow::Run() {
  if (FindWindowW(nullptr, kTrayWindowTitle)) return;  // one monitor per desktop

  m_notifyData = NOTIFYICONDATAW{};
  m_busyIcon.Reset(static_cast<HICON>(
      LoadImageW(ui::Instance(), MAKEINTRESOURCEW(IDI_TWTRAY_BUSY), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
  m_baseIcon.Reset(static_cast<HICON>(
      LoadImageW(ui::Instance(), MAKEINTRESOURCEW(IDI_TWTRAY_BASE), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
  m_gauge.TakeTotal();
  m_gauge.SetReady(m_baseIcon.Get(), m_busyIcon.Get());

  if (!Create(nullptr)) return;
  m_menu.Reset(LoadMenuW(ui::Instance(), MAKEINTRESOURCEW(IDR_TWTRAY_MENU)));
  // Without administrative rights the commands that change the system are
  // greyed once, for the life of the process.
  if (!m_administrator)
    for (UINT id : kSystemChangingCommands) EnableMenuItem(m_menu.Get(), id, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  SetTimer(m_hwnd, kTimerId, kTimerMs, nullptr);
  SetWindowTextW(m_hwnd, kTrayWindowTitle);

  AllowTaskbarCreated();

  // A shell that is not ready yet (early at logon) refuses the entry: the timer
  // asks again, and so does the shell's "TaskbarCreated" once it is up.
  AddEntry();
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);

  DestroyWindow();
  m_menu.Reset();
}

bool CTrayWindow::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT&) {
  if (message == WM_CLOSE) {
    RemoveEntry();
    PostQuitMessage(0);
    return true;
  }
  // Registered messages: 0 means the registration failed and matches nothing.
  if (m_notifyMessage && message == m_notifyMessage) {
    OnTrayNotify(lParam);
    return true;
  }
  if (m_taskbarMessage && message == m_taskbarMessage) {
    AddEntry();  // the shell was restarted and lost every entry
    return true;
  }
  // Made for the old screen depth; the message goes on to the default handling.
  if (message == WM_DISPLAYCHANGE) m_gauge.ForgetDrawingObjects();
  return false;
}

bool CTrayWindow::OnCommand(WORD id, WORD, HWND) {
  // The greyed commands cannot be chosen from the menu; one posted by another
  // program is refused in the same way.
  if (!m_administrator)
    for (UINT refused : kSystemChangingCommands)
      if (id == refused) return true;

  switch (id) {
    case ID_TRAY_ABOUT:
      OpenBesideModule(kControlPanelFile, L"about", SW_SHOWNORMAL);
      break;
    case ID_TRAY_HELP:
      OpenBesideModule(kHelpFile, nullptr, SW_SHOWMAXIMIZED);
      break;
    case ID_TRAY_ENABLE:
      ToggleService();
      break;
    case ID_TRAY_BOOST:
      BoostMemory();
      break;
    case ID_TRAY_EMPTY_CACHE:
      BeginReport(UserAction::EmptyCache);
      m_cache.EmptySystemCache();
      break;
    case ID_TRAY_TASK_MANAGER:
      StartSystemProgram(kTaskManagerProgram, nullptr, 0, SW_SHOWNORMAL);
      break;
    case ID_TRAY_PROPERTIES:
      OpenBesideModule(kControlPanelFile, L"progsettings", SW_SHOWNORMAL);
      break;
    case ID_TRAY_EXIT:
      PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
  return true;
}

void CTrayWindow::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return;
  if (m_entryAdded) {
    UpdateIcon();
  } else if (++m_addRetryTicks >= kTicksPerAddRetry) {
    m_addRetryTicks = 0;
    AddEntry();
  }
  ShowReportWhenDue();
}

void CTrayWindow::OnTrayNotify(LPARAM mouseMessage) {
  switch (LOWORD(mouseMessage)) {
    case WM_RBUTTONUP:
      ShowMenu();
      break;
    case WM_LBUTTONDOWN:
      OpenBesideModule(kControlPanelFile, L"", SW_SHOWNORMAL);
      // Gives the control panel time to come up before a second click counts.
      Sleep(2048);
      break;
    default:
      break;
  }
}

bool CTrayWindow::AddEntry() {
  m_notifyData = NOTIFYICONDATAW{};
  m_notifyData.cbSize = kNotifyDataSize;
  m_notifyData.hWnd = m_hwnd;
  m_notifyData.uID = kEntryId;
  m_notifyData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_notifyData.uCallbackMessage = m_notifyMessage;
  m_notifyData.hIcon = m_gauge.CurrentIcon();
  wcsncpy(m_notifyData.szTip, kTrayWindowTitle, sizeof m_notifyData.szTip / sizeof(wchar_t) - 1);
  // A shell that kept the entry (told "TaskbarCreated" without a restart)
  // refuses to add it twice, but takes the icon.
  m_entryAdded = Shell_NotifyIconW(NIM_ADD, &m_notifyData) != FALSE ||
                 Shell_NotifyIconW(NIM_MODIFY, &m_notifyData) != FALSE;
  m_shownRedraws = m_gauge.Redraws();
  m_addRetryTicks = 0;
  return m_entryAdded;
}

void CTrayWindow::AllowTaskbarCreated() {
  if (!m_taskbarMessage) return;
  // Looked up, not imported: Windows 7 filters per window, Vista per process,
  // and earlier systems do not filter at all.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  constexpr DWORD kAllow = 1;  // MSGFLT_ALLOW, and MSGFLT_ADD of the older call
  using FilterWindow = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  using FilterProcess = BOOL(WINAPI*)(UINT, DWORD);
  if (auto filterWindow = reinterpret_cast<FilterWindow>(
          reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilterEx")))) {
    filterWindow(m_hwnd, m_taskbarMessage, kAllow, nullptr);
  } else if (auto filterProcess = reinterpret_cast<FilterProcess>(
                 reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")))) {
    filterProcess(m_taskbarMessage, kAllow);
  }
}

void CTrayWindow::RemoveEntry() {
  if (m_entryAdded) Shell_NotifyIconW(NIM_DELETE, &m_notifyData);
  m_entryAdded = false;
}

void CTrayWindow::UpdateIcon() {
  if (!m_entryAdded) return;
  HICON icon = m_gauge.CurrentIcon();
  // Unchanged picture: the shell already shows it.
  if (icon == m_notifyData.hIcon && m_gauge.Redraws() == m_shownRedraws) return;
  m_notifyData.hIcon = icon;
  m_shownRedraws = m_gauge.Redraws();
  // Only the icon changed: the callback message and the tip stay as the entry
  // was added with them, and the shell is not given them again.
  NOTIFYICONDATAW change = m_notifyData;
  change.uFlags = NIF_ICON;
  // A shell that lost the entry (it restarted and the news did not reach this
  // window) refuses the change: the timer adds the entry again.
  m_entryAdded = Shell_NotifyIconW(NIM_MODIFY, &change) != FALSE;
}

void CTrayWindow::RefreshMenuState() {
  m_enabled = TidewardenServiceRunning();
  CheckMenuItem(m_menu.Get(), ID_TRAY_ENABLE, MF_BYCOMMAND | (m_enabled ? MF_CHECKED : MF_UNCHECKED));
}

void CTrayWindow::ShowMenu() {
  HMENU popup = GetSubMenu(m_menu.Get(), 0);
  if (!popup) return;
  RefreshMenuState();
  // Foreground first, or the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(m_hwnd);
  POINT cursor{};
  GetCursorPos(&cursor);
  if (TrackPopupMenu(popup, TPM_RIGHTALIGN, cursor.x, cursor.y, 0, m_hwnd, nullptr))
    PostMessageW(m_hwnd, WM_NULL, 0, 0);
}

void CTrayWindow::ToggleService() {
  // The service as it is now, not as the menu last showed it: the command may
  // also come from another program, with the menu never opened.
  RefreshMenuState();
  m_enabled = !m_enabled;
  CheckMenuItem(m_menu.Get(), ID_TRAY_ENABLE, MF_BYCOMMAND | (m_enabled ? MF_CHECKED : MF_UNCHECKED));
  wchar_t arguments[64];
  if (!NetServiceArguments(m_enabled, arguments, sizeof arguments / sizeof arguments[0])) return;
  // Not waited for: the next menu-state refresh shows whether it worked.
  StartSystemProgram(kNetProgram, arguments, CREATE_NO_WINDOW, SW_HIDE);
}

void CTrayWindow::BeginReport(UserAction action) {
  m_reporter.Begin(action, MeasureMemory(m_boostStatus, m_cache), GetTickCount());
}

void CTrayWindow::ShowReportWhenDue() {
  if (!m_reporter.Pending() || !m_reporter.Due(GetTickCount(), SqueezeRunning())) return;
  const std::wstring line = m_reporter.Finish(MeasureMemory(m_boostStatus, m_cache));
  if (!m_entryAdded) return;  // no entry to show a balloon from
  NOTIFYICONDATAW balloon = m_notifyData;
  balloon.uFlags = NIF_INFO;
  wcsncpy(balloon.szInfo, line.c_str(), sizeof balloon.szInfo / sizeof(wchar_t) - 1);
  balloon.szInfo[sizeof balloon.szInfo / sizeof(wchar_t) - 1] = 0;
  wcsncpy(balloon.szInfoTitle, L"Tidewarden", sizeof balloon.szInfoTitle / sizeof(wchar_t) - 1);
  balloon.dwInfoFlags = NIIF_INFO;
  Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

void CTrayWindow::BoostMemory() {
  BeginReport(UserAction::Squeeze);
  m_boostStatus.Refresh();
  const BoostPlan plan =
      PlanBoost(m_boostStatus.MemoryLoad, static_cast<std::uint32_t>(m_boostStatus.TotalBytes >> 20),
                static_cast<std::uint32_t>(m_boostStatus.AvailBytes >> 20), m_boostStatus.AvailPageFileKB >> 10);
  if (plan.emptyCacheFirst) m_cache.EmptySystemCache();
  for (int i = 0; i < plan.squeezeCount; ++i) {
    m_squeeze.Start(plan.squeezeMB[i]);
    UpdateIcon();  // busy as soon as the squeeze holds its mutex
  }
}

void CTrayWindow::OpenBesideModule(const wchar_t* file, const wchar_t* arguments, int show) {
  wchar_t module[MAX_PATH];
  wchar_t path[MAX_PATH + 16];
  if (!ReadModulePath(module) || !PathBesideModule(module, file, path, sizeof path / sizeof path[0])) return;
  ShellExecuteW(nullptr, L"open", path, arguments, nullptr, show);
}

void CTrayWindow::StartSystemProgram(const wchar_t* program, const wchar_t* arguments, DWORD creationFlags,
                                     WORD show) {
  wchar_t systemDir[MAX_PATH];
  UINT length = GetSystemDirectoryW(systemDir, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t application[MAX_PATH + 64];
  wchar_t commandLine[MAX_PATH + 64];
  if (!SystemProgramCommand(systemDir, program, arguments, application, commandLine,
                            sizeof commandLine / sizeof commandLine[0]))
    return;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  PROCESS_INFORMATION process{};
  // No handle of the monitor is passed on, and none of the new process is kept.
  if (!CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, creationFlags, nullptr, nullptr, &startup,
                      &process))
    return;
  const platform::NativeHandle started(process.hProcess);
  const platform::NativeHandle thread(process.hThread);
}
