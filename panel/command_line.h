// The control panel's command line: which page to open first, whether only the
// About box was asked for, and whether the run installs or removes the service.
// Portable: the caller hands in the wide argument vector from index 1 on.
#pragma once
#include <string>
#include <vector>

struct StartOptions {
  enum class ServiceAction { None, Install, Remove };

  // The main window's command to run once it shows (a page's command from
  // panel/page_table.h, or ID_ABOUT); 0: the memory status page stays.
  unsigned startCommand = 0;
  bool aboutOnly = false;
  ServiceAction serviceAction = ServiceAction::None;
  std::wstring serviceArgument;  // the install or remove argument as typed
};

// Tries each argument against the option words ("install", "remove", "about"
// and the pages' words of panel/page_table.h, such as "progsettings" or
// "memfur"), each as the bare word, then with a leading '-', then with a leading
// '/', ignoring letter case; the first match decides and unmatched arguments are
// ignored. Later page options replace the start command; "about" also sets
// aboutOnly, which nothing clears. "install" or "remove" ends the scan where it
// stands.
StartOptions ParseCommandLine(const std::vector<std::wstring>& arguments);
