#include "panel/setup_dlg.h"

#include "link/names.h"
#include "panel/on_request.h"
#include "panel/panel_globals.h"
#include "platform/win32/native_handles.h"
#include "resources/resource_tw.h"

namespace {

constexpr UINT_PTR kWorkTimer = 1;
constexpr UINT kWorkDelayMs = 512;
constexpr wchar_t kTitle[] = L"Tidewarden Setup ....";
constexpr UINT kCloseTimeoutMs = 5000;

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Asks a top-level window to close, without hanging on a window that does not
// answer; with waitForProcess, also waits (a while) for its process to end.
bool AskToClose(const wchar_t* title, bool waitForProcess) {
  HWND window = FindWindowW(nullptr, title);
  if (!window) return false;
  platform::NativeHandle process;
  DWORD processId = 0;
  if (waitForProcess && GetWindowThreadProcessId(window, &processId) && processId != GetCurrentProcessId())
    process.Reset(OpenProcess(SYNCHRONIZE, FALSE, processId));
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL, kCloseTimeoutMs, &ignored);
  if (process) WaitForSingleObject(process.Get(), kCloseTimeoutMs);
  return true;
}

}  // namespace

// The desktop side of the work, and the progress lines into the dialog's list.
class CSetupDlg::Steps : public SetupSteps {
 public:
  explicit Steps(CSetupDlg& dialog) : m_dialog(dialog) {}

  void AddLine(const std::wstring& text) override { m_dialog.AddLine(text); }

  // By its full path in the control panel's directory: never whatever
  // "twtray.exe" the current directory holds.
  void StartTrayMonitor() override {
    const std::wstring tray = ProgramDirectory() + L"twtray.exe";
    // Its command line is the path in quotes: a folder such as "Program Files"
    // must not split it into a program and arguments.
    std::wstring commandLine = L"\"" + tray + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(tray.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
      return;
    // Nothing of the new process is kept.
    const platform::NativeHandle started(process.hProcess);
    const platform::NativeHandle thread(process.hThread);
  }

  // The tray monitor writes its Run value as it ends: the work waits for that.
  void CloseTrayMonitor() override { AskToClose(kTrayWindowTitle, true); }
  bool CloseControlPanels() override { return AskToClose(kControlPanelTitle, false); }

 private:
  CSetupDlg& m_dialog;
};

CSetupDlg::CSetupDlg(SetupMode mode) : ui::Dialog(IDD_SETUP) {
  m_job.mode = mode;
  m_job.serviceName = kServiceName;
  m_job.displayName = kServiceDisplayName;
  if (mode == SetupMode::Install) FindServiceFile();
}

void CSetupDlg::FindServiceFile() {
  const std::wstring directory = ProgramDirectory();
  if (directory.empty()) return;
  const std::wstring beside = directory + L"twsrv.exe";
  if (IsFile(beside)) {
    m_job.serviceFileAvailable = true;
    m_job.serviceFilePath = beside;
    return;
  }

  wchar_t chosen[MAX_PATH] = L"TWSrv.Exe";
  // The filter's parts, as "description|pattern||" with the bars made NULs.
  static const wchar_t kFilter[] = L"Tidewarden Service (TWSrv.exe) \0 TWSrv.Exe  ; TWSrv.exe\0\0";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = kFilter;
  dialog.lpstrFile = chosen;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = L"exe";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!on_request::GetOpenFileNameW(&dialog)) return;
  // Only a copy that was made is registered: a failed copy leaves the service
  // file unavailable, never an empty path or the chosen file where it lies.
  const std::wstring copy = directory + L"TWSrv.exe";
  if (!CopyFileW(chosen, copy.c_str(), FALSE)) return;
  m_job.serviceFileAvailable = true;
  m_job.serviceFilePath = copy;
}

BOOL CSetupDlg::OnInitDialog() {
  HICON large = static_cast<HICON>(LoadImageW(ui::Instance(), MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  HICON small = static_cast<HICON>(LoadImageW(ui::Instance(), MAKEINTRESOURCEW(IDI_MAIN), IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  SetWindowTextW(m_hwnd, kTitle);

  ShowWindow(GetDlgItem(m_hwnd, IDOK), SW_HIDE);
  SendDlgItemMessageW(m_hwnd, IDC_SETUP_LIST, LB_SETCOLUMNWIDTH, 125, 0);
  AddLine(L"Initializing Tidewarden Service Setup ...");
  SetTimer(m_hwnd, kWorkTimer, kWorkDelayMs, nullptr);
  return TRUE;
}

void CSetupDlg::OnTimer(UINT_PTR id) {
  if (id != kWorkTimer || m_working || m_done) return;
  KillTimer(m_hwnd, kWorkTimer);
  m_working = true;
  Steps steps(*this);
  RunSetupSteps(m_job, steps);
  m_working = false;
  m_done = true;
  HWND ok = GetDlgItem(m_hwnd, IDOK);
  ShowWindow(ok, SW_SHOW);
  SetFocus(ok);
}

// The dialog ends only when its work is done: neither Enter (which presses the
// hidden OK) nor Escape or the close box cut an installation short.
void CSetupDlg::OnOK() {
  if (m_done) EndDialog(IDOK);
}

void CSetupDlg::OnCancel() {
  if (m_done) EndDialog(IDCANCEL);
}

void CSetupDlg::AddLine(const std::wstring& text) {
  HWND list = GetDlgItem(m_hwnd, IDC_SETUP_LIST);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // Long lines can be scrolled to sideways.
  if (HDC dc = GetDC(list)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    SIZE size{};
    if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size) && size.cx + 8 > m_widestLine) {
      m_widestLine = size.cx + 8;
      SendMessageW(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(m_widestLine), 0);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
  }
  SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
  RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
}

// Lets the list repaint (and the rest of the desktop breathe) between steps.
void CSetupDlg::PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (IsDialogMessageW(m_hwnd, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void RunSetupDialog(SetupMode mode) {
  CSetupDlg dialog(mode);
  dialog.DoModal(nullptr);
}
