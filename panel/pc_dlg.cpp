#include "panel/pc_dlg.h"

#include <shellapi.h>
#include <windowsx.h>

#include <string>

#include "link/names.h"
#include "panel/countdown.h"
#include "panel/dlg_about.h"
#include "panel/pages/dlg_adv_set.h"
#include "panel/pages/dlg_mem_free.h"
#include "panel/pages/dlg_mem_safe.h"
#include "panel/pages/dlg_optimize.h"
#include "panel/pages/dlg_reg_set.h"
#include "panel/pages/dlg_setings.h"
#include "panel/pages/gen_dlg.h"
#include "panel/panel_globals.h"
#include "panel/skin.h"
#include "panel/skin_bitmap.h"
#include "panel/update_check.h"
#include "resources/resource_tw.h"
#include "ui/gdi.h"
#include "ui/mem_dc.h"

namespace {

enum Timer : UINT_PTR { kCentreTimer = 1, kCountdownTimer = 2, kStartPageTimer = 4 };

const wchar_t kAutoCloseTip[] =
    L"Tidewarden Monitor closes automatically after sometime to save resources. You may uncheck it to have monitor "
    L"running all time and have detailed analysis.";

// A new page object of each row of the page table, in its order.
#define TW_PAGE_OBJECT(command, page, art, option, type, label, glyph) [] { return std::unique_ptr<CSkinPage>(new type); },
std::unique_ptr<CSkinPage> (*const kMakePage[])() = {TW_PAGE_TABLE(TW_PAGE_OBJECT)};
#undef TW_PAGE_OBJECT
static_assert(sizeof kMakePage / sizeof kMakePage[0] == kPageCount, "one page object a row");

// The main window's font: made once per run from the dialog font.
HFONT MainFont() {
  static HFONT font = [] {
    LOGFONTW description = g_dialogFont;
    lstrcpynW(description.lfFaceName, L"Tahoma", LF_FACESIZE);
    return CreateFontIndirectW(&description);
  }();
  return font;
}

// The font is given while the window is still hidden (the main window during
// its initialisation, a page before it is first shown): no redraw, the first
// paint draws it.
BOOL CALLBACK SetFontOnChild(HWND window, LPARAM font) {
  SendMessageW(window, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

bool IsEnterKey(const MSG* message) {
  if (!message || message->wParam != VK_RETURN) return false;
  return message->message == WM_KEYDOWN || message->message == WM_KEYUP || message->message == WM_CHAR;
}

}  // namespace

CPcDlg::CPcDlg() : ui::Dialog(IDD_MAIN) {
  for (int i = 0; i < kPageCount; ++i) {
    m_pages[i].row = kPageRows[i];
    m_pages[i].index = i;
  }
  m_icon = LoadIconW(ui::Instance(), MAKEINTRESOURCEW(IDI_MAIN));
}

bool CPcDlg::PreTranslateMessage(MSG* message) {
  m_toolTip.RelayEvent(message);
  return false;
}

void CPcDlg::OnCreate() {
  // One pixel larger than the final size: the round region is cut from this
  // rectangle before initialisation settles the window at 750 x 550.
  const skin_layout::Rect& size = skin_layout::kMainWindow;
  MoveWindow(m_hwnd, 0, 0, size.width + 1, size.height + 1, TRUE);
  RECT rect;
  GetWindowRect(m_hwnd, &rect);
  ui::Region region(CreateRoundRectRgn(0, 0, rect.right - rect.left, rect.bottom - rect.top, 5, 5));
  if (region && SetWindowRgn(m_hwnd, region.Get(), TRUE)) region.Release();
}

BOOL CPcDlg::OnInitDialog() {
  skin::MoveTo(m_hwnd, skin_layout::kMainWindow);
  skin::PlaceTemplateControls(m_hwnd, IDD_MAIN);
  m_toolTip.Create(m_hwnd);
  ui::CenterOnScreen(m_hwnd);
  g_mainWindow = this;

  wchar_t aboutItem[64] = L"";
  LoadStringW(ui::Instance(), IDS_ABOUTBOX, aboutItem, 64);
  if (aboutItem[0]) {
    if (HMENU systemMenu = GetSystemMenu(m_hwnd, FALSE)) {
      AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutItem);
    }
  }

  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
  SetWindowTextW(m_hwnd, kControlPanelTitle);

  SetTimer(m_hwnd, kCentreTimer, 128, nullptr);
  SetTimer(m_hwnd, kCountdownTimer, 1024, nullptr);
  BringWindowToTop(m_hwnd);

  AutoClose = 1;
  g_autoCloseCounter = 0;
  CheckDlgButton(m_hwnd, IDC_AUTO_CLOSE, BST_CHECKED);

  m_toolTip.AddTool(GetDlgItem(m_hwnd, IDC_AUTO_CLOSE), kAutoCloseTip);
  m_toolTip.SetMaxTipWidth(216);

  CreateButtons();

  FillDialogFont();
  m_toolTip.SetFont(g_dialogFont, true);

  EnumChildWindows(m_hwnd, SetFontOnChild, reinterpret_cast<LPARAM>(MainFont()));

  // The first row's page shows first; the others are made when first shown.
  PageEntry& first = m_pages[0];
  first.button.Selected = 1;
  if ((m_currentPage = MakePage(first))) ShowWindow(m_currentPage->Handle(), SW_SHOW);

  SetTimer(m_hwnd, kStartPageTimer, 256, nullptr);
  return TRUE;
}

CSkinPage* CPcDlg::MakePage(PageEntry& entry) {
  if (!entry.page) {
    // The page reads the stored settings as it initialises, so a page made
    // late shows them as they are now.
    entry.page = kMakePage[entry.index]();
    CSkinPage& page = *entry.page;
    if (page.Create(m_hwnd)) {
      // The template number doubles as the page's control id, so that each
      // page can be told apart among the main window's children.
      SetWindowLongPtrW(page.Handle(), GWLP_ID, static_cast<LONG_PTR>(page.TemplateId()));
      skin::MoveTo(page.Handle(), skin_layout::kPageArea);
      // The main window's font, as its own controls have it.
      const LPARAM font = reinterpret_cast<LPARAM>(MainFont());
      SetFontOnChild(page.Handle(), font);
      EnumChildWindows(page.Handle(), SetFontOnChild, font);
      page.OnMainFontSet();
    }
  }
  return entry.page->Handle() ? entry.page.get() : nullptr;
}

void CPcDlg::BroadcastSettingsChanged() {
  for (PageEntry& entry : m_pages)
    if (entry.page && entry.page->Handle()) SendMessageW(entry.page->Handle(), kSettingsChangedMessage, 0, 0);
}

void CPcDlg::CreateButtons() {
  struct Placement {
    CHoverButton* button;
    UINT command;
    UINT bitmap;
    skin_layout::Rect place;
  };
  // The page buttons down the navigation panel in the table's order, then the
  // update button.
  for (int i = 0; i < kPageCount; ++i) {
    PageEntry& entry = m_pages[i];
    if (!entry.button.CreateButton(m_hwnd, entry.row.command)) continue;
    entry.button.LoadBitmap(entry.row.buttonArt);
    skin::MoveTo(entry.button.Handle(), skin_layout::PageButton(i));
  }
  const Placement created[] = {
      {&m_updateButton, ID_UPDATE, IDB_BUTTON_UPDATE, skin_layout::PageButton(kPageCount)},
      {&m_aboutButton, ID_ABOUT, IDB_BUTTON_ABOUT, skin_layout::kAboutButton},
  };
  for (const Placement& p : created) {
    if (!p.button->CreateButton(m_hwnd, p.command)) continue;
    p.button->LoadBitmap(p.bitmap);
    skin::MoveTo(p.button->Handle(), p.place);
  }
  if (m_helpButton.AttachDlgItem(m_hwnd, IDC_HELP_BUTTON)) {
    m_helpButton.LoadBitmap(IDB_BUTTON_HELP);
    skin::MoveTo(m_helpButton.Handle(), skin_layout::kHelpButton);
  }
  if (m_closeButton.CreateButton(m_hwnd, ID_CLOSE)) {
    m_closeButton.LoadBitmap(IDB_BUTTON_CLOSE);
    skin::MoveTo(m_closeButton.Handle(), skin_layout::kCloseButton);
  }
}

CPcDlg::PageEntry* CPcDlg::FindPage(UINT command) {
  for (PageEntry& entry : m_pages)
    if (entry.row.command == command) return &entry;
  return nullptr;
}

void CPcDlg::ShowPage(UINT command) {
  PageEntry* chosen = FindPage(command);
  if (!chosen) return;
  for (PageEntry& entry : m_pages) {
    entry.button.Selected = 0;
    if (entry.button.Handle()) InvalidateRect(entry.button.Handle(), nullptr, TRUE);
  }
  chosen->button.Selected = 1;
  g_autoCloseCounter = 0;
  CSkinPage* page = MakePage(*chosen);
  if (!page || page == m_currentPage) return;
  if (m_currentPage) ShowWindow(m_currentPage->Handle(), SW_HIDE);
  ShowWindow(page->Handle(), SW_SHOW);
  m_currentPage = page;
}

bool CPcDlg::OnCommand(WORD id, WORD code, HWND) {
  if (code != BN_CLICKED) return false;
  if (FindPage(id)) {
    ShowPage(id);
    return true;
  }
  switch (id) {
    case ID_ABOUT:
      RunAboutBox();
      return true;
    case ID_CLOSE:
      OnOK();
      return true;
    case ID_UPDATE:
      // The update check runs without the countdown, which stays off for the
      // rest of the run.
      AutoClose = 0;
      KillTimer(m_hwnd, kCountdownTimer);
      RunUpdateCheck(m_hwnd);
      return true;
    case IDC_AUTO_CLOSE:
      AutoClose = !AutoClose;
      ShowWindow(GetDlgItem(m_hwnd, IDC_AUTO_CLOSE), SW_HIDE);
      return true;
    case IDC_HELP_BUTTON:
      OpenHelp();
      return true;
    default:
      return false;
  }
}

void CPcDlg::OnOK() {
  // Enter never closes the window: neither while the key is down nor when the
  // command comes from an Enter key message, however briefly the key was held.
  if (GetAsyncKeyState(VK_RETURN) != 0) return;
  if (IsEnterKey(ui::CurrentMessage())) return;
  EndDialog(IDOK);
}

void CPcDlg::RunAboutBox() {
  const int remembered = AutoClose;
  AutoClose = 0;
  CDlgAbout about;
  about.DoModal(m_hwnd);
  AutoClose = remembered;
  if (AboutOnly) {
    PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
    PostQuitMessage(0);
  }
}

void CPcDlg::OpenHelp() {
  const std::wstring file = ProgramDirectory() + L"tidewarden.chm";
  ShellExecuteW(m_hwnd, L"open", file.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void CPcDlg::CountDown() {
  if (!AutoClose) {
    KillTimer(m_hwnd, kCountdownTimer);
    ShowWindow(GetDlgItem(m_hwnd, IDC_AUTO_CLOSE), SW_HIDE);
    return;
  }
  const CountdownTick tick = AdvanceCountdown(g_autoCloseCounter);
  if (tick.quit) {
    PostQuitMessage(0);
    return;
  }
  SetDlgItemTextW(m_hwnd, IDC_AUTO_CLOSE, CountdownText(tick.secondsLeft).c_str());
}

void CPcDlg::OnTimer(UINT_PTR id) {
  switch (id) {
    case kCentreTimer:
      KillTimer(m_hwnd, kCentreTimer);
      ui::CenterOnScreen(m_hwnd);
      BringWindowToTop(m_hwnd);
      break;
    case kCountdownTimer:
      CountDown();
      break;
    case kStartPageTimer:
      KillTimer(m_hwnd, kStartPageTimer);
      if (StartCommand) PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(StartCommand, BN_CLICKED), 0);
      break;
    default:
      break;
  }
}

bool CPcDlg::OnPaint() {
  ui::PaintDc paint(m_hwnd);
  RECT client;
  GetClientRect(m_hwnd, &client);
  CMemDC dc(paint.Get(), &client);
  const int width = client.right;
  const int height = client.bottom;

  skin::DrawBitmap(dc, IDB_TITLE_LEFT, 0, 0, 5, 22);
  skin::DrawBitmapRepeated(dc, IDB_TITLE_MIDDLE, 5, 0, 5, 22, width - 5, 1, 0);
  skin::DrawBitmap(dc, IDB_TITLE_RIGHT, width - 5, 0, 5, 22);
  using skin_layout::kBanner;
  using skin_layout::kNavigation;
  using skin_layout::kPageBackground;
  skin::DrawBitmap(dc, IDB_BANNER, kBanner.x, kBanner.y, kBanner.width, kBanner.height);
  skin::DrawBitmap(dc, IDB_NAVIGATION, kNavigation.x, kNavigation.y, kNavigation.width, kNavigation.height);
  skin::DrawBitmap(dc, IDB_PAGE_BOTTOM, 166, height - 6, 584, 6);
  skin::DrawBitmapRepeated(dc, IDB_PAGE_RIGHT_EDGE, width - 2, 102, 2, 1, height - 7 - 102 + 1, 0, 1);
  skin::DrawBitmap(dc, IDB_PAGE_BACKGROUND, kPageBackground.x, kPageBackground.y, kPageBackground.width,
                   kPageBackground.height);

  ui::SelectGuard font(dc, skin::Get().small);
  SetTextColor(dc, skin::ToColorRef(palette::kTitleText));
  SetBkColor(dc, skin::ToColorRef(palette::kTitle));
  SetBkMode(dc, OPAQUE);
  RECT title{5, 4, 500, 25};
  DrawTextW(dc, L"An intellisense performance boost for Windows", -1, &title, 0);
  return true;
}

HBRUSH CPcDlg::OnCtlColor(HDC dc, HWND control, UINT kind) {
  if (kind == CTLCOLOR_DLG) return nullptr;
  SetTextColor(dc, skin::kMainTextColour);
  SetBkMode(dc, TRANSPARENT);
  return control == GetDlgItem(m_hwnd, IDC_AUTO_CLOSE) ? skin::Get().mainBrush : skin::Get().hollowBrush;
}

bool CPcDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case kSettingsChangedMessage:
      BroadcastSettingsChanged();
      result = 0;
      return true;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) PostMessageW(m_hwnd, WM_COMMAND, MAKEWPARAM(ID_ABOUT, BN_CLICKED), 0);
      return false;
    case WM_DISPLAYCHANGE:
      // The skin's kept bitmaps were made for the old display format: made
      // again for the new one as the whole window paints again.
      skin::ForgetPictures();
      RedrawWindow(m_hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      result = 0;
      return true;
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<LRESULT>(m_icon);
      return true;
    case WM_LBUTTONDOWN: {
      // Drag the window from any free spot: the system moves it as if its
      // (missing) caption had been grabbed where the button went down. The
      // caption message carries screen coordinates.
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(m_hwnd, &point);
      PostMessageW(m_hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
      return false;
    }
    case WM_HELP:
      OpenHelp();
      result = TRUE;
      return true;
    default:
      return false;
  }
}
