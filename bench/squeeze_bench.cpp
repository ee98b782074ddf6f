// Squeeze throughput: a RAM squeeze of N MB (start to its worker's end) against its
// floor, a plain VirtualAlloc of the same size with one write per page and a
// release, measured in the same run. Prints medians and the ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_clock.h"

#include "link/names.h"
#include "memengine/squeeze_ram.h"

namespace {

using bench::Median;
using bench::NowMs;

double PlainRun(SIZE_T bytes) {
  double start = NowMs();
  auto* block = static_cast<volatile char*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!block) return -1;
  for (SIZE_T offset = 0; offset < bytes; offset += 4096) block[offset] = 0;
  VirtualFree(const_cast<char*>(block), 0, MEM_RELEASE);
  return NowMs() - start;
}

// Whether the squeeze mutex exists, without creating it. MutexExists creates and
// closes it: probing that way in a loop races the worker's own creation, which
// then finds the mutex there and gives up its squeeze.
bool SqueezeMutexExists() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kSqueezeMutexName);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

// Milliseconds from Start until the worker has ended; -1 when the worker was
// not seen within a second. The worker holds the squeeze mutex until it closes
// it and its thread ends; a handle of our own, opened once the mutex is there,
// is signalled (abandoned) at that moment. Waiting on it costs the squeeze
// nothing, where probing in a loop took a core of this machine's two and a
// server call per probe from it.
double SqueezeRun(CSqueezeRam& squeeze, std::uint32_t mb) {
  double start = NowMs();
  squeeze.Start(mb);
  // The worker creates the mutex a moment after Start: until then, look for it.
  HANDLE mutex = nullptr;
  while (!(mutex = OpenMutexW(SYNCHRONIZE, FALSE, kSqueezeMutexName))) {
    if (NowMs() - start > 1000) return -1;
    Sleep(0);
  }
  const DWORD waited = WaitForSingleObject(mutex, INFINITE);
  const double end = NowMs();
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);  // the last handle: the mutex is gone for the next run
  return end - start;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::uint32_t mb = argc > 1 ? static_cast<std::uint32_t>(std::wcstoul(argv[1], nullptr, 10)) : 256;
  int runs = argc > 2 ? std::max(1, static_cast<int>(std::wcstol(argv[2], nullptr, 10))) : 7;
  CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  std::vector<double> plain, squeezed;
  int missed = 0;
  for (int i = 0; i < runs; ++i) {  // interleaved, so that both see the same machine
    plain.push_back(PlainRun(static_cast<SIZE_T>(mb) << 20));
    const double run = SqueezeRun(squeeze, mb);
    if (run < 0) {
      ++missed;
      // Its worker, should it start late, must not overlap the next runs.
      Sleep(1000);
      while (SqueezeMutexExists()) Sleep(10);
      continue;
    }
    squeezed.push_back(run);
  }
  if (squeezed.empty()) {
    std::fprintf(stderr, "squeeze_bench: no squeeze was seen running\n");
    return 1;
  }
  if (missed) std::fprintf(stderr, "squeeze_bench: %d squeeze(s) not seen running, left out\n", missed);
  double floor = Median(plain), measured = Median(squeezed);
  std::printf("%-34s %10s %10s %8s\n", "benchmark", "median ms", "floor ms", "ratio");
  std::printf("%-34s %10.1f %10.1f %8.2f\n", ("squeeze " + std::to_string(mb) + " MB vs VirtualAlloc+touch").c_str(),
              measured, floor, measured / floor);
  return 0;
}
