/*
 * Presents the DataSafe setting as a pair of radio buttons and stores a choice as soon as it is
 * clicked. OnInitDialog places the controls, reads the stored value from g_options, lets
 * ShowChoice mark the matching button and attaches the tips. From then on a click arrives in
 * OnCommand, which writes g_options and calls ShowChoice again. The page holds no copy of the
 * setting, so the stored value and the two buttons have to be changed together.
 */
#include "panel/pages/dlg_mem_safe.h"

#include "panel/panel_globals.h"
#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "settings/prg_options.h"

namespace {

const wchar_t kHelpText[] =
    L"Tidewarden's Data Safe feature provides safety of Data. Windows uses its cache for reading and writing to disk. "
    L"Windows does not write data immediately to disk as writing multiple times takes more time instead of writing "
    L"once. Data remains in System Cache waiting for next hit.\r\n\r\n"
    L"During this wait period, if the system fails due to an application error, a power failure, or the system is "
    L"accidentally turned off by the user, all data in the cache is lost.\r\n\r\n"
    L"But with data safe option data is written to disk soon without any risk of Data Loss. With Data Safe "
    L"Tidewarden  searches memory for each and every chunk of data not saved and  saves that data to disk. It not "
    L"only saves memory as it releases cache but also provides the most DATA SAFE.";
const wchar_t kDataSafeTip[] =
    L"The data safe option permits data writing to disk immediately without any risk of Data Loss. Tidewarden "
    L"searches memory for each and every chunk of data not saved and saves it to disk free precious memory used.";
const wchar_t kEnableTip[] =
    L"Enables Data Safe. Recommended On. It not only provides safety but also improves performance. It frees any "
    L"precious memory used by cache and by that reducing cache misses.";
// Both buttons stand under the same setting because the pair edits one value; a button left out of
// this table would not be passed to DisablePinnedControls.
constexpr CSkinPage::PolicyControl kPolicyControls[] = {{SettingId::DataSafe, IDC_DATA_SAFE_ENABLE},
                                                        {SettingId::DataSafe, IDC_DATA_SAFE_DISABLE}};
const wchar_t kDisableTip[] = L"Turns Data Safe Off. It reverts back to default system settings. Not Recommended.";

}  // namespace

CDlgMemSafe::CDlgMemSafe() : CSkinPage(IDD_DATA_SAFE) {}

// Sets both buttons on every call, since CheckDlgButton touches just the one it names.
// ShowChoice(false) clears Enable and checks Disable, so exactly one of them ends up marked.
void CDlgMemSafe::ShowChoice(bool enabled) {
  CheckDlgButton(m_hwnd, IDC_DATA_SAFE_ENABLE, enabled ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, IDC_DATA_SAFE_DISABLE, enabled ? BST_UNCHECKED : BST_CHECKED);
}

BOOL CDlgMemSafe::OnInitDialog() {
  skin::PlaceTemplateControls(m_hwnd, IDD_DATA_SAFE);
  m_toolTip.Create(m_hwnd);
  m_toolTip.SetFont(g_dialogFont, true);
  // Any nonzero stored value shows as enabled, while a click stores exactly 1 or 0.
  ShowChoice(g_options.GetDataSafe() != 0);
  m_toolTip.SetMaxTipWidth(216);
  SetDlgItemTextW(m_hwnd, IDC_DATA_SAFE_HELP, kHelpText);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_DATA_SAFE_ENABLE), kDataSafeTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_DATA_SAFE_ENABLE), kEnableTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_DATA_SAFE_DISABLE), kDisableTip);
  DisablePinnedControls(kPolicyControls);
  return TRUE;
}

bool CDlgMemSafe::OnCommand(WORD id, WORD code, HWND) {
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_DATA_SAFE_ENABLE:
      g_autoCloseCounter = 0;
      g_options.SetDataSafe(1);
      ShowChoice(true);
      return true;
    case IDC_DATA_SAFE_DISABLE:
      g_options.SetDataSafe(0);
      ShowChoice(false);
      g_autoCloseCounter = 0;
      return true;
    default:
      return false;
  }
}

HBRUSH CDlgMemSafe::OnCtlColor(HDC dc, HWND control, UINT kind) {
  // Returning before GetDlgCtrlID leaves the dialog's own background without a brush from here;
  // the lines below deal with child controls.
  if (kind == CTLCOLOR_DLG) return nullptr;
  const int id = GetDlgCtrlID(control);
  const bool option = id == IDC_DATA_SAFE_ENABLE || id == IDC_DATA_SAFE_DISABLE;
  return skin::PageControlColours(dc, option ? skin::Get().optionBrush : skin::Get().hollowBrush);
}

void CDlgMemSafe::PaintDecoration(HDC dc) { skin::DrawPageSkin(dc, IDB_PICTURE_DATA_SAFE, L"Data Safe"); }
