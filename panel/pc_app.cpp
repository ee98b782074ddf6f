#include "panel/pc_app.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "link/names.h"
#include "link/service_manager.h"
#include "memengine/mem_status.h"
#include "memengine/system_cache.h"
#include "panel/command_line.h"
#include "panel/launch_result.h"
#include "panel/panel_globals.h"
#include "panel/pc_dlg.h"
#include "panel/program_path.h"
#include "panel/setup_dlg.h"
#include "panel/skin.h"
#include "panel/update_endpoint.h"
#include "platform/rights.h"
#include "platform/sync.h"
#include "settings/prg_options.h"
#include "ui/message_box.h"

// The process-wide objects, constructed before wWinMain in this order: the
// settings (which create every missing value), the system-cache interface and
// a first memory snapshot, the application object (which completes the update
// endpoint), then the skin's fonts and brushes.
CPrgOptions g_options(CPrgOptions::Flavour::ControlPanel);
CSystemCache g_systemCache;
CMemStatus g_memStatus;

namespace {
// Its constructor does the work during static initialisation. Objects of one source file are
// constructed in the order they are defined, so this must stay below g_systemCache and
// g_memStatus, which it uses.
struct FirstSnapshot {
  FirstSnapshot() {
    g_systemCache.Init();
    g_memStatus.Refresh();
  }
} g_firstSnapshot;
}  // namespace

CPcApp theApp;

namespace {
// Binding the reference calls skin::Get() while the globals are being constructed, after theApp.
const skin::Resources& g_skinResources = skin::Get();
}  // namespace

CPcDlg* g_mainWindow = nullptr;
int g_autoCloseCounter = 0;
LOGFONTW g_dialogFont{};

namespace {

const wchar_t kServiceMissingText[] =
    L"Tidewarden Service is not installed.\r\nStarting Service Installation dialog...";
const wchar_t kElevationOfferText[] =
    L"Tidewarden requires Administrative Rights to function properly.\r\n"
    L"Do you want to re-start Tidewarden with admin rights?\r\n\r\n"
    L"Press Yes to start with Administrative Rights\r\n"
    L"Press No to skip and continue\r\n"
    L"Press Cancel to skip and not to show this message again.\r\n";
const wchar_t kRelaunchQuestionText[] =
    L"The requested action required admin rights. Do you want to re-start Tidewarden with admin rights?";
const wchar_t kNoRelaunchText[] =
    L"Tidewarden failed to start with Admin Rights.\r\nPlease login with proper user credentials with Admin Rights.";

// Starts at index 1 because index 0 is the program name. The list is empty when the command line
// cannot be split.
std::vector<std::wstring> Arguments() {
  std::vector<std::wstring> arguments;
  int count = 0;
  if (wchar_t** vector = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.emplace_back(vector[i]);
    LocalFree(vector);
  }
  return arguments;
}

// The service setup dialog in install or remove mode.
void RunServiceSetup(bool install) { RunSetupDialog(install ? SetupMode::Install : SetupMode::Remove); }

}  // namespace

void FillDialogFont() {
  g_dialogFont = LOGFONTW{};
  g_dialogFont.lfHeight = -13;
  g_dialogFont.lfWeight = 400;
  g_dialogFont.lfQuality = PROOF_QUALITY;
  lstrcpynW(g_dialogFont.lfFaceName, L"tahoma", LF_FACESIZE);
}

std::wstring ProgramDirectory() {
  std::wstring path = ProgramPath();
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

CPcApp::CPcApp() { AppendProductTag(UpdateEndpoint(), ReadProductTag()); }

void AdminRightsRelaunch(const wchar_t* option) {
  const bool administrator = platform::IsAdministrator();
  OsInfo os;
  DetectOs(os);
  if (os.OsMajor != 6) {
    ui::AppMessageBox(kNoRelaunchText, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
    return;
  }
  if (administrator) return;
  if (ui::AppMessageBox(kRelaunchQuestionText, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) != IDYES) return;
  // The program is started again by the full path of its own module, never by
  // whatever the command line's first argument claims it to be.
  const std::wstring module = ProgramPath();
  if (module.empty()) return;
  const std::wstring quoted = L"\"" + module + L"\"";
  const HINSTANCE result = ShellExecuteW(nullptr, L"runas", quoted.c_str(), option, L"", SW_SHOWNORMAL);
  if (ShellLaunchSucceeded(reinterpret_cast<INT_PTR>(result))) {
    PostQuitMessage(0);
    ExitProcess(0);
  }
}

BOOL CPcApp::InitInstance() {
  // Mask 1 allows only the first processor, and only for this thread.
  SetThreadAffinityMask(GetCurrentThread(), 1);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);

  // Held until the panel ends.
  std::uint32_t mutexError = 0;
  const platform::OwnedHandle mutex(platform::CreateNamedMutexA(kControlPanelMutexName, true, &mutexError));
  m_mutexExisted = mutexError == platform::kErrAlreadyExists;

  FillDialogFont();

  const StartOptions options = ParseCommandLine(Arguments());
  bool checkService = true;
  if (options.serviceAction != StartOptions::ServiceAction::None) {
    const bool install = options.serviceAction == StartOptions::ServiceAction::Install;
    if (!platform::IsAdministrator()) {
      // The original argument is handed on, so the elevated copy takes this same branch with the
      // rights it needs. This run ends even when the user declines.
      AdminRightsRelaunch(options.serviceArgument.c_str());
      return FALSE;
    }
    RunServiceSetup(install);
    if (!install) return FALSE;
    // Installed just now: straight on to the elevation offer and the main window.
    checkService = false;
  }

  if (checkService) {
    SetCurrentDirectoryW(ProgramDirectory().c_str());
    if (!IsInstalled(kServiceName)) {
      MessageBoxW(nullptr, kServiceMissingText, L"Tidewarden", MB_OK);
      if (platform::IsAdministrator())
        RunServiceSetup(true);
      else
        AdminRightsRelaunch(L"-install");
    }
  }

  // No is the default button and leaves the setting alone, so the offer returns next time; Cancel
  // stores 0 and silences it. After Yes, a relaunch that did not happen falls through to the main
  // window.
  if (!platform::IsAdministrator() && g_options.GetVistaCheckMsgBox() != 0) {
    const int answer = ui::AppMessageBox(kElevationOfferText,
                                         MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL);
    if (answer == IDCANCEL)
      g_options.SetVistaCheckMsgBox(0);
    else if (answer == IDYES)
      AdminRightsRelaunch(L"");
  }

  CPcDlg dialog;
  dialog.StartCommand = options.startCommand;
  dialog.AboutOnly = options.aboutOnly ? 1 : 0;
  g_mainWindow = &dialog;
  dialog.DoModal(nullptr);
  // The dialog is a local object, so the pointer is cleared before it goes out of scope.
  g_mainWindow = nullptr;
  return FALSE;
}
