// tw: the Tidewarden control panel. The global objects (settings, memory
// snapshot, application object, skin) are constructed before wWinMain; the
// application object then runs the whole program.
#include <windows.h>
#include <commctrl.h>

#include "panel/pc_app.h"
#include "platform/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  platform::KeepLibrariesOutOfCurrentDirectory();
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  theApp.InitInstance();
  return 0;
}
