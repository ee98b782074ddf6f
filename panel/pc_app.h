// CPcApp: the control panel's application object. Its InitInstance runs the
// whole start-up: pins the user-interface thread, holds the control-panel
// mutex, reads the command line, makes sure the cache service is installed,
// offers a restart with administrative rights and runs the main window.
#pragma once
#include <windows.h>

class CPcApp {
 public:
  // Appends the product tag to the update endpoint.
  CPcApp();

  // Always FALSE: the program ends when it returns.
  BOOL InitInstance();

  // Whether the control-panel mutex existed before this run took it (another
  // control panel runs). Recorded only: a second control panel starts normally.
  bool MutexExisted() const { return m_mutexExisted; }

 private:
  bool m_mutexExisted = false;
};

extern CPcApp theApp;

// The admin-rights relaunch: asks, then starts this program again elevated with
// the given option (may be empty) and ends this process. Returns only when no
// relaunch took place: the system is not of major version 6 (after saying so),
// the process has the rights already, the user said No, or the launch failed.
void AdminRightsRelaunch(const wchar_t* option);
