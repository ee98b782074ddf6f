// CTrayWindow: the monitor's hidden window (a dialog of the window layer), its
// notification-area entry and its pop-up menu, and the commands behind the
// menu. One per desktop, found by its title (kTrayWindowTitle); everything runs
// on the one user-interface thread.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "memengine/action_report.h"
#include "memengine/mem_status.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "tray/gauge.h"
#include "ui/gdi.h"
#include "ui/window.h"

// The full path of the running program; false when it cannot be read whole.
bool ReadModulePath(wchar_t (&path)[MAX_PATH]);

class CTrayWindow : public ui::Dialog {
 public:
  // Timer 1 keeps the icon current. The menu's check mark is read from the
  // service when the menu opens and before the service is started or stopped,
  // not on the timer: a query of the service manager costs more than the rest
  // of a tick, and the mark is seen only in the open menu.
  static constexpr UINT kTimerId = 1;
  static constexpr UINT kTimerMs = 512;
  // While the shell has no entry of the monitor (not ready yet at logon, or
  // restarted without telling the monitor), it is added again every fourth tick.
  static constexpr int kTicksPerAddRetry = 4;

  CTrayWindow(CGauge& gauge, CSystemCache& cache, CSqueezeRam& squeeze, UINT notifyMessage, UINT taskbarMessage,
              bool administrator);

  // Returns at once when a monitor already runs on this desktop; otherwise makes
  // the window and the entry and runs the message loop until a close request.
  // A shell that refuses the entry at first is asked again until it takes it.
  void Run();

 protected:
  // The window is never shown: no control takes the focus.
  BOOL OnInitDialog() override { return FALSE; }
  // The menu's commands, and the same commands posted by other programs.
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void OnTimer(UINT_PTR id) override;
  // The close request, the entry's notifications and the shell's "TaskbarCreated".
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void OnTrayNotify(LPARAM mouseMessage);

  // Adds the entry (or, when the shell still has it, shows the current icon in
  // it); true when the shell holds it now.
  bool AddEntry();
  // Lets the shell's "TaskbarCreated" reach this window when the monitor runs
  // with more rights than the shell.
  void AllowTaskbarCreated();
  void RemoveEntry();
  void UpdateIcon();
  void RefreshMenuState();
  void ShowMenu();
  void ToggleService();
  void BoostMemory();
  // Measures the memory before a squeeze or an emptying the user asked for;
  // the timer shows the balloon once it has ended.
  void BeginReport(UserAction action);
  void ShowReportWhenDue();
  // tw.exe or the help file beside this program, handed to the shell.
  void OpenBesideModule(const wchar_t* file, const wchar_t* arguments, int show);
  // A program of the system directory, started by its full path.
  void StartSystemProgram(const wchar_t* program, const wchar_t* arguments, DWORD creationFlags, WORD show);

  CGauge& m_gauge;
  CSystemCache& m_cache;
  CSqueezeRam& m_squeeze;
  const UINT m_notifyMessage;
  const UINT m_taskbarMessage;
  const bool m_administrator;

  ui::Menu m_menu;
  NOTIFYICONDATAW m_notifyData{};
  bool m_enabled = true;
  bool m_entryAdded = false;
  int m_addRetryTicks = 0;
  // Lent to the gauge, which draws over the base icon and shows the busy one.
  ui::Icon m_baseIcon;
  ui::Icon m_busyIcon;
  // What the shell shows: the icon last handed over and the gauge's redraw count
  // then; the shell is told again only when either changed.
  std::uint32_t m_shownRedraws = 0;
  CMemStatus m_boostStatus;
  ActionReporter m_reporter;
};
