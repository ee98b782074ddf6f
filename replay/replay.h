// Replays a memory trace through the service's own cache manager on the
// simulated machine, once per mode, and reports what the tuning did at every
// tick: the limits it left in force, the cache those limits allow, the squeezes
// it asked for.
//
// The model, tick by tick (one trace row is one tick of the service):
// - The machine reports the row's memory figures. Its memory load is worked out
//   as the system works it out: the used share of the RAM in whole percent,
//   (total_kb - avail_kb) * 100 / total_kb, truncated.
// - The cache is the row's cache_kb, held to the maximum limit in force when the
//   tick begins; the cache manager then runs its tick as the service would.
// - After the tick the cache is that size held to the maximum limit the tick
//   left in force, or 0 when the tick emptied the cache (the next tick follows
//   the trace again).
// - Available memory is the trace's own: what smaller limits or a squeeze would
//   have freed is not modelled.
// - Squeezes are recorded, never run: the simulated machine commits nothing.
//   Waits (the pause after an automatic optimisation) pass on the simulated
//   clock, take no real time and do not shift the rows.
// The replay uses the process's one simulated machine: one replay at a time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay/trace_csv.h"
#include "service/cache_manage.h"
#include "settings/operating_mode.h"
#include "settings/profile_record.h"

struct ReplayModeInfo {
  std::uint32_t value;  // the stored Settings value
  const char* name;     // file name stem and table label
  const char* title;    // as the control panel names the mode
};

// Every mode, in the order of their stored values.
extern const ReplayModeInfo kReplayModes[kModeCount];

// The memory load the system reports for these figures.
std::uint32_t MemoryLoadOf(std::uint64_t totalKB, std::uint64_t availKB);

struct ReplayTick {
  std::uint64_t ms = 0;
  std::uint32_t load = 0;
  std::uint64_t availKB = 0;
  std::uint64_t cacheKB = 0;
  std::uint64_t minKB = 0;  // limits in force after the tick
  std::uint64_t maxKB = 0;
  std::uint64_t squeezeMB = 0;  // asked for in this tick
  std::uint32_t squeezes = 0;
  std::uint32_t limitChanges = 0;
  bool atCeiling = false;  // the cache reached the maximum limit
};

struct ReplaySummary {
  std::uint64_t limitChanges = 0;  // set requests that changed the limits (emptyings not counted)
  std::uint64_t squeezes = 0;
  std::uint64_t squeezedMB = 0;
  std::uint64_t msAtCeiling = 0;
  std::uint64_t spanMs = 0;  // from the first row to the end of the last tick
};

// Each tick lasts until the next row; the last as long as the one before it, or
// the service's usual tick (4 passes of 201 ms) when the trace has one row.
constexpr std::uint64_t kServiceTickMs = CacheManage::kPassesPerTick * CacheManage::kPassMs;
std::uint64_t TickDurationMs(const std::vector<TraceSample>& trace, std::size_t i);

struct ModeReplay {
  ReplayModeInfo mode;
  std::vector<ReplayTick> ticks;
  ReplaySummary summary;
};

// The settings a replay starts from: those the service stores on a fresh
// machine of the trace's size, or a profile's values stored over them as the
// control panel's import stores them on that machine.
struct ReplaySettings {
  bool haveProfile = false;
  ProfileRecord profile;
};

// Replays the trace (at least one row, as ReadTrace delivers it) in one mode.
ModeReplay ReplayTrace(const std::vector<TraceSample>& trace, const ReplayModeInfo& mode,
                       const ReplaySettings& settings);
