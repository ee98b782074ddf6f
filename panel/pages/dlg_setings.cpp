#include "panel/pages/dlg_setings.h"

#include <string>

#include "link/names.h"
#include "link/service_manager.h"
#include "panel/on_request.h"
#include "panel/panel_globals.h"
#include "panel/pages/profile_file.h"
#include "panel/pc_app.h"
#include "panel/skin.h"
#include "platform/rights.h"
#include "resources/resource_tw.h"
#include "settings/operating_mode.h"
#include "settings/prg_options.h"

namespace {

// The radio button of each mode, in the order of the modes' values.
constexpr int kModeButtons[kModeCount] = {IDC_MODE_AUTOMATIC, IDC_MODE_CUSTOM, IDC_MODE_WORKSTATION, IDC_MODE_SERVER};
// All four buttons belong to the one Mode setting, so each needs its own entry to be covered by
// DisablePinnedControls.
constexpr CSkinPage::PolicyControl kPolicyControls[] = {{SettingId::Mode, IDC_MODE_AUTOMATIC},
                                                        {SettingId::Mode, IDC_MODE_CUSTOM},
                                                        {SettingId::Mode, IDC_MODE_WORKSTATION},
                                                        {SettingId::Mode, IDC_MODE_SERVER}};

// Indexed by the mode's value, so the order must match kModeButtons: entry 1 describes the custom
// mode, the second button.
const wchar_t* const kDescriptions[kModeCount] = {
    L"Tidewarden runs in automatic mode. It adapts itself to factors such as Memory load, No. of applications and "
    L"prevents data loss by regular update of cache. It intelligently works behind the scenes to boost system "
    L"performance. (Highly recommended)",
    L"Tidewarden can also be configured precisely to suit your needs. When you select custom mode then you can make "
    L"changes in the advance tab.",
    L"Tidewarden provides efficient memory management even on low memory systems. Is is only for Workstations and "
    L"may degrade performance on Servers. ",
    L"With server tune feature the effort is on best performance. The memory consumption is slightly higher but "
    L"gives you rock solid performance. Recommended only for servers.",
};

struct Tip {
  int id;
  const wchar_t* text;
};
// Includes the Save and Load buttons, which OnInitDialog creates at run time; AddTips finds them
// by identifier and therefore has to run after that.
const Tip kTips[] = {
    {IDC_MODE_AUTOMATIC,
     L"Program runs in automatic mode. It adapts itself to factors such as Memory load, No. of applications and "
     L"prevents data loss by regular update of cache. (Recommended)."},
    {IDC_MODE_CUSTOM,
     L"You can configure Tidewarden manualy. If you want a precise control then you can set them in Advance "
     L"Settings Tab."},
    {IDC_MODE_WORKSTATION,
     L"Tidewarden can use low memory efficiently and provides efficient memory management. It is meant for "
     L"Workstations only and may degrade performance on Servers."},
    {IDC_MODE_SERVER,
     L"With server tune feature the effort is on best performance. The memory consumption is slightly higher. "
     L"Recommended only for servers."},
    {IDC_MODE_PROFILE_TEXT,
     L"Tidewarden configuration can be saved for later access in future. It will help you in configuring only one "
     L"system manually and applying its configuration other systems."},
    {IDC_MODE_SAVE_PROFILE,
     L"Lets you save the configuration to a file for later access. You can then import the file for applying the "
     L"saved configuration."},
    {IDC_MODE_LOAD_PROFILE,
     L"Lets you apply the previously saved configuration. Configuration changes are applied immediately."},
};

// Given without a dot, as lpstrDefExt expects; the dialog appends it when the user types a name
// with no extension.
const wchar_t kDefaultExtension[] = L"twp";
const wchar_t kInitialFileName[] = L"Tidewarden Profile";

bool IsModeButton(int id) {
  for (int button : kModeButtons)
    if (button == id) return true;
  return false;
}

// The filter as the file dialogs take it: every "|" becomes a terminator.
const wchar_t* DialogFilter() {
  // Static because the dialog structure keeps just a pointer to the text; the string is converted
  // on the first call and lives on for later ones.
  static const std::wstring filter = [] {
    std::wstring text = CDlgSetings::kProfileFilter;
    // The stored filter ends in "||", which becomes the two terminators that mark the end of the
    // list. The string's length still counts the embedded ones, so nothing is cut off at the
    // first.
    for (wchar_t& c : text)
      if (c == L'|') c = L'\0';
    return text;
  }();
  return filter.c_str();
}

// Runs the system's save or open dialog, with no owner window. The chosen path,
// or empty when the user cancelled.
std::wstring AskProfilePath(bool save) {
  wchar_t path[MAX_PATH * 4];
  lstrcpynW(path, kInitialFileName, MAX_PATH * 4);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = nullptr;
  dialog.lpstrFilter = DialogFilter();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH * 4;
  dialog.lpstrDefExt = kDefaultExtension;
  // The control panel's current directory stays its own program folder.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL confirmed = save ? on_request::GetSaveFileNameW(&dialog) : on_request::GetOpenFileNameW(&dialog);
  return confirmed ? std::wstring(path) : std::wstring();
}

}  // namespace

const wchar_t CDlgSetings::kProfileFilter[] = L"Tidewarden Profile Files (*.twp) | *.twp ; *.c*||";

CDlgSetings::CDlgSetings() : CSkinPage(IDD_SETTINGS) {}

BOOL CDlgSetings::OnInitDialog() {
  skin::PlaceTemplateControls(m_hwnd, IDD_SETTINGS);
  // Attached before RefreshMode, which writes the description through this control's handle.
  m_description.AttachDlgItem(m_hwnd, IDC_MODE_DESCRIPTION);
  RefreshMode();

  if (m_toolTip.Create(m_hwnd)) {
    m_toolTip.SetFont(g_dialogFont, true);
    m_toolTip.SetMaxTipWidth(216);
  }
  // A button that could not be created is skipped, and the rest of the page is still set up.
  if (m_saveButton.CreateButton(m_hwnd, IDC_MODE_SAVE_PROFILE)) {
    m_saveButton.LoadBitmap(IDB_SAVE_PROFILE);
    skin::MoveTo(m_saveButton.Handle(), skin_layout::kSaveProfileButton);
  }
  if (m_loadButton.CreateButton(m_hwnd, IDC_MODE_LOAD_PROFILE)) {
    m_loadButton.LoadBitmap(IDB_LOAD_PROFILE);
    skin::MoveTo(m_loadButton.Handle(), skin_layout::kLoadProfileButton);
  }
  AddTips();
  // Enables every mode button first and lets the policy step follow; in the reverse order a button
  // disabled by policy would be enabled again.
  for (int id : kModeButtons) EnableWindow(GetDlgItem(m_hwnd, id), TRUE);
  DisablePinnedControls(kPolicyControls);
  return TRUE;
}

void CDlgSetings::AddTips() {
  for (const Tip& tip : kTips) m_toolTip.AddTool(GetDlgItem(m_hwnd, tip.id), tip.text);
}

void CDlgSetings::ShowDescription(std::uint32_t mode) {
  // The bound protects the array: a stored value of 4 or more has no description and leaves the
  // old text standing.
  if (mode < kModeCount) SetWindowTextW(m_description.Handle(), kDescriptions[mode]);
}

void CDlgSetings::RefreshMode() {
  const std::uint32_t mode = g_options.GetSettings();
  g_autoCloseCounter = 0;
  if (mode < kModeCount) {
    ShowDescription(mode);
    // Goes through all the buttons, so the one marked before is cleared as well. For mode 2 the
    // workstation button is checked and 0, 1 and 3 are unchecked.
    for (std::uint32_t m = 0; m < kModeCount; ++m)
      CheckDlgButton(m_hwnd, kModeButtons[m], m == mode ? BST_CHECKED : BST_UNCHECKED);
  }
}

void CDlgSetings::OnModeChosen(std::uint32_t mode) {
  if (!platform::IsAdministrator()) {
    // Returns only when no relaunch took place: the stored mode is shown again.
    AdminRightsRelaunch(L"progsettings");
    // The click has already moved the radio mark, so it is put back from the stored mode.
    RefreshMode();
    AnnounceSettingsChanged();
    return;
  }
  g_autoCloseCounter = 0;
  // Stored before the service is told, so that it reads the new mode.
  g_options.SetSettings(mode);
  ShowDescription(mode);
  // A stopped or missing service simply does not hear it; nothing is shown.
  NotifyService(kControlReload);
  // Custom mode leads on to the advanced page by posting the parent the command of that page's
  // button. Posting, unlike sending, lets this click handler return before the parent acts on it.
  if (mode == kModeCustom) PostMessageW(GetParent(m_hwnd), WM_COMMAND, MAKEWPARAM(ID_PAGE_ADVANCED, BN_CLICKED), 0);
}

void CDlgSetings::OnSaveProfile() {
  g_autoCloseCounter = 0;
  const std::wstring path = AskProfilePath(true);
  if (!path.empty()) ExportProfile(g_options, path);
  // Reset a second time because the file dialog may have been open for a long while since the
  // first.
  g_autoCloseCounter = 0;
}

void CDlgSetings::OnLoadProfile() {
  g_autoCloseCounter = 0;
  const std::wstring path = AskProfilePath(false);
  // The service picks the loaded values up by its own periodic re-reading.
  if (!path.empty()) ImportProfile(g_options, path);
  // Runs after a cancel too, where it shows the unchanged stored mode again.
  RefreshMode();
  AnnounceSettingsChanged();
  g_autoCloseCounter = 0;
}

bool CDlgSetings::OnCommand(WORD id, WORD code, HWND) {
  if (code != BN_CLICKED) return false;
  // The loop index is the mode value itself, because kModeButtons is ordered by it; identifiers
  // that match no mode fall through to the profile buttons.
  for (std::uint32_t mode = 0; mode < kModeCount; ++mode) {
    if (id == kModeButtons[mode]) {
      OnModeChosen(mode);
      return true;
    }
  }
  switch (id) {
    case IDC_MODE_SAVE_PROFILE:
      OnSaveProfile();
      return true;
    case IDC_MODE_LOAD_PROFILE:
      OnLoadProfile();
      return true;
    default:
      return false;
  }
}

HBRUSH CDlgSetings::OnCtlColor(HDC dc, HWND control, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  const skin::Resources& look = skin::Get();
  return skin::PageControlColours(dc, IsModeButton(GetDlgCtrlID(control)) ? look.optionBrush : look.hollowBrush);
}

void CDlgSetings::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_SETTINGS, L"Settings");
  const skin_layout::Rect& profiles = skin_layout::kProfilesPicture;
  skin::DrawBitmap(dc, IDB_PICTURE_PROFILES, profiles.x, profiles.y, profiles.width, profiles.height);
  skin::DrawHeading(dc, L"Profile Management", 105, 250, 450, 270);
  skin::DrawBitmapStretched(dc, IDB_SEPARATOR, 105, 268, 400, 1);
}
