// The work of the service setup dialog, kept apart from its window so that the
// host tests run it against the simulated service manager: installing or
// removing the cache service, the tray monitor's Run value, and the progress
// lines that report each step.
#pragma once
#include <string>

// What the work needs from the dialog and the desktop.
class SetupSteps {
 public:
  virtual ~SetupSteps() = default;
  // Shows a progress line at once (the dialog repaints between steps).
  virtual void AddLine(const std::wstring& text) = 0;
  // Starts the tray monitor "twtray.exe" from the control panel's directory.
  virtual void StartTrayMonitor() = 0;
  // Asks the tray monitor's window ("Tidewarden Tray Icon") to close, if there
  // is one, and waits a while for its process to end.
  virtual void CloseTrayMonitor() = 0;
  // Asks a control panel's main window to close; true when there was one.
  virtual bool CloseControlPanels() = 0;
};

enum class SetupMode { Install, Remove };

struct SetupJob {
  SetupMode mode = SetupMode::Install;
  const wchar_t* serviceName = nullptr;  // "Tidewarden Service"
  const wchar_t* displayName = nullptr;  // "Tidewarden Performance Optimizer and Tuner Service"
  bool serviceFileAvailable = false;
  std::wstring serviceFilePath;          // full path, without quotes
};

// Installs or removes the service as the job says, reporting each step as a
// line; always ends with the line "Press OK to continue". A removal also deletes
// the tray monitor's Run value, before and after it closes the monitor.
void RunSetupSteps(const SetupJob& job, SetupSteps& steps);
