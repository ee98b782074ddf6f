/*
 * Loads three stored settings into sliders and labels and writes them back when a slider moves.
 * Values go from g_options through the limit arithmetic to positions, and return through
 * StoreAdvancedSliders, whose answers become the label texts. The ceiling limit is worked out
 * afresh for each load and movement, not kept in a member. Each load notes the pinned settings
 * first, because a later movement consults them to decide what it may store. Enabled states are
 * handled apart from the values, when the page is shown or hidden.
 */
#include "panel/pages/dlg_adv_set.h"

#include <commctrl.h>

#include <initializer_list>
#include <string>

#include "memengine/mem_status.h"
#include "panel/pages/adv_limits.h"
#include "panel/panel_globals.h"
#include "panel/skin.h"
#include "platform/rights.h"
#include "resources/resource_tw.h"
#include "settings/operating_mode.h"
#include "settings/prg_options.h"

namespace {

const wchar_t kCeilingTip[] =
    L"Maximum Cache Size. System Cache will not grow beyond size specified here. Do not specify too low  size as it "
    L"may degrade performace. Suitable Size is in between half and three fourth of total Memory.";
const wchar_t kShareTip[] =
    L"Cache Size Based on Avialable Memory. System Cache Grows Rapidly. This settings keeps cache size limited to "
    L"available memory. Can normally be set to 90%";
const wchar_t kIntervalTip[] =
    L"Timer interval to flush the buffered data to disk. Normally it should be in between 15 to 25 Seconds. Setting "
    L"to low may be good for safety but will degrade performace.";
const wchar_t kDefaultIntervalTip[] = L"Set's default time interval";
const wchar_t kRightsNotice[] = L"Tidewarden requires Administrative Rights to function properly.\r\n";

constexpr int kShareSliderMin = 5;
constexpr int kShareSliderMax = CPrgOptions::kBasedOnRamLimit;
constexpr int kShareTickFrequency = 14;
constexpr int kCeilingTickFrequency = 3;
constexpr int kIntervalSliderMin = 1;
constexpr int kIntervalSliderMax = 25;
constexpr int kDefaultInterval = 15;

// TBM_SETRANGE carries both ends in one LPARAM, so each must fit in 16 bits.
void SetSliderRange(HWND slider, int minimum, int maximum) {
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(minimum, maximum));
}
void SetSliderPosition(HWND slider, std::uint32_t position) {
  SendMessageW(slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(position));
}
// A negative answer becomes 0; cast directly, it would turn into a huge position and then a huge
// stored value.
std::uint32_t SliderPosition(HWND slider) {
  const LRESULT position = SendMessageW(slider, TBM_GETPOS, 0, 0);
  return position < 0 ? 0 : static_cast<std::uint32_t>(position);
}

// The interval slider has no entry because no policy pins that setting.
constexpr CSkinPage::PolicyControl kPolicyControls[] = {{SettingId::MaxCacheSize, IDC_ADV_CEILING_SLIDER},
                                                        {SettingId::BasedOnRam, IDC_ADV_SHARE_SLIDER}};

}  // namespace

CDlgAdvSet::CDlgAdvSet() : CSkinPage(IDD_ADVANCED) {}

std::uint32_t CDlgAdvSet::CurrentCeilingLimit() {
  CMemStatus snapshot;
  snapshot.Refresh();
  return CacheCeilingLimit(snapshot.TotalBytes);
}

void CDlgAdvSet::LoadCeiling(std::uint32_t limit) {
  // The label shows the ceiling as read, even when it is lowered just below.
  const std::uint32_t stored = g_options.GetMaxCacheSize();
  const std::wstring loaded = CeilingLoadedLabel(stored);
  std::uint32_t lowered = 0;
  // Loading can therefore change the stored setting without any slider movement.
  if (CeilingNeedsLowering(stored, limit, lowered)) g_options.SetMaxCacheSize(lowered);
  // The ceiling is read again because it may just have been lowered. With a limit of 512000 KB and
  // a stored 600000 KB, the setter is given 511936 KB; if it holds that, the slider goes to
  // position 63 while the label still shows the 600000 KB.
  SetSliderPosition(m_ceilingSlider.Handle(), CeilingPosition(g_options.GetMaxCacheSize(), limit));
  SetDlgItemTextW(m_hwnd, IDC_ADV_CEILING_LABEL, loaded.c_str());
  SetDlgItemTextW(m_hwnd, IDC_ADV_CEILING_RIGHT, CeilingRightEndLabel(limit).c_str());
  SetDlgItemTextW(m_hwnd, IDC_ADV_CEILING_LEFT, CeilingLeftEndLabel(limit).c_str());
}

// The label shows the value as read, while the trackbar moves a position outside its range to the
// nearest end. The two can differ until the next movement.
void CDlgAdvSet::ShowShare(std::uint32_t basedOnRam) {
  SetDlgItemTextW(m_hwnd, IDC_ADV_SHARE_LABEL, ShareLabel(basedOnRam).c_str());
  SetSliderPosition(m_shareSlider.Handle(), basedOnRam);
}

void CDlgAdvSet::ShowInterval(std::uint32_t cacheCheck) {
  SetDlgItemTextW(m_hwnd, IDC_ADV_INTERVAL_LABEL, IntervalLabel(cacheCheck).c_str());
  SetSliderPosition(m_intervalSlider.Handle(), cacheCheck);
}

BOOL CDlgAdvSet::OnInitDialog() {
  const std::uint32_t limit = CurrentCeilingLimit();
  m_toolTip.Create(m_hwnd);
  // The helpers below send their messages through these objects' handles, so the controls are
  // attached before any range or position is set.
  m_ceilingSlider.AttachDlgItem(m_hwnd, IDC_ADV_CEILING_SLIDER);
  m_shareSlider.AttachDlgItem(m_hwnd, IDC_ADV_SHARE_SLIDER);
  m_intervalSlider.AttachDlgItem(m_hwnd, IDC_ADV_INTERVAL_SLIDER);
  m_ceilingLabel.AttachDlgItem(m_hwnd, IDC_ADV_CEILING_LABEL);
  m_ceilingRightEnd.AttachDlgItem(m_hwnd, IDC_ADV_CEILING_RIGHT);
  m_shareLabel.AttachDlgItem(m_hwnd, IDC_ADV_SHARE_LABEL);
  m_intervalLabel.AttachDlgItem(m_hwnd, IDC_ADV_INTERVAL_LABEL);
  skin::PlaceTemplateControls(m_hwnd, IDD_ADVANCED);

  // The range is set before ShowShare runs, so that the position is held to these ends and not to
  // the trackbar's default ones.
  SetSliderRange(m_shareSlider.Handle(), kShareSliderMin, kShareSliderMax);
  SendMessageW(m_shareSlider.Handle(), TBM_SETTICFREQ, kShareTickFrequency, 0);

  NotePinnedOnLoad();
  LoadCeiling(limit);
  // The range comes after the position: a position below the range's start
  // moves up to it.
  SetSliderRange(m_ceilingSlider.Handle(), kCeilingSliderMin, kCeilingSliderMax);
  SendMessageW(m_ceilingSlider.Handle(), TBM_SETTICFREQ, kCeilingTickFrequency, 0);

  // The picture and the place are set only if the button could be created; the page loads without
  // it otherwise.
  if (m_defaultIntervalButton.CreateButton(m_hwnd, IDC_ADV_DEFAULT_INTERVAL)) {
    m_defaultIntervalButton.LoadBitmap(IDB_DEFAULT_INTERVAL);
    skin::MoveTo(m_defaultIntervalButton.Handle(), skin_layout::kDefaultIntervalButton);
  }

  ShowShare(g_options.GetBasedOnRam());
  SetSliderRange(m_intervalSlider.Handle(), kIntervalSliderMin, kIntervalSliderMax);
  ShowInterval(g_options.GetCacheCheck());

  m_toolTip.SetFont(g_dialogFont, true);
  m_toolTip.SetMaxTipWidth(216);
  for (int id : {IDC_ADV_CEILING_SLIDER, IDC_ADV_CEILING_RIGHT, IDC_ADV_CEILING_LABEL})
    m_toolTip.AddTool(GetDlgItem(m_hwnd, id), kCeilingTip);
  for (int id : {IDC_ADV_SHARE_SLIDER, IDC_ADV_SHARE_LABEL}) m_toolTip.AddTool(GetDlgItem(m_hwnd, id), kShareTip);
  for (int id : {IDC_ADV_INTERVAL_SLIDER, IDC_ADV_INTERVAL_LABEL})
    m_toolTip.AddTool(GetDlgItem(m_hwnd, id), kIntervalTip);
  m_toolTip.AddTool(m_defaultIntervalButton.Handle(), kDefaultIntervalTip);

  // The notice goes in front of the template's own explanation, of which at most 1023 characters
  // are kept. Disabling the page window itself also blocks input to its children, so EnableByMode
  // can enable single controls later without making them usable.
  if (!platform::IsAdministrator()) {
    wchar_t previous[1024] = L"";
    GetDlgItemTextW(m_hwnd, IDC_ADV_EXPLANATION, previous, 1024);
    const std::wstring text = std::wstring(kRightsNotice) + previous;
    SetDlgItemTextW(m_hwnd, IDC_ADV_EXPLANATION, text.c_str());
    EnableWindow(m_hwnd, FALSE);
  }
  return TRUE;
}

void CDlgAdvSet::OnSettingsChanged() {
  // Without a window there is nothing to refresh; OnInitDialog reads the settings when the page is
  // created.
  if (!m_hwnd) return;
  NotePinnedOnLoad();
  // The slider's range still stands from OnInitDialog, so a position below 5 moves up to 5 as it
  // is set.
  LoadCeiling(CurrentCeilingLimit());
  ShowShare(g_options.GetBasedOnRam());
  ShowInterval(g_options.GetCacheCheck());
}

// The policy pass has to come last: in custom mode the loop enables the sliders of pinned settings
// too, and the pass disables them again.
void CDlgAdvSet::EnableByMode() {
  const BOOL custom = g_options.GetSettings() == kModeCustom ? TRUE : FALSE;
  for (int id : {IDC_ADV_CEILING_RIGHT, IDC_ADV_SHARE_SLIDER, IDC_ADV_CEILING_SLIDER, IDC_ADV_INTERVAL_SLIDER,
                 IDC_ADV_INTERVAL_LABEL, IDC_ADV_SHARE_LABEL, IDC_ADV_CEILING_LABEL, IDC_ADV_DEFAULT_INTERVAL})
    EnableWindow(GetDlgItem(m_hwnd, id), custom);
  DisablePinnedControls(kPolicyControls);
}

// The handler does not look at which slider moved; it reads all three and stores them together.
// The labels use what the setters return, so they show the value held even where it differs from
// the position. For example, with a limit of 512000 KB, position 10 asks for 80000 KB, which the
// label shows as 78 MB if the setter keeps it.
void CDlgAdvSet::OnSliderMoved() {
  g_autoCloseCounter = 0;
  AdvancedSliders sliders;
  sliders.ceilingPosition = SliderPosition(m_ceilingSlider.Handle());
  sliders.share = SliderPosition(m_shareSlider.Handle());
  sliders.interval = SliderPosition(m_intervalSlider.Handle());
  // A slider that shows a policy's value keeps its label as loaded.
  const AdvancedStored stored = StoreAdvancedSliders(g_options, sliders, CurrentCeilingLimit(), ShownPinned());
  if (stored.ceilingKb) SetDlgItemTextW(m_hwnd, IDC_ADV_CEILING_LABEL, CeilingMovedLabel(*stored.ceilingKb).c_str());
  if (stored.share) SetDlgItemTextW(m_hwnd, IDC_ADV_SHARE_LABEL, ShareLabel(*stored.share).c_str());
  if (stored.interval) SetDlgItemTextW(m_hwnd, IDC_ADV_INTERVAL_LABEL, IntervalLabel(*stored.interval).c_str());
}

// A trackbar sends no WM_HSCROLL when its position is set by message, so this handler stores the
// interval and updates the label itself. The ceiling and the share are not stored here.
void CDlgAdvSet::OnDefaultInterval() {
  g_autoCloseCounter = 0;
  SetSliderPosition(m_intervalSlider.Handle(), kDefaultInterval);
  const std::uint32_t stored = g_options.SetCacheCheck(SliderPosition(m_intervalSlider.Handle()));
  SetDlgItemTextW(m_hwnd, IDC_ADV_INTERVAL_LABEL, IntervalLabel(stored).c_str());
}

bool CDlgAdvSet::OnCommand(WORD id, WORD code, HWND) {
  if (id == IDC_ADV_DEFAULT_INTERVAL && code == BN_CLICKED) {
    OnDefaultInterval();
    return true;
  }
  return false;
}

bool CDlgAdvSet::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_SHOWWINDOW:
      // The reload happens only on showing and comes before the enabling. EnableByMode runs on
      // hiding as well; a mode changed while the page was hidden takes effect on the controls at
      // the next showing, since OnSettingsChanged leaves their enabled states alone.
      if (wParam) ReloadIfPinningChanged();
      EnableByMode();
      return false;
    case WM_HSCROLL:
      OnSliderMoved();
      return false;
    default:
      return CSkinPage::OnMessage(message, wParam, lParam, result);
  }
}

HBRUSH CDlgAdvSet::OnCtlColor(HDC dc, HWND control, UINT kind) {
  // No brush is given for the page's own background; only its controls get skin colours here.
  if (kind == CTLCOLOR_DLG) return nullptr;
  const int id = GetDlgCtrlID(control);
  const bool slider = id == IDC_ADV_CEILING_SLIDER || id == IDC_ADV_SHARE_SLIDER || id == IDC_ADV_INTERVAL_SLIDER;
  return skin::PageControlColours(dc, slider ? skin::Get().sliderBrush : skin::Get().hollowBrush);
}

void CDlgAdvSet::PaintDecoration(HDC dc) {
  skin::DrawPageSkin(dc, IDB_PICTURE_ADVANCED, L"Advance Settings");
  // One groove for each slider, at fixed heights: a slider moved in the layout needs its number
  // changed here too.
  for (int y : {85, 152, 217}) skin::DrawSliderGroove(dc, y);
}
