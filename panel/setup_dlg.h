// CSetupDlg: the modal dialog through which the control panel installs or
// removes the cache service and starts or closes the tray monitor, reporting
// each step as a line in its list. The work runs once, 512 ms after the
// dialog appears; the OK button shows when it is done.
#pragma once
#include <windows.h>

#include <string>

#include "panel/setup_run.h"
#include "ui/window.h"

class CSetupDlg : public ui::Dialog {
 public:
  // In install mode the service executable is looked for at once: "twsrv.exe"
  // in the control panel's own directory (never the current directory, which
  // an elevated start does not choose), else the user is asked for it and the
  // chosen file is copied there as "TWSrv.exe". Remove mode needs no file.
  explicit CSetupDlg(SetupMode mode);

  bool ServiceFileAvailable() const { return m_job.serviceFileAvailable; }
  const std::wstring& ServiceFilePath() const { return m_job.serviceFilePath; }

 protected:
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR id) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  class Steps;
  void FindServiceFile();
  void AddLine(const std::wstring& text);
  void PumpMessages();

  SetupJob m_job;
  bool m_done = false;
  bool m_working = false;
  int m_widestLine = 0;
};

// Opens the setup dialog in the given mode and returns when the user closed it.
void RunSetupDialog(SetupMode mode);
