// twdriver commands for the memory engine: snapshots, the system cache, the
// fault guard and squeezes, each compared with what Windows itself answers.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "memengine/mem_status.h"
#include "memengine/mutex_probe.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/guard.h"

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

int Cache() {
  CSystemCache cache;
  bool ready = cache.Init();
  std::printf("ready %d\nprivilege_failed %u\n", ready ? 1 : 0, cache.PrivilegeFailed);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto query = reinterpret_cast<NtQueryFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQuerySystemInformation")));
  auto set = reinterpret_cast<NtSetFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetSystemInformation")));
  SystemFileCacheInformation record;
  ULONG returned = 0;
  std::printf("query %d\ndirect_query_ok %d\n", cache.Query() ? 1 : 0, query(21, &record, 36, &returned) == 0 ? 1 : 0);
  SystemFileCacheInformation limits;
  limits.MinimumWorkingSet = 128 * 1024;
  limits.MaximumWorkingSet = 512 * 1024;
  std::printf("set_limits %d\ndirect_set_ok %d\n", cache.SetLimits(128, 512) ? 1 : 0, set(21, &limits, 36) == 0 ? 1 : 0);
  limits.MinimumWorkingSet = limits.MaximumWorkingSet = 0xFFFFFFFFu;
  std::printf("flush %d\ndirect_flush_ok %d\n", cache.Flush() ? 1 : 0, set(21, &limits, 36) == 0 ? 1 : 0);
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

// Starts a squeeze (after the go event when asked) and watches it: the squeeze
// mutex, the process's committed memory and when the squeeze held memory.
int Squeeze(std::uint32_t amountMB, bool waitForGo) {
  if (waitForGo) {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
    WaitForSingleObject(go, 30000);
    CloseHandle(go);
  }
  const SIZE_T base = CommittedBytes();
  const SIZE_T busyAbove = base + (static_cast<SIZE_T>(amountMB) << 20) / 2;
  static CSqueezeRam squeeze(CSqueezeRam::kDesktopStride);
  const double start = NowMs();
  squeeze.Start(amountMB);
  bool sawMutex = false;
  SIZE_T peak = base;
  double busyFrom = 0, busyTo = 0;
  for (;;) {
    bool running = MutexExists(kSqueezeMutexName);
    sawMutex |= running;
    SIZE_T now = CommittedBytes();
    if (now > peak) peak = now;
    if (now > busyAbove) {
      if (busyFrom == 0) busyFrom = NowMs();
      busyTo = NowMs();
    }
    if (!running && (sawMutex || NowMs() - start > 2000) && now <= busyAbove) break;
    if (NowMs() - start > 60000) break;
    Sleep(1);
  }
  std::printf("saw_mutex %d\npeak_extra_mb %llu\nbusy_from %.1f\nbusy_to %.1f\n", sawMutex ? 1 : 0,
              static_cast<unsigned long long>((peak - base) >> 20), busyFrom, busyTo);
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
  const SIZE_T busyAbove = base + (static_cast<SIZE_T>(amountMB) << 20) / 2;
  int ran = 0;
  for (int i = 0; i < requests; ++i) {
    squeeze.Start(amountMB);
    double start = NowMs(), busyFrom = 0, busyTo = 0;
    // Until no squeeze runs any more (ours or the other process's) and this
    // process's memory is back down; the worker gets 50 ms to claim the mutex.
    for (;;) {
      SIZE_T now = CommittedBytes();
      if (now > busyAbove) {
        if (busyFrom == 0) busyFrom = NowMs();
        busyTo = NowMs();
      } else if (NowMs() - start > 50 && !MutexExists(kSqueezeMutexName)) {
        break;
      }
      if (NowMs() - start > 10000) break;
      Sleep(0);
    }
    if (busyFrom != 0) {
      ++ran;
      std::printf("busy %.3f %.3f\n", busyFrom, busyTo);
    }
  }
  std::printf("ran %d\n", ran);
  return 0;
}

}  // namespace

// Returns the command's exit code, or -1 when the command is not one of these.
int RunMemoryCommand(int argc, wchar_t** argv) {
  std::wstring command = argv[1];
  if (command == L"snapshot") return Snapshot();
  if (command == L"cache") return Cache();
  if (command == L"guard") return Guard();
  if (command == L"squeeze" && argc >= 3)
    return Squeeze(static_cast<std::uint32_t>(std::wcstoul(argv[2], nullptr, 10)),
                   argc > 3 && std::wcscmp(argv[3], L"--wait-go") == 0);
  if (command == L"squeeze-storm" && argc == 4)
    return SqueezeStorm(static_cast<int>(std::wcstol(argv[2], nullptr, 10)),
                        static_cast<std::uint32_t>(std::wcstoul(argv[3], nullptr, 10)));
  if (command == L"signal-go") {
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, kGoEvent);
    SetEvent(go);
    Sleep(200);
    CloseHandle(go);
    return 0;
  }
  return -1;
}
