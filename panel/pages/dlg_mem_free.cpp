/*
 * Shows the Furlex switch, the memory floor and the optimisation hours, and stores each change in
 * g_options at once. LoadSettings fills the controls from the stored values, and UpdateLabels then
 * writes the hours position back, so opening the page already stores something unless that setting
 * is pinned. The radio buttons and the check box each store their own flag, whereas a slider
 * movement stores both slider values and turns Furlex on, except for pinned settings. The floor
 * limit found at load time serves every later movement, so a load has to come first.
 */
#include "panel/pages/dlg_mem_free.h"

#include <commctrl.h>

#include <initializer_list>
#include <optional>

#include "memengine/mem_status.h"
#include "panel/pages/adv_limits.h"
#include "panel/panel_globals.h"
#include "panel/skin.h"
#include "resources/resource_tw.h"
#include "settings/prg_options.h"

namespace {

const wchar_t kHelpText[] =
    L"With Memory Furlex you always have a continous supply of Free RAM. It takes care of memory leaks and "
    L"fragmentation of memory. It reorganizes your system memory and gives you a best performance.\r\n\r\n"
    L"By default, Memory Furlex Plus engine is enabled and set to keep free about one fourth of your total System "
    L"RAM.\r\n\r\n"
    L"Memory Furlex can also optimize system and improve performance by defragging memory and repairing leaks. "
    L"Recommended (1-2 hours).";
const wchar_t kFurlexTip[] =
    L"Tidewarden assists you in controlling the amount of RAM to be always available. If free memory falls below the "
    L"lower limit, Memory Furlex gets activated and frees the memory. Recommended On.";
const wchar_t kEnableTip[] =
    L"Enables Memory Furlex Plus. Tidewarden uses internally the award winning Memory Furlex Plus engine. You will "
    L"get auto-protection in case of low memory. Recomended On.";
const wchar_t kDisableTip[] =
    L"Disables Memory Furlex Plus. Memory Furlex Plus will not be activated in case of low memory situations.";
const wchar_t kFloorTip[] =
    L"Adjust here the amount of RAM that should always be available. It should normally be in between 1/4 and 1/5 of "
    L"your total System Memory.";

// The controls that follow the Furlex switch.
constexpr CSkinPage::PolicyControl kPolicyControls[] = {
    {SettingId::MemoryFurlexPlus, IDC_FURLEX_ENABLE},   {SettingId::MemoryFurlexPlus, IDC_FURLEX_DISABLE},
    {SettingId::RamAvailable, IDC_FURLEX_FLOOR_SLIDER}, {SettingId::IsAutoOptHour, IDC_FURLEX_AUTO_OPTIMIZE},
    {SettingId::AutoOptHour, IDC_FURLEX_HOURS_SLIDER}};
// The two radio buttons are left out on purpose: they must stay usable while Furlex is off, or it
// could not be switched on again here.
constexpr int kFurlexGroup[] = {IDC_FURLEX_HOURS_LABEL, IDC_FURLEX_HOURS_SLIDER, IDC_FURLEX_AUTO_OPTIMIZE,
                                IDC_FURLEX_FLOOR_LABEL, IDC_FURLEX_FLOOR_RIGHT,  IDC_FURLEX_FLOOR_SLIDER};

void SetSliderRange(HWND slider, int minimum, int maximum) {
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(minimum, maximum));
}
// Once a range is set, the trackbar moves a position outside it to the nearest end.
void SetSliderPosition(HWND slider, std::uint32_t position) {
  SendMessageW(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
}
std::uint32_t SliderPosition(HWND slider) {
  const LRESULT position = SendMessageW(slider, TBM_GETPOS, 0, 0);
  return position < 0 ? 0 : static_cast<std::uint32_t>(position);
}

}  // namespace

CDlgMemFree::CDlgMemFree() : CSkinPage(IDD_MEMORY_FURLEX) {}

BOOL CDlgMemFree::OnInitDialog() {
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_HELP, kHelpText);
  // LoadSettings reaches the sliders through these objects, so they are attached before it runs.
  m_floorSlider.AttachDlgItem(m_hwnd, IDC_FURLEX_FLOOR_SLIDER);
  m_hoursSlider.AttachDlgItem(m_hwnd, IDC_FURLEX_HOURS_SLIDER);
  m_floorLabel.AttachDlgItem(m_hwnd, IDC_FURLEX_FLOOR_LABEL);
  m_floorLimitLabel.AttachDlgItem(m_hwnd, IDC_FURLEX_FLOOR_RIGHT);
  m_hoursLabel.AttachDlgItem(m_hwnd, IDC_FURLEX_HOURS_LABEL);
  skin::PlaceTemplateControls(m_hwnd, IDD_MEMORY_FURLEX);
  m_toolTip.Create(m_hwnd);
  m_toolTip.SetFont(g_dialogFont, true);

  LoadSettings(true);

  m_toolTip.SetMaxTipWidth(216);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_FURLEX_ENABLE), kFurlexTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_FURLEX_DISABLE), kFurlexTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_FURLEX_ENABLE), kEnableTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_FURLEX_DISABLE), kDisableTip);
  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_FURLEX_FLOOR_SLIDER), kFloorTip);

  // This must follow LoadSettings. Before that the hours slider does not yet stand at the stored
  // hours, and UpdateLabels would store whatever position it had.
  UpdateLabels();
  return TRUE;
}

void CDlgMemFree::OnSettingsChanged() {
  if (!m_hwnd) return;
  // The floor slider keeps the range it got in OnInitDialog; only its position and the limit are
  // renewed.
  LoadSettings(false);
  UpdateLabels();
}

void CDlgMemFree::LoadSettings(bool setFloorRange) {
  CMemStatus snapshot;
  snapshot.Refresh();
  // The limit is needed for the floor position below and is kept for OnSliderMoved, which turns
  // positions back into MB with it. A movement thus uses the same limit that the right-hand label
  // shows.
  m_floorLimit = FloorLimit(snapshot.TotalBytes);
  NotePinnedOnLoad();
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_FLOOR_RIGHT, MegabytesLabel(m_floorLimit).c_str());

  if (setFloorRange) SetSliderRange(m_floorSlider.Handle(), kFloorSliderMin, kFloorSliderMax);
  const std::uint32_t floor = g_options.GetRamAvailable();
  // With a limit of 2000 MB and a stored floor of 200 MB the position comes to 5, and the slider
  // stands at its lowest step, 11. The label below still shows the 200 MB.
  SetSliderPosition(m_floorSlider.Handle(), FloorPosition(floor, m_floorLimit));
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_FLOOR_LABEL, MegabytesLabel(floor).c_str());

  // Any value but 0 counts as on, and the two radio buttons are always set as opposites.
  const bool furlex = g_options.GetMemoryFurlexPlus() != 0;
  CheckDlgButton(m_hwnd, IDC_FURLEX_ENABLE, furlex ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hwnd, IDC_FURLEX_DISABLE, furlex ? BST_UNCHECKED : BST_CHECKED);

  // Hours need no scaling, since the position is the number of hours itself. The range goes first
  // so that the position is held to it.
  SetSliderRange(m_hoursSlider.Handle(), kHoursSliderMin, kHoursSliderMax);
  const std::uint32_t hours = g_options.GetAutoOptHour();
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_HOURS_LABEL, HoursLabel(hours).c_str());
  SetSliderPosition(m_hoursSlider.Handle(), hours);

  // While Furlex is off the box is shown clear, but the stored choice is not touched;
  // OnFurlexRadio brings it back from there.
  const bool autoOptimize = furlex && g_options.GetIsAutoOptHour() != 0;
  CheckDlgButton(m_hwnd, IDC_FURLEX_AUTO_OPTIMIZE, autoOptimize ? BST_CHECKED : BST_UNCHECKED);
  EnableFurlexGroup(furlex);
}

// The loop ignores policies, so the pass after it has to disable the pinned controls again.
// Reversing the two would leave pinned controls usable while Furlex is on.
void CDlgMemFree::EnableFurlexGroup(bool enable) {
  for (int id : kFurlexGroup) EnableWindow(GetDlgItem(m_hwnd, id), enable ? TRUE : FALSE);
  DisablePinnedControls(kPolicyControls);
}

// Despite its name this also writes: the hours slider's position goes into AutoOptHour. The slider
// must therefore already show the right hours when this is called.
void CDlgMemFree::UpdateLabels() {
  g_autoCloseCounter = 0;
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_FLOOR_LABEL, MegabytesLabel(g_options.GetRamAvailable()).c_str());
  const std::optional<std::uint32_t> hours =
      StoreFurlexHours(g_options, SliderPosition(m_hoursSlider.Handle()), ShownPinned());
  // An empty answer means the hours are pinned, and the label keeps the text that LoadSettings
  // gave it.
  if (hours) SetDlgItemTextW(m_hwnd, IDC_FURLEX_HOURS_LABEL, HoursLabel(*hours).c_str());
  SetDlgItemTextW(m_hwnd, IDC_FURLEX_FLOOR_LABEL, MegabytesLabel(g_options.GetRamAvailable()).c_str());
}

void CDlgMemFree::OnFurlexRadio(bool enable) {
  g_autoCloseCounter = 0;
  g_options.SetMemoryFurlexPlus(enable ? 1 : 0);
  if (enable) {
    // The check box was shown clear while Furlex was off; it shows the stored
    // choice again, so that its next click visibly flips it.
    CheckDlgButton(m_hwnd, IDC_FURLEX_AUTO_OPTIMIZE,
                   g_options.GetIsAutoOptHour() != 0 ? BST_CHECKED : BST_UNCHECKED);
  }
  // The group follows the button that was clicked, whereas LoadSettings takes the state from the
  // stored flag.
  EnableFurlexGroup(enable);
}

void CDlgMemFree::OnAutoOptimizeBox() {
  g_autoCloseCounter = 0;
  // The new state comes from the stored value, not from the box.
  const std::uint32_t stored = g_options.SetIsAutoOptHour(g_options.GetIsAutoOptHour() == 0 ? 1 : 0);
  // The box shows what the setter returned, so it matches the stored state even if that is not the
  // one asked for.
  CheckDlgButton(m_hwnd, IDC_FURLEX_AUTO_OPTIMIZE, stored != 0 ? BST_CHECKED : BST_UNCHECKED);
  // The hours slider can be used only while automatic optimisation is on. The policy pass must
  // follow, because this line could enable a slider whose setting is pinned.
  EnableWindow(m_hoursSlider.Handle(), stored != 0 ? TRUE : FALSE);
  DisablePinnedControls(kPolicyControls);
}

// Either slider leads here, and both positions are stored. With a limit of 2000 MB, floor position
// 27 asks for 27 x 2000 / 54 = 1000 MB.
void CDlgMemFree::OnSliderMoved() {
  g_autoCloseCounter = 0;
  const FurlexStored stored = StoreFurlexSliders(g_options, SliderPosition(m_floorSlider.Handle()), m_floorLimit,
                                                 SliderPosition(m_hoursSlider.Handle()), ShownPinned());
  // A control that shows a policy's value keeps what it showed.
  if (stored.floorMb)
    SetDlgItemTextW(m_hwnd, IDC_FURLEX_FLOOR_LABEL, MegabytesLabel(g_options.GetRamAvailable()).c_str());
  if (stored.hours) SetDlgItemTextW(m_hwnd, IDC_FURLEX_HOURS_LABEL, HoursLabel(*stored.hours).c_str());
  // A movement switches Furlex on, so the radio buttons are brought into line; if the flag is
  // pinned they stay as they are. CheckDlgButton sends no click notice, so OnFurlexRadio does not
  // run from here.
  if (stored.furlex) {
    CheckDlgButton(m_hwnd, IDC_FURLEX_ENABLE, *stored.furlex != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_hwnd, IDC_FURLEX_DISABLE, *stored.furlex != 0 ? BST_UNCHECKED : BST_CHECKED);
  }
}

bool CDlgMemFree::OnCommand(WORD id, WORD code, HWND) {
  // Buttons can send other notices, such as focus changes, and those must not store anything.
  if (code != BN_CLICKED) return false;
  switch (id) {
    case IDC_FURLEX_ENABLE:
      OnFurlexRadio(true);
      return true;
    case IDC_FURLEX_DISABLE:
      OnFurlexRadio(false);
      return true;
    case IDC_FURLEX_AUTO_OPTIMIZE:
      OnAutoOptimizeBox();
      return true;
    default:
      return false;
  }
}

bool CDlgMemFree::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The reload runs only on showing, and the message then still goes on to the base class. A
  // scroll message is dealt with here and does not reach the base class.
  if (message == WM_SHOWWINDOW && wParam) ReloadIfPinningChanged();
  if (message != WM_HSCROLL) return CSkinPage::OnMessage(message, wParam, lParam, result);
  OnSliderMoved();
  return false;
}

HBRUSH CDlgMemFree::OnCtlColor(HDC dc, HWND control, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  const skin::Resources& r = skin::Get();
  // Controls not named in the switch, such as the labels, keep this brush.
  HBRUSH brush = r.hollowBrush;
  switch (GetDlgCtrlID(control)) {
    case IDC_FURLEX_FLOOR_SLIDER:
    case IDC_FURLEX_HOURS_SLIDER:
      brush = r.sliderBrush;
      break;
    case IDC_FURLEX_ENABLE:
    case IDC_FURLEX_DISABLE:
    case IDC_FURLEX_AUTO_OPTIMIZE:
      brush = r.optionBrush;
      break;
    default:
      break;
  }
  return skin::PageControlColours(dc, brush);
}

void CDlgMemFree::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_FURLEX, L"Memory Furlex Plus");
  // One groove for each of the two sliders, at heights that have to match the sliders' places.
  for (int y : {130, 190}) skin::DrawSliderGroove(dc, y);
}
