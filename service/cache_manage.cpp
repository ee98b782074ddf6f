/*
 * Holds the system file cache between a minimum and a maximum that shrink as memory load rises,
 * and asks for RAM squeezes when the pressure lasts. ServiceLoop calls Tick, which counts its way
 * to the slow jobs (cache reset, auto-optimisation, rereading the settings) and then runs the
 * tuning routine of the selected mode. Each routine refreshes Memory, queries the cache, picks
 * CacheMin and CacheMax by load band, and then corrects them against fresh readings. The modes
 * share PressureCount, OverloadCount and ApplyCount, so a change of mode carries these on. The
 * constructor must record the original limits before it sets any, because RestoreLimits puts them
 * back when the loop ends.
 */
#include "service/cache_manage.h"

#include <algorithm>

#include "memengine/squeeze_bands.h"
#include "platform/guard.h"
#include "service/flush_drives.h"
#include "service/service_events.h"
#include "settings/operating_mode.h"
#include "settings/prg_options.h"

namespace {

// Rounding down a KB value clears its low bits.
constexpr std::uint32_t Down16(std::uint32_t kb) { return kb & ~15u; }
// 1000 becomes 960 here and 896 in Down128. A value below the step becomes 0.
constexpr std::uint32_t Down64(std::uint32_t kb) { return kb & ~63u; }
constexpr std::uint32_t Down128(std::uint32_t kb) { return kb & ~127u; }

}  // namespace

using namespace tuning;

// Dividing first keeps the product within 32 bits for shares up to 100. For 8388608 KB and a share
// of 18: 83886 * 18 = 1509948, rounded down to 1509888.
std::uint32_t CacheManage::RamShare(std::uint32_t totalKB, std::uint32_t share) {
  return Down64((totalKB / 100) * share);
}

// The first row that reaches totalMB decides, so the table has to be in ascending order. A machine
// beyond the last row keeps factor 0 and, like a result above the RAM itself, gets the fallback
// share.
std::uint32_t CacheManage::ComputeCacheTarget(std::uint32_t totalKB, std::uint32_t totalMB, bool serverMachine) {
  std::uint32_t factor = 0;
  for (const TargetFactor& row : kTargetFactors) {
    if (totalMB <= row.upToMB) {
      factor = serverMachine ? row.server : row.other;
      break;
    }
  }
  std::uint32_t target = RamShare(totalKB, factor);
  if (target == 0 || target > totalKB) target = RamShare(totalKB, kFallbackTargetShare);
  return target;
}

CacheManage::CacheManage(CPrgOptions& options, CSystemCache& cache, CSqueezeRam& squeeze)
    : m_options(options), m_cache(cache), m_squeeze(squeeze) {
  m_cache.Init();
  Os = OsInfo{};
  CacheUsable = 0;
  DetectOs(Os);

  MemoryFurlexPlus = m_options.GetMemoryFurlexPlus();
  RamAvailable = m_options.GetRamAvailable();
  DataSafe = m_options.GetDataSafe();
  CacheUsage = m_options.GetCacheUsage();
  MaxCacheSize = m_options.GetMaxCacheSize();
  BasedOnRam = m_options.GetBasedOnRam();
  CacheCheck = m_options.GetCacheCheck();
  Settings = m_options.GetSettings();

  // DetectOs has to come first, as the choice of the status call depends on the major version.
  Memory.ChooseStatusCall(Os.OsMajor);
  Memory.Refresh();
  m_cache.Init();
  CacheUsable = m_cache.Query() ? 1 : 0;
  if (CacheUsable) {
    // Recorded only after a successful query; otherwise RestoreLimits would write zeros as limits.
    HaveOriginalLimits = true;
    OriginalMinKB = m_cache.MinWorkingSetKB;
    OriginalMaxKB = m_cache.MaxWorkingSetKB;
  }
  Memory.Refresh();

  CacheTarget = ComputeCacheTarget(Memory.TotalKB, Memory.TotalMB, Os.ServerMachine != 0);
  // First limits until a tick tunes them: a quarter and a half of the available RAM, so 4000000 KB
  // free gives 1000000 and 2000000.
  m_cache.SetLimits(Memory.AvailKB >> 2, Memory.AvailKB >> 1);

  RamShare18 = RamShare(Memory.TotalKB, 18);
  RamShare27 = RamShare(Memory.TotalKB, 27);
  RamShare45 = RamShare(Memory.TotalKB, 45);
  RamShare54 = RamShare(Memory.TotalKB, 54);
  RamShare63 = RamShare(Memory.TotalKB, 63);
  RamShare72 = RamShare(Memory.TotalKB, 72);
  RamShare81 = RamShare(Memory.TotalKB, 81);
}

void CacheManage::ServiceLoop(void (*stopping)()) {
  // A tick, then the four passes up to the next one as one wait: the cadence of
  // a pass loop that ticks on its first pass and every fourth after it, with one
  // wake-up per tick instead of four (each wait on the stop event is a trip to
  // the system's object manager; a stop still ends the wait at once).
  while (RunFlag.load(std::memory_order_relaxed)) {
    Tick();
    if (!WaitUnlessStopping(kTickMs)) break;
  }
  // Comes before the limits are put back, and both steps also run when RunFlag was already clear
  // on entry.
  if (stopping) stopping();
  RestoreLimits();
}

void CacheManage::RequestStop() {
  RunFlag.store(0, std::memory_order_relaxed);
  m_stopRequested.Set();
}

// Checks the flag as well as the event, so a wait that runs its full time still returns false once
// a stop was requested.
bool CacheManage::WaitUnlessStopping(std::uint32_t ms) {
  return !m_stopRequested.Wait(ms) && RunFlag.load(std::memory_order_relaxed);
}

// Each word is loaded on its own, so a reload running at the same moment can leave old and new
// values side by side in the result.
SettingsInForce CacheManage::InForce() const {
  SettingsInForce in;
  in.settings = Settings.Load();
  in.memoryFurlexPlus = MemoryFurlexPlus.Load();
  in.ramAvailable = RamAvailable.Load();
  in.maxCacheSize = MaxCacheSize.Load();
  in.basedOnRam = BasedOnRam.Load();
  in.dataSafe = DataSafe.Load();
  return in;
}

bool CacheManage::RestoreLimits() {
  if (!HaveOriginalLimits) return false;
  return m_cache.SetLimits(OriginalMinKB, OriginalMaxKB);
}

void CacheManage::Tick() {
  if (m_events) m_events->Tick(m_cache);
  if (!CacheUsable) return;

  // CycleCount starts at kCycleTicks, so the very first tick already runs a cycle. After that one
  // comes every 8002 ticks, roughly 107 minutes at 804 ms.
  if (++CycleCount > kCycleTicks) {
    CycleCount = 0;
    m_cache.ResetCache();
    ++AutoOptCount;
    bool fire;
    // The hours are turned into cycles by integer arithmetic: 24 gives 16 cycles. A setting of 1
    // gives 0 and 2 gives 1, so both fire at every cycle, the first tick included.
    if (m_options.GetIsAutoOptHour() != 0)
      fire = AutoOptCount >= (m_options.GetAutoOptHour() * 2) / 3;
    else
      fire = AutoOptCount > kAutoOptimizeAfterCycles;
    if (fire) {
      AutoOptCount = 0;
      AutoOptimize();
      // The squeeze gets the machine to itself for a while; a stop ends the
      // pause, and the tick with it.
      if (!WaitUnlessStopping(kAutoOptimizePauseMs)) return;
    }
  }

  // Due every 21002 ticks, about 4.7 hours of waiting. It stands before the mode switch so that a
  // ceiling read afresh from the store is cut to the RAM again in the same tick.
  if (++ReloadCount > kReloadTicks) {
    MemoryFurlexPlus = m_options.GetMemoryFurlexPlus();
    RamAvailable = m_options.GetRamAvailable();
    MaxCacheSize = m_options.GetMaxCacheSize();
    BasedOnRam = m_options.GetBasedOnRam();
    Settings = m_options.GetSettings();
    DataSafe = m_options.GetDataSafe();
    ReloadCount = 0;
    if (m_events) m_events->SettingsReloaded(ReloadReason::Periodically, InForce());
  }

  switch (Settings) {
    case kModeCustom:
      // A ceiling above the RAM (a profile from a bigger machine, say) comes
      // down to a share of it for this process; the store keeps its value.
      if (MaxCacheSize > Memory.TotalKB)
        MaxCacheSize = static_cast<std::uint32_t>(static_cast<double>(Memory.TotalKB) *
                                                  static_cast<double>(custom::kCeilingShareOfRam));
      TuneCustom();
      break;
    case kModeWorkstation:
      TuneWorkstation();
      break;
    default:  // automatic, server tune and anything unknown
      TuneServer();
      break;
  }
}

// Leaves ReloadCount alone, so the periodic reading keeps its own schedule. The new values reach
// the cache limits through the tuning, not from here.
void CacheManage::ReloadSettings() {
  Settings = m_options.GetSettings();
  MemoryFurlexPlus = m_options.GetMemoryFurlexPlus();
  RamAvailable = m_options.GetRamAvailable();
  MaxCacheSize = m_options.GetMaxCacheSize();
  BasedOnRam = m_options.GetBasedOnRam();
  DataSafe = m_options.GetDataSafe();
}

void CacheManage::AutoOptimize() {
  Memory.Refresh();
  const std::uint32_t load = Memory.MemoryLoad;
  const std::uint32_t totalMB = Memory.TotalMB;
  // Free RAM plus free page file, in MB: the room the heavier bands are held to.
  const std::uint32_t roomMB = (Memory.AvailKB >> 10) + (Memory.AvailPageFileKB >> 10);
  std::uint32_t amount;
  if (load <= squeeze_bands::kLightLoadTop) {
    StartSqueeze(OptimisationRecord::Kind::AutoOptimisation, totalMB / 9 * 7);  // light load: not cut to the room
    return;
  }
  if (load <= squeeze_bands::kModerateLoadTop)
    amount = totalMB / 3 * 2;
  else if (load <= squeeze_bands::kBusyLoadTop)
    amount = totalMB >> 1;
  else  // above the busy band
    amount = totalMB / 3;
  // Half the room is taken, not all of it. With 8192 MB in the moderate band the amount is 2730 *
  // 2 = 5460; if the room is 4000, it becomes 2000.
  if (amount > roomMB) amount = roomMB >> 1;
  // Above 8 GB these amounts pass the largest squeeze; Start holds them to it.
  StartSqueeze(OptimisationRecord::Kind::AutoOptimisation, amount);
}

void CacheManage::RelieveRam() {
  // With the setting off, the event is not even counted. Otherwise only every
  // kSqueezeEveryEvents-th call gets as far as comparing the free RAM with the goal.
  if (MemoryFurlexPlus != 0 && ++SqueezeCount >= kSqueezeEveryEvents) {
    SqueezeCount = 0;
    Memory.Refresh();
    if (RamAvailable > (Memory.AvailKB >> 10)) {
      // A goal above the installed RAM can never be met, so it is replaced by a fifth, here and in
      // the store: 20000 on a 16384 MB machine becomes 3276.
      if (RamAvailable > Memory.TotalMB) {
        RamAvailable = Memory.TotalMB / 5;
        m_options.SetRamAvailable(RamAvailable);
      }
      StartSqueeze(OptimisationRecord::Kind::RamRelief, RamAvailable);
    }
  }
  // Cleared whether or not a squeeze started, so the pressure has to build up again before the
  // next call.
  PressureCount = 0;
}

// The request is reported before the start, with the Memory reading both callers have just
// refreshed, so its figures predate the squeeze. The RAM goal goes along only for a relief.
void CacheManage::StartSqueeze(OptimisationRecord::Kind kind, std::uint32_t amountMB) {
  if (m_events)
    m_events->SqueezeRequested(kind, amountMB, kind == OptimisationRecord::Kind::RamRelief ? RamAvailable.Load() : 0u, Memory);
  m_squeeze.Start(amountMB);
}

// At load 70, 1000000 KB gives 30 * 10000 = 300000, rounded down to 299968. The load must not
// exceed 100, or the unsigned subtraction wraps; at exactly 100 the result is 0.
std::uint32_t CacheManage::FreeShare(std::uint32_t kb) const { return Down64((100 - Load()) * (kb / 100)); }

void CacheManage::FlushDrivesIfDataSafe() {
  if (DataSafe == 1) FlushDrives();
}

// A fault inside the guard ends this run only. Counters and limits keep what they had reached, as
// nothing is rolled back.
void CacheManage::TuneCustom() {
  platform::Guarded([this] { RunTuneCustom(); });
}

void CacheManage::TuneWorkstation() {
  platform::Guarded([this] { RunTuneWorkstation(); });
}

void CacheManage::TuneServer() {
  platform::Guarded([this] { RunTuneServer(); });
}

// The user's MaxCacheSize is the upper bound here, where the other two modes use CacheTarget.
void CacheManage::RunTuneCustom() {
  CacheMin = CacheMax = 0;
  Memory.Refresh();
  ++CustomFlushCount;
  m_cache.Query();

  if (Load() <= custom::kFreeShareLoadTop) {
    CacheMax = FreeShare(RamShare81);
  } else if (Load() <= kBusyLoadTop) {
    const std::uint32_t ceiling = std::min<std::uint32_t>(RamShare45, MaxCacheSize);
    CacheMax = ceiling;
    CacheMin = FreeShare(ceiling);
    m_cache.SetLimits(CacheMin, ceiling);
    if (Load() > kPressureLoadAbove && ++PressureCount > kBusyPressureCalls) RelieveRam();
  } else {
    ++PressureCount;
    ++OverloadCount;
    // Starts at 9 % of RAM, then drops below whichever is smaller, the user's ceiling or the
    // present cache, so that the limit really bites. With 16777216 KB and neither in the way:
    // 3019840 / 2 = 1509920, rounded to 1509888, and a minimum of 188736.
    std::uint32_t ceiling = RamShare18 >> 1;
    if (ceiling > MaxCacheSize) ceiling = MaxCacheSize / 5 * 4;
    // Taken only when the cache is smaller than a 32-bit ceiling.
    if (ceiling > m_cache.CurrentKB) ceiling = static_cast<std::uint32_t>(m_cache.CurrentKB / 3 * 2);
    ceiling = Down128(ceiling);
    CacheMax = ceiling;
    CacheMin = ceiling >> 3;
    if (OverloadCount > custom::kOverloadResetCalls) {
      m_cache.ResetCache();
      OverloadCount = 0;
    }
    // The narrow limits are set first and the band's own straight after, so the cache is pinched
    // for a moment and not held there.
    if (Load() > kCriticalLoadAbove) {
      m_cache.SetLimits(CacheMin, CacheMin);
      m_cache.Flush();
      FlushDrivesIfDataSafe();
    } else {
      m_cache.SetLimits(CacheMin, 2 * CacheMin);
    }
    m_cache.SetLimits(CacheMin, CacheMax);
    if (PressureCount > custom::kOverloadPressureCalls) RelieveRam();
  }

  CacheMax = Down128(std::min<std::uint32_t>(CacheMax, MaxCacheSize));
  // Worked out again from the final maximum. RelieveRam may have refreshed Memory by now, so the
  // load can differ from the one that chose the band.
  CacheMin = FreeShare(CacheMax);
  // The lightest band sets no limits itself; its values reach the cache only on every
  // kApplyEveryCalls-th call.
  if (++ApplyCount >= kApplyEveryCalls) {
    ApplyCount = 0;
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  Memory.Refresh();
  m_cache.Query();
  // BasedOnRam is a percentage of the RAM free now: 2000000 KB free and 50 allow 1000000 KB. A
  // larger cache is cut at once, without waiting for ApplyCount.
  const std::uint32_t share = Down64((Memory.AvailKB / 100) * BasedOnRam);
  if (m_cache.CurrentKB > share) {
    CacheMax = Down128(share);
    CacheMin = FreeShare(CacheMax);
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  if (CustomFlushCount > custom::kDriveFlushCalls) {
    FlushDrivesIfDataSafe();
    CustomFlushCount = 0;
  }

  m_cache.Query();
  if (m_cache.CurrentKB > MaxCacheSize) {
    CacheMax = MaxCacheSize;
    CacheMin = FreeShare(MaxCacheSize);
    m_cache.SetLimits(CacheMin, CacheMax);
  }
}

void CacheManage::RunTuneServer() {
  const std::uint32_t target = CacheTarget;
  CacheMin = CacheMax = 0;
  ++ServerFlushCount;
  Memory.Refresh();
  m_cache.Query();

  if (Load() <= server::kFullTargetLoadTop) {
    // The base minus the load is the percentage of the target to use. Each base must be at least
    // the top load of its band, or the unsigned subtraction wraps.
    CacheMax = Down64((server::kFullTargetBase - Load()) * (target / 100));
    if (CacheMax > RamShare81) CacheMax = target;
  } else if (Load() <= server::kHighTargetLoadTop) {
    CacheMax = Down64((server::kHighTargetBase - Load()) * (target / 100));
    if (CacheMax > RamShare72) CacheMax = target;
  } else if (Load() <= server::kMiddleLoadTop) {
    CacheMax = std::min(Down64((server::kMiddleBase - Load()) * (target / 100)), RamShare63);
  } else if (Load() <= kBusyLoadTop) {
    CacheMax = Down128(std::min(FreeShare(target), RamShare54));
    CacheMin = FreeShare(CacheMax);
    m_cache.SetLimits(CacheMin, CacheMax);
    if (Load() > kPressureLoadAbove && ++PressureCount > kBusyPressureCalls) RelieveRam();
  } else {
    ++PressureCount;
    ++OverloadCount;
    CacheMax = FreeShare(RamShare54);
    // A limit above the present cache would free nothing, so four fifths of its size is taken. A
    // cache of 1000000 KB gives a maximum of 800000 and a minimum of 200000.
    if (CacheMax > m_cache.CurrentKB) CacheMax = static_cast<std::uint32_t>(m_cache.CurrentKB / 5 * 4);
    CacheMax = Down128(CacheMax);
    CacheMin = CacheMax >> 2;
    if (Load() > kCriticalLoadAbove) {
      m_cache.SetLimits(CacheMin / 2, CacheMin);
      if (OverloadCount > server::kOverloadResetCalls) {
        m_cache.ResetCache();
        OverloadCount = 0;
      }
    } else {
      m_cache.SetLimits(CacheMin, CacheMin);
    }
    m_cache.SetLimits(CacheMin, CacheMax);
    if (PressureCount > server::kOverloadPressureCalls) RelieveRam();
  }

  CacheMax = Down128(std::min(CacheMax, target));
  CacheMin = FreeShare(CacheMax);
  if (++ApplyCount >= kApplyEveryCalls) {
    ApplyCount = 0;
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  Memory.Refresh();
  m_cache.Query();
  // With less than 18 % of RAM free, the limits are replaced whatever the band chose: a narrow
  // pair first, then the wider one that stays.
  if (Memory.AvailKB < RamShare18) {
    CacheMax = RamShare45;
    CacheMin = FreeShare(RamShare45);
    m_cache.SetLimits(CacheMin / 2, CacheMin);
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  if (ServerFlushCount > server::kDriveFlushCalls) {
    FlushDrivesIfDataSafe();
    ServerFlushCount = 0;
  }

  Memory.Refresh();
  m_cache.Query();
  // Last word on the size: a cache still over the target is capped at once, even on calls where
  // ApplyCount held the regular limits back.
  if (m_cache.CurrentKB > target) {
    CacheMax = target;
    CacheMin = FreeShare(target);
    m_cache.SetLimits(CacheMin, CacheMax);
  }
}

void CacheManage::RunTuneWorkstation() {
  const std::uint32_t target = CacheTarget;
  Memory.Refresh();
  CacheMin = CacheMax = 0;
  ++WorkstationFlushCount;
  m_cache.Query();

  if (Load() <= workstation::kFullTargetLoadTop) {
    CacheMax = target;
    CacheMin = FreeShare(target);
  } else if (Load() <= workstation::kFreeShareLoadTop) {
    const std::uint32_t ceiling = FreeShare(target);
    CacheMax = ceiling;
    CacheMin = FreeShare(ceiling);
  } else if (Load() <= kBusyLoadTop) {
    const std::uint32_t share = Down64((target / 100) * workstation::kBusyShareOfTarget);
    // Reduced twice, first to the busy share of the target and then by the load.
    CacheMax = Down128(FreeShare(share));
    CacheMin = FreeShare(CacheMax);
    m_cache.SetLimits(CacheMin, CacheMax);
    if (Load() > kPressureLoadAbove && ++PressureCount > kBusyPressureCalls) RelieveRam();
  } else {
    ++PressureCount;
    ++OverloadCount;
    CacheMax = FreeShare(RamShare27);
    // Halves the computed value, not the cache size: a free share of 49984 KB over a cache of
    // 40000 becomes 24992, with a minimum of 6248.
    if (CacheMax > m_cache.CurrentKB) CacheMax >>= 1;
    CacheMax = Down16(CacheMax);
    CacheMin = CacheMax >> 2;
    if (Load() > kCriticalLoadAbove) {
      m_cache.SetLimits(CacheMin, 2 * CacheMin);
      if (OverloadCount > workstation::kOverloadResetCalls) {
        m_cache.ResetCache();
        OverloadCount = 0;
      }
    } else {
      m_cache.SetLimits(CacheMin, 3 * CacheMin);
    }
    m_cache.SetLimits(CacheMin, CacheMax);
    if (PressureCount > workstation::kOverloadPressureCalls) RelieveRam();
  }

  // Only the maximum is trimmed here; the minimum stays as the band set it, unlike in the other
  // two modes.
  CacheMax = Down128(std::min(CacheMax, target));
  if (++ApplyCount >= kApplyEveryCalls) {
    ApplyCount = 0;
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  Memory.Refresh();
  m_cache.Query();
  if (Memory.AvailKB < RamShare18) {
    CacheMax = RamShare27;
    CacheMin = FreeShare(RamShare27);
    m_cache.SetLimits(CacheMin, CacheMax);
  }

  if (WorkstationFlushCount > workstation::kDriveFlushCalls) {
    FlushDrivesIfDataSafe();
    WorkstationFlushCount = 0;
  }

  Memory.Refresh();
  m_cache.Query();
  if (m_cache.CurrentKB > target) {
    CacheMax = target;
    CacheMin = FreeShare(target);
    // Equal limits pinch the cache first; the next call opens the range up to the target again.
    m_cache.SetLimits(CacheMin, CacheMin);
    m_cache.SetLimits(CacheMin, CacheMax);
  }
}
