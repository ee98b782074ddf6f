#include "replay/replay.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/sim/machine.h"
#include "service/cache_manage.h"
#include "settings/prg_options.h"

const ReplayModeInfo kReplayModes[kModeCount] = {
    {kModeAutomatic, "automatic", "Automatic"},
    {kModeCustom, "custom", "Custom"},
    {kModeWorkstation, "workstation", "Workstation"},
    {kModeServerTune, "server", "Server tune"},
};

std::uint32_t MemoryLoadOf(std::uint64_t totalKB, std::uint64_t availKB) {
  if (totalKB == 0 || availKB >= totalKB) return 0;
  // Sizes up to 4 TB in KB: the product stays far inside 64 bits.
  return static_cast<std::uint32_t>((totalKB - availKB) * 100 / totalKB);
}

std::uint64_t TickDurationMs(const std::vector<TraceSample>& trace, std::size_t i) {
  if (i + 1 < trace.size()) return trace[i + 1].ms - trace[i].ms;
  if (i > 0) return trace[i].ms - trace[i - 1].ms;
  return kServiceTickMs;
}

namespace {

constexpr std::uint64_t kPageKB = 4;  // the system keeps the cache's limits in 4-KB pages

// Stores a value in a field of the simulated machine, held to what the field
// can carry (the system's 32-bit fields saturate, they never wrap).
template <typename Field>
void Put(Field& field, std::uint64_t value) {
  const std::uint64_t most = std::numeric_limits<Field>::max();
  field = static_cast<Field>(std::min(value, most));
}

sim::Machine& M() { return sim::TheMachine(); }

// The machine reports the row's figures through both status calls.
void ShowSample(const TraceSample& row) {
  const std::uint32_t load = MemoryLoadOf(row.totalKB, row.availKB);
  platform::MemoryStatusExtended& extended = M().extendedStatus;
  extended.memoryLoad = load;
  extended.totalPhys = row.totalKB << 10;
  extended.availPhys = row.availKB << 10;
  extended.totalPageFile = row.pagefileTotalKB << 10;
  extended.availPageFile = row.pagefileAvailKB << 10;
  platform::MemoryStatusBasic& basic = M().basicStatus;
  basic.memoryLoad = load;
  Put(basic.totalPhys, extended.totalPhys);
  Put(basic.availPhys, extended.availPhys);
  Put(basic.totalPageFile, extended.totalPageFile);
  Put(basic.availPageFile, extended.availPageFile);
}

std::uint64_t CacheKB() { return static_cast<std::uint64_t>(M().cache.currentSize) >> 10; }
std::uint64_t MinLimitKB() { return static_cast<std::uint64_t>(M().cache.minimumPages) * kPageKB; }
std::uint64_t MaxLimitKB() { return static_cast<std::uint64_t>(M().cache.maximumPages) * kPageKB; }

// The emptying request: every bit of both fields set, whatever their width.
bool IsEmptyRequest(std::uint64_t minimumBytes, std::uint64_t maximumBytes) {
  return minimumBytes == maximumBytes &&
         (minimumBytes == std::numeric_limits<std::uint32_t>::max() ||
          minimumBytes == std::numeric_limits<std::uint64_t>::max());
}

// Set requests of the tick that changed the limits in force, in pages as the
// system keeps them; the log is cleared for the next tick.
std::uint32_t TakeLimitChanges(std::uint64_t minimumPages, std::uint64_t maximumPages) {
  std::uint32_t changes = 0;
  for (const auto& set : M().cache.sets) {
    const std::uint64_t minimumBytes = set.first;
    const std::uint64_t maximumBytes = set.second;
    if (IsEmptyRequest(minimumBytes, maximumBytes)) continue;
    const std::uint64_t newMinimum = minimumBytes / 4096;
    const std::uint64_t newMaximum = maximumBytes / 4096;
    if (newMinimum != minimumPages || newMaximum != maximumPages) ++changes;
    minimumPages = newMinimum;
    maximumPages = newMaximum;
  }
  M().cache.sets.clear();
  return changes;
}

// Runs the squeezes the tick started, one after the other, on the simulated
// machine's record-only memory; each worker's first commit is one eighth of the
// amount it squeezes.
void TakeSqueezes(ReplayTick& tick) {
  std::vector<std::pair<void (*)(void*), void*>> started;
  started.swap(M().pendingThreads);
  for (const auto& thread : started) {
    M().memory.requested.clear();
    thread.first(thread.second);
    ++tick.squeezes;
    if (!M().memory.requested.empty())
      tick.squeezeMB += static_cast<std::uint64_t>(M().memory.requested.front()) * CSqueezeRam::kBlocks >> 20;
  }
  M().memory.requested.clear();
}

// What the simulated machine logs for tests and a replay does not read: dropped
// at every tick, so that a long trace does not pile it up.
void DropLogs() {
  M().sleeps.clear();
  M().memory.released.clear();
  M().volumes.rootsQueried.clear();
  M().volumes.opened.clear();
  M().volumes.flushed.clear();
  M().registryWriteLog.clear();
}

// A fresh machine of the trace's size, showing its first row.
void PrepareMachine(const TraceSample& first) {
  sim::Reset();
  M().SetPhysicalMemory(first.totalKB << 10);
  M().memory.recordOnly = true;
  ShowSample(first);
  Put(M().cache.currentSize, first.cacheKB << 10);
  Put(M().cache.peakSize, first.cacheKB << 10);
  // The system's own limits before the service starts: no ceiling below the RAM.
  Put(M().cache.maximumPages, first.totalKB / kPageKB);
}

}  // namespace

ModeReplay ReplayTrace(const std::vector<TraceSample>& trace, const ReplayModeInfo& mode,
                       const ReplaySettings& settings) {
  ModeReplay replay{mode, {}, {}};
  if (trace.empty()) return replay;
  PrepareMachine(trace.front());

  // The service's settings object creates what is missing with its defaults
  // for this machine; a profile is stored over them as an import stores it.
  CPrgOptions options(CPrgOptions::Flavour::Service);
  if (settings.haveProfile) options.ApplyProfile(settings.profile);
  options.SetSettings(mode.value);
  CSystemCache cache;
  CSqueezeRam squeeze(CSqueezeRam::kServiceStride);
  CacheManage manager(options, cache, squeeze);
  M().cache.sets.clear();  // the first limits of the start-up come before the first row

  replay.ticks.reserve(trace.size());
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const TraceSample& row = trace[i];
    ShowSample(row);
    Put(M().cache.currentSize, std::min(row.cacheKB, MaxLimitKB()) << 10);
    const std::uint64_t minimumPages = M().cache.minimumPages;
    const std::uint64_t maximumPages = M().cache.maximumPages;

    manager.Tick();

    ReplayTick tick;
    tick.ms = row.ms;
    tick.load = MemoryLoadOf(row.totalKB, row.availKB);
    tick.availKB = row.availKB;
    tick.limitChanges = TakeLimitChanges(minimumPages, maximumPages);
    TakeSqueezes(tick);
    DropLogs();
    tick.minKB = MinLimitKB();
    tick.maxKB = MaxLimitKB();
    tick.cacheKB = std::min(CacheKB(), tick.maxKB);
    tick.atCeiling = tick.cacheKB >= tick.maxKB;

    ReplaySummary& summary = replay.summary;
    summary.limitChanges += tick.limitChanges;
    summary.squeezes += tick.squeezes;
    summary.squeezedMB += tick.squeezeMB;
    const std::uint64_t duration = TickDurationMs(trace, i);
    summary.spanMs += duration;
    if (tick.atCeiling) summary.msAtCeiling += duration;
    replay.ticks.push_back(tick);
  }
  return replay;
}
