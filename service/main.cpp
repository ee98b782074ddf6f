// twsrv: the Tidewarden cache service. The process takes its settings before
// anything else runs, creating every missing value with its default.
#include <windows.h>

#include <cstdio>

#include "settings/prg_options.h"

namespace {
CPrgOptions g_options(CPrgOptions::Flavour::Service);
}  // namespace

int wmain(int, wchar_t**) {
  std::printf("Tidewarden Service %s\n", "1.0.0.1");
  return 0;
}
