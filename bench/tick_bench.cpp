// The service tick on the simulated machine: time per tick against its floor
// (the same ticks' memory snapshots, cache queries and limit changes made
// straight through the seam, with no logic around them), heap allocations per
// tick (the code under test only; the simulated machine's own bookkeeping is not
// counted), and the most snapshots, cache queries and limit changes seen in one
// call of each tuning routine, next to their bounds; on a machine of 1 GB and on
// one of 64 GB.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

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

// Scene sizes are those of a 1 GB machine, scaled to the profile's RAM.
std::uint64_t Scaled(std::uint64_t kbOn1GB, std::uint64_t totalKB) { return kbOn1GB * (totalKB >> 20); }

struct Bound {
  const char* name;
  void (CacheManage::*routine)();
  unsigned snapshots, queries, changes;
};
const Bound kBounds[] = {
    {"TuneCustom", &CacheManage::TuneCustom, 2, 3, 5},
    {"TuneWorkstation", &CacheManage::TuneWorkstation, 3, 4, 6},
    {"TuneServer", &CacheManage::TuneServer, 3, 4, 6},
};

// One machine profile: time and allocations over whole ticks, then the calls per
// routine. Returns false when a tick allocated or a routine passed its bounds.
bool RunProfile(std::uint32_t gb, long ticks, bool first) {
  sim::Reset();
  sim::Machine& machine = sim::TheMachine();
  machine.SetPhysicalMemory(static_cast<std::uint64_t>(gb) << 30);
  const std::uint64_t totalKB = static_cast<std::uint64_t>(gb) << 20;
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
      machine.cache.currentSize = Scaled((tick / 500) % 2 ? 300000u : 40000u, totalKB) << 10;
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
  Peak peaks[3];
  for (int round = 0; round < 400; ++round) {
    machine.extendedStatus.memoryLoad = kLoads[round % 10];
    machine.cache.currentSize = Scaled(round % 3 ? 300000u : 40000u, totalKB) << 10;
    machine.extendedStatus.availPhys = Scaled(round % 4 ? 700000u : 100000u, totalKB) << 10;
    for (int i = 0; i < 3; ++i) Measure(manager, kBounds[i].routine, peaks[i]);
    machine.pendingThreads.clear();
  }

  // After the routines' peaks, which the floor's limit changes must not disturb.
  const double floorSeconds = SeamSeconds(calls);

  // The first profile's lines carry the plain names that bench/run.sh reads;
  // the others name their machine.
  const std::string machineName = std::to_string(gb) + " GB";
  const std::string prefix = first ? "" : machineName + " ";
  std::printf("%-34s %12s\n", ("service tick (simulated, " + machineName + ")").c_str(), "figure");
  std::printf("%-34s %12ld\n", (prefix + "ticks").c_str(), ticks);
  std::printf("%-34s %12.3f\n", (prefix + "microseconds per tick").c_str(), seconds * 1e6 / static_cast<double>(ticks));
  std::printf("%-34s %12.3f\n", (prefix + "floor microseconds per tick").c_str(),
              floorSeconds * 1e6 / static_cast<double>(ticks));
  std::printf("%-34s %12.2f\n", (prefix + "snapshots per tick").c_str(), static_cast<double>(calls.snapshots) / ticks);
  std::printf("%-34s %12.2f\n", (prefix + "cache queries per tick").c_str(), static_cast<double>(calls.queries) / ticks);
  std::printf("%-34s %12.2f\n", (prefix + "limit changes per tick").c_str(), static_cast<double>(calls.changes) / ticks);
  std::printf("%-34s %12.4f\n", (prefix + "heap allocations per tick").c_str(),
              static_cast<double>(allocations) / ticks);
  std::printf("\n%-20s %22s %22s %22s\n", "routine", "snapshots (bound)", "queries (bound)", "limit changes (bound)");
  bool withinBounds = true;
  for (int i = 0; i < 3; ++i) {
    const Bound& b = kBounds[i];
    const Peak& p = peaks[i];
    const std::string name = first ? b.name : std::string(b.name) + "/" + std::to_string(gb) + "GB";
    std::printf("%-20s %16u (%3u) %16u (%3u) %16u (%3u)\n", name.c_str(), p.snapshots, b.snapshots, p.queries,
                b.queries, p.changes, b.changes);
    withinBounds = withinBounds && p.snapshots <= b.snapshots && p.queries <= b.queries && p.changes <= b.changes;
  }
  return allocations == 0 && withinBounds;
}

}  // namespace

// The machine of the worked examples (1 GB), then one of 64 GB, where every
// limit and squeeze amount is past 4 GB. Exits non-zero when a tick allocated
// or a routine passed its bounds.
int main(int argc, char** argv) {
  const long ticks = argc > 1 ? std::atol(argv[1]) : 100000;
  bool ok = RunProfile(1, ticks, true);
  std::printf("\n");
  ok = RunProfile(64, ticks, false) && ok;
  return ok ? 0 : 1;
}
