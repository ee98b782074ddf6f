/*
 * Offers a set of check boxes that each switch a Windows tuning value in the registry.
 * OnInitDialog loads m_switches from g_tuningRegistry, shows each box from it, and enables the
 * boxes according to the user's rights. A click passes from OnCommand through IsBox to OnBox,
 * which either lets m_switches write the change or, without rights, restores the box and offers a
 * restart. The box on screen follows m_switches, not the check state that the click itself
 * produced.
 */
#include "panel/pages/dlg_reg_set.h"

#include <initializer_list>

#include "panel/panel_globals.h"
#include "panel/pc_app.h"
#include "panel/skin.h"
#include "platform/registry.h"
#include "platform/rights.h"
#include "resources/resource_tw.h"
#include "settings/registry.h"

namespace {

// The registry object of the tuning switches, made when tw starts: it opens the
// keys for reading and writing with administrative rights, for reading only
// without them.
CRegistry g_tuningRegistry(platform::kHiveLocalMachine);

// Passed to AdminRightsRelaunch so that the restarted panel comes back to this page.
const wchar_t kOptionCommand[] = L"tunewindow";

struct BoxTip {
  TuningBox box;
  const wchar_t* text;
};
const BoxTip kTips[] = {
    {TuningBox::LargeSystemCache,
     L"Makes more room for cache in memory. The main effect of this it allows the computer to cache the OS Kernel to "
     L"memory, making the OS more responsive. There is slightly higher RAM consumtion but more speed. Recommended "
     L"On."},
    {TuningBox::NtfsDisableLastAccessUpdate,
     L"Windows updates the LastAccess time stamp on each directory it access on NTFS volume. Therefore, if there are "
     L"a large number of directories, this can affect performance. This tweak disables this feature. Recommended "
     L"On."},
    {TuningBox::DisablePagingExecutive,
     L"When enabled it forces the core Windows NT system to be kept in memory and not paged to disk. This improves "
     L"performance and less disk activity. Recommended."},
    {TuningBox::NtfsDisable8dot3NameCreation,
     L"Forces the NTFS Volumes to stop creating legacy 8.3 short file names for there respective long file names. "
     L"This increases the performance on heavily used NTFS partitions but also affects very old 16 bit "
     L"applications. Recommended On."},
    {TuningBox::WorkerThreads,
     L"This setting forces windows to create additional threads in advance. During critical work load creating a "
     L"system thread may take more time. Recommended On."},
};

// The texts that OnMainFontSet puts into the page's own font; a description missing here would not
// receive it.
constexpr int kDescriptions[] = {IDC_TUNE_LARGE_CACHE_TEXT, IDC_TUNE_PAGING_EXECUTIVE_TEXT,
                                 IDC_TUNE_LAST_ACCESS_TEXT, IDC_TUNE_WORKER_THREADS_TEXT,
                                 IDC_TUNE_SHORT_NAMES_TEXT};

// A TuningBox value is the identifier of its check box, so it converts both ways by a plain cast;
// OnCommand relies on that for the way back.
int BoxId(TuningBox box) { return static_cast<int>(box); }

// Guards the cast in OnCommand: an identifier that is not in kTuningBoxes must not be turned into
// a TuningBox.
bool IsBox(int id) {
  for (TuningBox box : kTuningBoxes)
    if (BoxId(box) == id) return true;
  return false;
}

ui::Font MakeDescriptionFont() {
  LOGFONTW font{};
  // A negative height asks for a character height of 12 pixels; a positive one would count the
  // internal leading as well and give smaller letters.
  font.lfHeight = -12;
  font.lfWeight = FW_NORMAL;
  font.lfQuality = PROOF_QUALITY;
  lstrcpynW(font.lfFaceName, L"Arial", LF_FACESIZE);
  return ui::Font(CreateFontIndirectW(&font));
}

}  // namespace

CDlgRegSet::CDlgRegSet() : CSkinPage(IDD_WINDOWS_TUNING) {}

BOOL CDlgRegSet::OnInitDialog() {
  m_toolTip.Create(m_hwnd);
  skin::PlaceTemplateControls(m_hwnd, IDD_WINDOWS_TUNING);
  m_toolTip.SetFont(g_dialogFont, true);

  // Must come before the ShowBox loop, which reads the checked states from m_switches.
  m_switches.Load(g_tuningRegistry);
  for (TuningBox box : kTuningBoxes) ShowBox(box);

  m_toolTip.SetMaxTipWidth(289);
  for (const BoxTip& tip : kTips) m_toolTip.AddTool(GetDlgItem(m_hwnd, BoxId(tip.box)), tip.text);

  m_descriptionFont = MakeDescriptionFont();
  const BOOL rights = platform::IsAdministrator() ? TRUE : FALSE;
  for (TuningBox box : kTuningBoxes) EnableWindow(GetDlgItem(m_hwnd, BoxId(box)), rights);
  return TRUE;
}

void CDlgRegSet::OnMainFontSet() {
  // The font is made late in OnInitDialog, so a call that comes earlier finds none and changes
  // nothing.
  if (!m_hwnd || !m_descriptionFont) return;
  for (int id : kDescriptions)
    SendDlgItemMessageW(m_hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_descriptionFont.Get()), TRUE);
}

void CDlgRegSet::ShowBox(TuningBox box) {
  CheckDlgButton(m_hwnd, BoxId(box), m_switches.Checked(box) ? BST_CHECKED : BST_UNCHECKED);
}

void CDlgRegSet::OnBox(TuningBox box) {
  g_autoCloseCounter = 0;
  if (!platform::IsAdministrator()) {
    // Nothing changes here: the box goes back to what it showed (an automatic
    // check box has already flipped itself) and the restart with rights is
    // offered, which opens this page again.
    ShowBox(box);
    AdminRightsRelaunch(kOptionCommand);
    return;
  }
  // The returned state is shown, not the one the check box took by itself, so the box agrees with
  // m_switches after the click.
  const bool checked = m_switches.Click(box, g_tuningRegistry);
  CheckDlgButton(m_hwnd, BoxId(box), checked ? BST_CHECKED : BST_UNCHECKED);
}

bool CDlgRegSet::OnCommand(WORD id, WORD code, HWND) {
  if (code != BN_CLICKED || !IsBox(id)) return false;
  OnBox(static_cast<TuningBox>(id));
  return true;
}

HBRUSH CDlgRegSet::OnCtlColor(HDC dc, HWND control, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  const int id = GetDlgCtrlID(control);
  // The note is not a switch but gets the same brush as the boxes.
  const bool option = IsBox(id) || id == IDC_TUNE_NOTE;
  return skin::PageControlColours(dc, option ? skin::Get().optionBrush : skin::Get().hollowBrush);
}

void CDlgRegSet::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_TUNING, L"Fine Tune your Windows System");
}
