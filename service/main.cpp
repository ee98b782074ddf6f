// twsrv: the Tidewarden cache service and its own installer. Before main runs,
// the process readies the system-cache interface, takes its settings and starts
// its cache manager, which already applies first limits; this order matters.
#include <windows.h>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/process.h"
#include "service/cache_manage.h"
#include "service/service_host.h"
#include "settings/prg_options.h"

namespace {
CSystemCache g_cache;
const bool g_cacheReady = g_cache.Init();
CPrgOptions g_options(CPrgOptions::Flavour::Service);
CSqueezeRam g_squeeze(CSqueezeRam::kServiceStride);
CacheManage g_manager(g_options, g_cache, g_squeeze);
}  // namespace

int wmain(int argc, wchar_t** argv) {
  platform::KeepLibrariesOutOfCurrentDirectory();
  return ServiceProcessMain(argc, argv, g_manager);
}
