// twdriver commands for the memory engine: snapshots, the system cache, the
// fault guard and squeezes, each compared with what Windows itself answers,
// and the named mutexes through which the programs see each other.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "link/mutex_probe.h"
#include "link/names.h"
#include "memengine/mem_status.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/guard.h"
#include "tests/e2e/driver.h"

namespace driver {
namespace {

const wchar_t kGoEvent[] = L"TidewardenE2EGo";

double NowMs() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

SIZE_T CommittedBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters.PagefileUsage;  // the private commit; Wine leaves PrivateUsage 0
}

int Snapshot() {
  OsInfo os;
  DetectOs(os);
  CMemStatus status;
  status.ChooseStatusCall(os.OsMajor);
  status.Refresh();
  MEMORYSTATUSEX direct{};
  direct.dwLength = sizeof direct;
  GlobalMemoryStatusEx(&direct);
  std::printf("os_major %u\nuse_ex %d\n", os.OsMajor, status.UseEx ? 1 : 0);
  std::printf("total_kb %u\ndirect_total_kb %llu\n", status.TotalKB,
              static_cast<unsigned long long>(direct.ullTotalPhys >> 10));
  std::printf("total_mb %u\n", status.TotalMB);
  std::printf("total_pagefile_kb %u\ndirect_total_pagefile_kb %llu\n", status.TotalPageFileKB,
              static_cast<unsigned long long>(direct.ullTotalPageFile >> 10));
  std::printf("avail_kb %u\ndirect_avail_kb %llu\n", status.AvailKB,
              static_cast<unsigned long long>(direct.ullAvailPhys >> 10));
  std::printf("load %u\ndirect_load %lu\n", status.MemoryLoad, static_cast<unsigned long>(direct.dwMemoryLoad));
  return 0;
}

using NtQueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using NtSetFn = LONG(WINAPI*)(ULONG, PVOID, ULONG);

// This build's record goes to the system with its own length (36 or 64 bytes).
int Cache() {
  CSystemCache cache;
  bool ready = cache.Init();
  std::printf("ready %d\nprivilege_failed %u\nrecord_bytes %u\n", ready ? 1 : 0, cache.PrivilegeFailed,
              cache.RecordBytes());
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = reinterpret_cast<NtQueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  auto set = reinterpret_cast<NtSetFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetSystemInformation")));
  SystemFileCacheInformation record;
  const ULONG length = sizeof record;
  ULONG returned = 0;
  std::printf("query %d\ndirect_query_ok %d\n", cache.Query() ? 1 : 0,
              query(21, &record, length, &returned) == 0 ? 1 : 0);
  SystemFileCacheInformation limits;
  limits.MinimumWorkingSet = 128 * 1024;
  limits.MaximumWorkingSet = 512 * 1024;
  std::printf("set_limits %d\ndirect_set_ok %d\n", cache.SetLimits(128, 512) ? 1 : 0,
              set(21, &limits, length) == 0 ? 1 : 0);
  limits.MinimumWorkingSet = limits.MaximumWorkingSet = ~decltype(limits.MinimumWorkingSet){0};
  std::printf("flush %d\ndirect_flush_ok %d\n", cache.Flush() ? 1 : 0, set(21, &limits, length) == 0 ? 1 : 0);
  return 0;
}

volatile int* g_nowhere = nullptr;

int Guard() {
  bool first = platform::Guarded([] { *g_nowhere = 1; });
  bool normal = platform::Guarded([] {});
  bool nested = platform::Guarded([] {
    bool inner = platform::Guarded([] { *g_nowhere = 2; });
    if (inner) std::puts("inner_guard_missed 1");
  });
  bool again = platform::Guarded([] { *g_nowhere = 3; });
  std::printf("recovered %d\nnormal %d\nnested %d\nagain %d\n", first ? 0 : 1, normal ? 1 : 0, nested ? 1 : 0,
              again ? 0 : 1);
  return 0;
}

// Watching a squeeze must not disturb it: a probe creates the mutex for a moment,
// and a worker that claims it in that moment takes it for another squeeze and
// ends. So the watchers below probe only while the squeeze's memory is visibly
// committed, when the worker holds the mutex for sure.
struct SqueezeWatch {
  bool sawMutex = false;
  SIZE_T peak = 0;
  double busyFrom = 0, busyTo = 0;
};

// Samples this process's committed memory until a squeeze has come and gone, or
// until idleLimitMs passed without one.
SqueezeWatch WatchSqueeze(SIZE_T base, SIZE_T busyAbove, double idleLimitMs) {
  SqueezeWatch watch;
  watch.peak = base;
  const double start = NowMs();
  for (;;) {
    SIZE_T now = CommittedBytes();
    if (now > watch.peak) watch.peak = now;
    if (now > busyAbove) {
      if (watch.busyFrom == 0) {
        watch.busyFrom = NowMs();
        watch.sawMutex = MutexExists(kSqueezeMutexName);
      }
      watch.busyTo = NowMs();
    } else if (watch.busyFrom != 0 || NowMs() - start > idleLimitMs) {
      break;
    }
    if (NowMs() - start > 60000) break;
    Sleep(1);
  }
  return watch;
}

// Starts a squeeze (after the go event when asked) and watches it: whether the
// squeeze mutex marked it, the process's peak commit and when it held memory.
int Squeeze(std::uint32_t amountMB, bool waitForGo) {
  if (waitForGo) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
    WaitForSingleObject(go, 30000);
    CloseHandle(go);
  }
  const SIZE_T base = CommittedBytes();
  static CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  squeeze.Start(amountMB);
  SqueezeWatch watch = WatchSqueeze(base, base + (static_cast<SIZE_T>(amountMB) << 20) / 4, 3000);
  std::printf("saw_mutex %d\npeak_extra_mb %llu\nbusy_from %.1f\nbusy_to %.1f\n", watch.sawMutex ? 1 : 0,
              static_cast<unsigned long long>((watch.peak - base) >> 20), watch.busyFrom, watch.busyTo);
  return 0;
}

// Runs one squeeze to its end in this process: waits until its worker shows
// (the mutex, opened only, or memory committed), then until the mutex is gone.
// Prints whether it ended, the peak commit above the start, what is left
// committed after it and whether the mutex is still there.
int SqueezeToEnd(std::uint32_t amountMB) {
  const SIZE_T base = CommittedBytes();
  SIZE_T peak = base;
  static CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  const double start = NowMs();
  squeeze.Start(amountMB);
  auto sample = [&] {
    SIZE_T now = CommittedBytes();
    if (now > peak) peak = now;
    return now;
  };
  bool started = false;
  while (!started && NowMs() - start < 10000) {
    started = SqueezeRunning() || sample() > base + (4u << 20);
    Sleep(1);
  }
  bool ended = false;
  while (started && !ended && NowMs() - start < 120000) {
    sample();
    ended = !SqueezeRunning();
    Sleep(1);
  }
  Sleep(50);  // the worker's last instructions after it closed the mutex
  const SIZE_T left = CommittedBytes();
  std::printf("started %d\nended %d\nms %.0f\npeak_extra_mb %llu\nleft_extra_mb %llu\nmutex_after %d\n",
              started ? 1 : 0, ended ? 1 : 0, NowMs() - start, static_cast<unsigned long long>((peak - base) >> 20),
              static_cast<unsigned long long>(left > base ? (left - base) >> 20 : 0), SqueezeRunning() ? 1 : 0);
  return 0;
}

// Many squeeze requests in a row (after the go event); prints every interval in
// which this process held the squeeze's memory, as "busy FROM TO" lines.
int SqueezeStorm(int requests, std::uint32_t amountMB) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
  WaitForSingleObject(go, 30000);
  CloseHandle(go);
  static CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  const SIZE_T base = CommittedBytes();
  const SIZE_T busyAbove = base + (static_cast<SIZE_T>(amountMB) << 20) / 4;
  int ran = 0;
  for (int i = 0; i < requests; ++i) {
    squeeze.Start(amountMB);
    SqueezeWatch watch = WatchSqueeze(base, busyAbove, 300);
    if (watch.busyFrom != 0) {
      ++ran;
      std::printf("busy %.3f %.3f\n", watch.busyFrom, watch.busyTo);
    }
  }
  std::printf("ran %d\n", ran);
  return 0;
}

}  // namespace

int SnapshotCommand(const Args&) { return Snapshot(); }
int CacheCommand(const Args&) { return Cache(); }
int GuardCommand(const Args&) { return Guard(); }

int SqueezeCommand(const Args& args) {
  return Squeeze(static_cast<std::uint32_t>(args.Number(0)), args.Flag(L"--wait-go"));
}

int SqueezeToEndCommand(const Args& args) { return SqueezeToEnd(static_cast<std::uint32_t>(args.Number(0))); }

int SqueezeStormCommand(const Args& args) {
  return SqueezeStorm(static_cast<int>(args.Number(0)), static_cast<std::uint32_t>(args.Number(1)));
}

// Holds the squeeze mutex as a squeeze's worker does, until the go event or
// MS have passed: a squeeze elsewhere in the session that lasts as long as a
// case needs, however fast this machine squeezes.
int HoldSqueezeCommand(const Args& args) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
  ResetEvent(go);
  HANDLE held = CreateMutexW(nullptr, TRUE, kSqueezeMutexName);
  const bool first = held && GetLastError() != ERROR_ALREADY_EXISTS;
  std::printf("held %d\n", first ? 1 : 0);
  std::fflush(stdout);
  if (first) WaitForSingleObject(go, static_cast<DWORD>(args.Number(0, 30000)));
  if (held) {
    if (first) ReleaseMutex(held);
    CloseHandle(held);
  }
  CloseHandle(go);
  return first ? 0 : 1;
}

int SignalGoCommand(const Args&) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
  SetEvent(go);
  Sleep(200);
  CloseHandle(go);
  return 0;
}

// Waits until a squeeze runs somewhere in the session (1) or none does (0),
// only opening the squeeze mutex.
int SqueezeWaitCommand(const Args& args) {
  const bool wanted = args.Number(0) != 0;
  const DWORD limit = static_cast<DWORD>(args.Number(1, 5000)), start = GetTickCount();
  for (;;) {
    const bool running = SqueezeRunning();
    if (running == wanted || GetTickCount() - start >= limit) {
      std::printf("exists %d\nafter_ms %lu\n", running ? 1 : 0, GetTickCount() - start);
      return running == wanted ? 0 : 1;
    }
    Sleep(10);
  }
}

int MutexCommand(const Args& args) {
  const std::wstring which = args.Text(0);
  bool exists;
  if (which == L"squeeze")
    exists = SqueezeRunning();
  else if (which == L"tray")
    exists = MutexExists(kTrayMutexName);
  else if (which == L"service")
    exists = MutexExists(kServiceRunningMutexName);
  else {
    std::fputs("twdriver mutex: squeeze, tray or service\n", stderr);
    return 2;
  }
  std::printf("exists %d\n", exists ? 1 : 0);
  return 0;
}

}  // namespace driver
