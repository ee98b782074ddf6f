// twsrv: the Tidewarden cache service and its own installer. Before main runs,
// the process readies the system-cache interface, takes its settings and starts
// its cache manager, which already applies first limits; this order matters.
#include <windows.h>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/process.h"
#include "service/cache_manage.h"
#include "service/service_events.h"
#include "service/service_host.h"
#include "settings/prg_options.h"
#include "twsrv_events.h"  // made from service/twsrv_events.mc at build time

// The numbers the service reports are the message table's.
static_assert(kMsgServiceStarted == MSG_SERVICE_STARTED && kMsgServiceStopped == MSG_SERVICE_STOPPED &&
                  kMsgSettingsReloadedOnRequest == MSG_SETTINGS_RELOADED_ON_REQUEST &&
                  kMsgSettingsReloadedPeriodically == MSG_SETTINGS_RELOADED_PERIODICALLY &&
                  kMsgSettingsReloadedForPolicy == MSG_SETTINGS_RELOADED_FOR_POLICY &&
                  kMsgAutoOptimisation == MSG_AUTO_OPTIMISATION && kMsgRamRelief == MSG_RAM_RELIEF &&
                  kMsgCacheLimitsRefused == MSG_CACHE_LIMITS_REFUSED &&
                  kMsgCacheLimitsAccepted == MSG_CACHE_LIMITS_ACCEPTED && kMsgPrivilegeFailed == MSG_PRIVILEGE_FAILED,
              "service/service_events.h and service/twsrv_events.mc disagree");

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
