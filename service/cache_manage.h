// CacheManage: the service's cache manager. It keeps the system file cache's
// working set between limits that follow the memory load, by the selected mode,
// requests RAM squeezes under pressure and at long intervals, and flushes the
// fixed drives. The tuning runs on the service thread, a tick about every 0.8 s;
// only the reload control comes from the control handler's thread, and it
// touches nothing but the settings copies. The bands and counts the routines
// work by are named in service/tuning_bands.h, the squeeze's load bands in
// memengine/squeeze_bands.h, the modes in settings/operating_mode.h.
#pragma once
#include <atomic>
#include <cstdint>

#include "memengine/mem_status.h"
#include "memengine/squeeze_ram.h"
#include "memengine/system_cache.h"
#include "platform/events.h"
#include "service/optimisation_record.h"
#include "service/tuning_bands.h"
#include "settings/relaxed_word.h"

class CPrgOptions;
class ServiceEvents;
struct SettingsInForce;

class CacheManage {
 public:
  // Start-up: takes the settings, measures the machine, derives the RAM-size
  // targets and applies first limits.
  CacheManage(CPrgOptions& options, CSystemCache& cache, CSqueezeRam& squeeze);
  virtual ~CacheManage() = default;

  CacheManage(const CacheManage&) = delete;
  CacheManage& operator=(const CacheManage&) = delete;

  // A tick every four passes of 201 ms (kTickMs), until RunFlag is cleared. On the way
  // out it calls stopping (when given: the service reports its progress there)
  // and puts back the cache limits found at start-up, so that a stopped service
  // does not leave the cache pinned to its last limits.
  void ServiceLoop(void (*stopping)() = nullptr);
  void Tick();
  void AutoOptimize();
  void TuneCustom();
  void TuneWorkstation();
  void TuneServer();
  void RelieveRam();
  // The reload control: the mode, the squeeze settings, the custom limits and
  // Data Safe, read again at once.
  void ReloadSettings();
  // Puts back the limits found before the first change; false when there were none.
  bool RestoreLimits();

  // Ends the loop soon, from any thread: clears RunFlag and cuts short the wait
  // the service thread is in (a pass, the pause after an auto-optimisation), so
  // that a stop or shutdown never waits them out.
  void RequestStop();
  // Waits up to ms unless a stop is requested first; false when stopping.
  bool WaitUnlessStopping(std::uint32_t ms);

  // Where the running service reports its squeezes, refused limits and
  // periodic readings of the settings; none (a console run) by default.
  void ReportTo(ServiceEvents* events) { m_events = events; }
  // The settings copies as the reports name them.
  SettingsInForce InForce() const;
  const CSystemCache& SystemCache() const { return m_cache; }

  // The RAM-size-dependent ceiling of the cache (KB).
  static std::uint32_t ComputeCacheTarget(std::uint32_t totalKB, std::uint32_t totalMB, bool serverMachine);
  // (totalKB / 100) * share, rounded down to 64.
  static std::uint32_t RamShare(std::uint32_t totalKB, std::uint32_t share);

  static constexpr std::uint32_t kPassMs = 201;
  static constexpr std::uint32_t kPassesPerTick = 4;
  static constexpr std::uint32_t kTickMs = kPassMs * kPassesPerTick;
  static constexpr std::uint32_t kCycleTicks = 8001;
  static constexpr std::uint32_t kReloadTicks = 21001;
  static constexpr std::uint32_t kAutoOptimizePauseMs = 8192;

  std::atomic<std::uint8_t> RunFlag{1};

  // Settings copies. The reload control replaces them from the control
  // handler's thread while a tick may be using them: each is a word of its own,
  // read anew wherever the tuning uses it.
  RelaxedWord Settings;
  RelaxedWord MemoryFurlexPlus;
  RelaxedWord RamAvailable;
  RelaxedWord MaxCacheSize;
  RelaxedWord BasedOnRam;
  RelaxedWord DataSafe;
  RelaxedWord CacheUsage;
  RelaxedWord CacheCheck;

  // Machine facts.
  CMemStatus Memory;
  OsInfo Os;
  std::uint8_t CacheUsable = 0;

  std::uint32_t CacheTarget = 0;
  std::uint32_t RamShare18 = 0, RamShare27 = 0, RamShare45 = 0, RamShare54 = 0, RamShare63 = 0, RamShare72 = 0,
                RamShare81 = 0;

  std::uint32_t CacheMin = 0;
  std::uint32_t CacheMax = 0;

  std::uint32_t CycleCount = kCycleTicks;
  std::uint32_t AutoOptCount = 0;
  std::uint32_t ReloadCount = 0;
  std::uint32_t ApplyCount = tuning::kApplyCountStart;
  std::uint32_t PressureCount = 0;
  std::uint32_t OverloadCount = 0;
  std::uint32_t SqueezeCount = 0;
  std::uint32_t CustomFlushCount = 0;
  std::uint32_t ServerFlushCount = 0;
  std::uint32_t WorkstationFlushCount = 0;

  // The limits in force before the service changed anything (KB), kept whole
  // so that a 64-bit system gets back exactly what it had.
  bool HaveOriginalLimits = false;
  std::uint64_t OriginalMinKB = 0;
  std::uint64_t OriginalMaxKB = 0;

 private:
  void RunTuneCustom();
  void RunTuneWorkstation();
  void RunTuneServer();
  void FlushDrivesIfDataSafe();
  std::uint32_t Load() const { return Memory.MemoryLoad; }
  // The free share of the memory applied to kb: (100 - load) % of it, down to 64.
  std::uint32_t FreeShare(std::uint32_t kb) const;

  // Starts a squeeze of amountMB, noting it for the report of its effect.
  void StartSqueeze(OptimisationRecord::Kind kind, std::uint32_t amountMB);

  CPrgOptions& m_options;
  CSystemCache& m_cache;
  CSqueezeRam& m_squeeze;
  platform::WakeEvent m_stopRequested;
  ServiceEvents* m_events = nullptr;
};
