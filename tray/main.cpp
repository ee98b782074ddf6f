// twtray: the Tidewarden tray monitor. It shows the available memory in its
// notification-area icon and offers the menu that starts and stops the service,
// frees memory, empties the system cache and opens Task Manager, the control
// panel and the help file. Started at every logon through its Run value.
#include <windows.h>

#include "link/names.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/process.h"
#include "platform/rights.h"
#include "platform/sync.h"
#include "tray/gauge.h"
#include "tray/launch_paths.h"
#include "tray/run_value.h"
#include "tray/tray_window.h"

namespace {

// Process-wide state, made before wWinMain in this order: the system cache
// interface, the notify message, the gauge with the total memory, the taskbar
// message and the tray mutex, held until the process ends.
CSystemCache g_systemCache;
[[maybe_unused]] const bool g_cacheReadyAtStart = g_systemCache.Init();
const UINT g_notifyMessage = RegisterWindowMessageW(kTrayNotifyMessage);
CGauge g_gauge;
[[maybe_unused]] const bool g_totalTaken = (g_gauge.TakeTotal(), true);
const UINT g_taskbarMessage = RegisterWindowMessageW(kTaskbarCreatedMessage);
std::uint32_t g_trayMutexError = 0;
[[maybe_unused]] const platform::Handle g_trayMutex = platform::CreateNamedMutexA(kTrayMutexName, true, &g_trayMutexError);
// The squeezes of "Boost Memory Now"; their worker threads use it until they end.
CSqueezeRam g_squeeze(CSqueezeRam::kDesktopStride);

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  platform::KeepLibrariesOutOfCurrentDirectory();
  const bool administrator = platform::IsAdministrator();
  SetThreadAffinityMask(GetCurrentThread(), 1);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  g_systemCache.Init();  // at once when it succeeded before wWinMain

  wchar_t module[MAX_PATH];
  const bool known = ReadModulePath(module);
  wchar_t directory[MAX_PATH];
  if (known && PathBesideModule(module, L"", directory, MAX_PATH)) SetCurrentDirectoryW(directory);

  WriteRunValue(known ? module : nullptr);
  CTrayWindow tray(g_gauge, g_systemCache, g_squeeze, g_notifyMessage, g_taskbarMessage, administrator);
  tray.Run();
  WriteRunValue(known ? module : nullptr);
  return 0;
}
