// CDlgOptimize: the optimise page (template 220) with two one-shot commands:
// Optimize Now frees physical memory by RAM squeezes sized by the memory load,
// Empty System Cache shrinks the system file cache to almost nothing and puts
// its limits back. Both run on the user-interface thread, the squeeze on its
// own thread; once an action has ended, a line under its button says what it
// did to the available memory (and the cache), measured before and after.
#pragma once
#include <windows.h>

#include "memengine/action_report.h"
#include "panel/controls/hover_button.h"
#include "panel/pages/skin_page.h"

class CDlgOptimize : public CSkinPage {
 public:
  CDlgOptimize();

  // The buttons' command identifiers: the numbers of the registered window
  // messages "MSG_OPTIMIZE_SYS_MEM" and "MSG_EMPTY_SYS_CACHE" (0xC000-0xFFFF),
  // distinct from every identifier in the templates. Nothing sends the messages.
  static UINT OptimizeCommand();
  static UINT EmptyCacheCommand();

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  void PaintDecoration(HDC dc) override;
  void OnTimer(UINT_PTR id) override;

 private:
  void OptimizeNow();
  void EmptySystemCache();
  // Measures the memory before an action and watches for its end.
  void BeginReport(UserAction action);

  ActionReporter m_reporter;

  CHoverButton m_optimizeButton;
  CHoverButton m_emptyCacheButton;
};
