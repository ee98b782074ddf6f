// The control panel's command line: which page to open first, whether only the
// About box was asked for, and whether the run installs or removes the service.
// Portable: the caller hands in the wide argument vector from index 1 on.
#pragma once
#include <string>
#include <vector>

// StartPage values the main window understands (0: the memory status page stays).
enum StartPageNumber : int {
  kStartPageNone = 0,
  kStartPageOptimize = 1,
  kStartPageSettings = 2,
  kStartPageMemoryFurlex = 3,
  kStartPageDataSafe = 4,
  kStartPageAdvanced = 5,
  kStartPageWindowsTuning = 6,
  kStartPageAbout = 7,
};

struct StartOptions {
  enum class ServiceAction { None, Install, Remove };

  int startPage = kStartPageNone;
  bool aboutOnly = false;
  ServiceAction serviceAction = ServiceAction::None;
  std::wstring serviceArgument;  // the install or remove argument as typed
};

// Tries each argument against the option words ("install", "remove", "about",
// "progsettings", "advsettings", "optimizewnd", "tunewindow", "datasafe",
// "memfur") in that order, each as the bare word, then with a leading '-', then
// with a leading '/', ignoring letter case; the first match decides and
// unmatched arguments are ignored. Later page options replace the start page;
// "about" also sets aboutOnly, which nothing clears. "install" or "remove" ends
// the scan where it stands.
StartOptions ParseCommandLine(const std::vector<std::wstring>& arguments);
