// twsrv as a process: the service-running mutex for its whole life, then either
// the console commands or the service itself under the service manager.
#pragma once
#include <cstdint>

#include "platform/services.h"

class CacheManage;

// The process's main: returns its exit code (always 0).
int ServiceProcessMain(int argc, const wchar_t* const* args, CacheManage& manager);

// The service's entry and control handler, run by the service manager's threads.
void ServiceEntry();
void ServiceControlHandler(std::uint32_t control);

// The status last reported; for the tests.
const platform::ServiceStatus& CurrentServiceStatus();
void UseCacheManager(CacheManage* manager);
