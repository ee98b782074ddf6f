// The service tick on the simulated machine: time per tick against its floor
// (the same ticks' memory snapshots, cache queries and limit changes made
// straight through the seam, with no logic around them), heap allocations per
// tick (the code under test only; the simulated machine's own bookkeeping is not
// counted), and the most snapshots, cache queries and limit changes seen in one
// call of each tuning routine, next to their bounds.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/memory.h"
#include "platform/native.h"
#include "platform/sim/machine.h"
#include "service/cache_manage.h"
#include "settings/prg_options.h"

namespace {
std::atomic<unsigned long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (!sim::InSimulation()) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

const std::uint32_t kLoads[] = {10, 30, 50, 58, 66, 75, 79, 85, 92, 97};

struct Peak {
  unsigned snapshots = 0, queries = 0, changes = 0;
};

// One routine call, counted: snapshots are memory-status calls; queries are the
// cache queries of the routine itself (a successful limit change queries once more
// on its own); changes are limit and empty requests.
void Measure(CacheManage& manager, void (CacheManage::*routine)(), Peak& peak) {
  sim::Machine& m = sim::TheMachine();
  unsigned statuses = m.memoryStatusCalls, queries = m.cache.queries;
  std::size_t sets = m.cache.sets.size();
  (manager.*routine)();
  unsigned changes = static_cast<unsigned>(m.cache.sets.size() - sets);
  unsigned snapshots = m.memoryStatusCalls - statuses;
  unsigned ownQueries = m.cache.queries - queries - changes;
  if (snapshots > peak.snapshots) peak.snapshots = snapshots;
  if (ownQueries > peak.queries) peak.queries = ownQueries;
  if (changes > peak.changes) peak.changes = changes;
  m.cache.sets.clear();
}

struct SeamCalls {
  unsigned long long snapshots = 0, queries = 0, changes = 0;
};

// The floor: the same number of each seam call, made directly.
double SeamSeconds(const SeamCalls& calls) {
  sim::Machine& machine = sim::TheMachine();
  platform::MemoryStatusExtended status;
  SystemFileCacheInformation record;
  std::uint32_t returned = 0;
  auto start = std::chrono::steady_clock::now();
  for (unsigned long long i = 0; i < calls.snapshots; ++i) platform::GetMemoryStatusExtended(&status);
  for (unsigned long long i = 0; i < calls.queries; ++i)
    platform::NtQuerySystemInformation(platform::kSystemFileCacheInformation, &record, sizeof record, &returned);
  for (unsigned long long i = 0; i < calls.changes; ++i) {
    record.MinimumWorkingSet = 1u << 20;
    record.MaximumWorkingSet = 64u << 20;
    platform::NtSetSystemInformation(platform::kSystemFileCacheInformation, &record, sizeof record);
    if (machine.cache.sets.size() > (1u << 19)) machine.cache.sets.clear();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const long ticks = argc > 1 ? std::atol(argv[1]) : 100000;
  sim::Reset();
  sim::Machine& machine = sim::TheMachine();
  machine.SetPhysicalMemory(1ull << 30);
  machine.memory.recordOnly = true;
  machine.cache.sets.reserve(1 << 20);
  machine.sleeps.reserve(1 << 20);

  CSystemCache cache;
  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  CPrgOptions options(CPrgOptions::Flavour::Service);
  CacheManage manager(options, cache, squeeze);

  // Time and allocations over whole ticks, across every mode and load band.
  const std::uint32_t modes[] = {0, 1, 2, 3};
  unsigned long long before = g_allocations.load();
  SeamCalls calls;
  const unsigned statusesBefore = machine.memoryStatusCalls, queriesBefore = machine.cache.queries;
  auto start = std::chrono::steady_clock::now();
  for (long tick = 0; tick < ticks; ++tick) {
    if (tick % 1000 == 0) {
      manager.Settings = modes[(tick / 1000) % 4];
      machine.extendedStatus.memoryLoad = kLoads[(tick / 4000) % 10];
      machine.cache.currentSize = ((tick / 500) % 2 ? 300000u : 40000u) << 10;
    }
    manager.Tick();
    if (machine.cache.sets.size() > (1u << 19)) {
      calls.changes += machine.cache.sets.size();
      machine.cache.sets.clear();
    }
    if (machine.sleeps.size() > (1u << 19)) machine.sleeps.clear();
    machine.pendingThreads.clear();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  unsigned long long allocations = g_allocations.load() - before;
  calls.changes += machine.cache.sets.size();
  machine.cache.sets.clear();
  calls.snapshots = machine.memoryStatusCalls - statusesBefore;
  // A successful limit change queries once more by itself; both are seam calls.
  calls.queries = machine.cache.queries - queriesBefore;

  // Calls per routine at every load, with small and large caches and low free memory.
  Peak custom, workstation, server;
  for (int round = 0; round < 400; ++round) {
    machine.extendedStatus.memoryLoad = kLoads[round % 10];
    machine.cache.currentSize = (round % 3 ? 300000u : 40000u) << 10;
    machine.extendedStatus.availPhys = (round % 4 ? 700000ull : 100000ull) << 10;
    Measure(manager, &CacheManage::TuneCustom, custom);
    Measure(manager, &CacheManage::TuneWorkstation, workstation);
    Measure(manager, &CacheManage::TuneServer, server);
    machine.pendingThreads.clear();
  }

  // After the routines' peaks, which the floor's limit changes must not disturb.
  const double floorSeconds = SeamSeconds(calls);

  std::printf("%-28s %12s\n", "service tick (simulated)", "figure");
  std::printf("%-28s %12ld\n", "ticks", ticks);
  std::printf("%-28s %12.3f\n", "microseconds per tick", seconds * 1e6 / static_cast<double>(ticks));
  std::printf("%-28s %12.3f\n", "floor microseconds per tick", floorSeconds * 1e6 / static_cast<double>(ticks));
  std::printf("%-28s %12.2f\n", "snapshots per tick", static_cast<double>(calls.snapshots) / ticks);
  std::printf("%-28s %12.2f\n", "cache queries per tick", static_cast<double>(calls.queries) / ticks);
  std::printf("%-28s %12.2f\n", "limit changes per tick", static_cast<double>(calls.changes) / ticks);
  std::printf("%-28s %12.4f\n", "heap allocations per tick", static_cast<double>(allocations) / ticks);
  std::printf("\n%-14s %22s %22s %22s\n", "routine", "snapshots (bound)", "queries (bound)", "limit changes (bound)");
  auto row = [](const char* name, const Peak& p, unsigned s, unsigned q, unsigned c) {
    std::printf("%-14s %16u (%3u) %16u (%3u) %16u (%3u)\n", name, p.snapshots, s, p.queries, q, p.changes, c);
  };
  row("TuneCustom", custom, 2, 3, 5);
  row("TuneWorkstation", workstation, 3, 4, 6);
  row("TuneServer", server, 3, 4, 6);
  return allocations == 0 ? 0 : 1;
}
