// The Tidewarden Service's reports in the Application event log, under the
// event source "Tidewarden" whose messages are twsrv.exe's message table
// (service/twsrv_events.mc): started, stopped, settings read again, each
// automatic optimisation and RAM relief with the memory before and after,
// cache limits refused by the system (once, until they are accepted again) and
// a failed privilege. Only the running service reports; a console run of twsrv
// reports nothing. A report that fails is dropped.
#pragma once
#include <cstdint>

#include "service/optimisation_record.h"

class CSystemCache;

// The event source's name and its key under the event log's registry.
extern const wchar_t kEventSourceName[];     // L"Tidewarden"
extern const wchar_t kEventSourceKeyPath[];  // SYSTEM\CurrentControlSet\Services\EventLog\Application\Tidewarden

// Message ids, as the message compiler numbers them (severity in the top two
// bits): the event ids the event log shows are their low 16 bits.
constexpr std::uint32_t kMsgServiceStarted = 0x40000001;
constexpr std::uint32_t kMsgServiceStopped = 0x40000002;
constexpr std::uint32_t kMsgSettingsReloadedOnRequest = 0x40000003;
constexpr std::uint32_t kMsgSettingsReloadedPeriodically = 0x40000004;
constexpr std::uint32_t kMsgSettingsReloadedForPolicy = 0x40000005;
constexpr std::uint32_t kMsgAutoOptimisation = 0x4000000A;
constexpr std::uint32_t kMsgRamRelief = 0x4000000B;
constexpr std::uint32_t kMsgCacheLimitsRefused = 0x80000014;
constexpr std::uint32_t kMsgCacheLimitsAccepted = 0x40000015;
constexpr std::uint32_t kMsgPrivilegeFailed = 0xC000001E;

// Registers the event source for the message file (twsrv.exe's full path):
// EventMessageFile (REG_EXPAND_SZ) and TypesSupported (error, warning,
// information). False when the key cannot be written.
bool InstallEventSource(const wchar_t* messageFile);
// Removes the event source's key; true when it is gone (or was never there).
bool RemoveEventSource();

enum class ReloadReason { OnRequest, Periodically, ForPolicy };

// The settings the service works with, as the reports name them.
struct SettingsInForce {
  std::uint32_t settings = 0;  // the mode
  std::uint32_t memoryFurlexPlus = 0;
  std::uint32_t ramAvailable = 0;
  std::uint32_t maxCacheSize = 0;
  std::uint32_t basedOnRam = 0;
  std::uint32_t dataSafe = 0;
};

class ServiceEvents {
 public:
  ServiceEvents();

  ServiceEvents(const ServiceEvents&) = delete;
  ServiceEvents& operator=(const ServiceEvents&) = delete;

  // Once the service runs: the settings it works with, and a failed privilege.
  void Started(const SettingsInForce& settings, const CSystemCache& cache);
  void Stopped();
  void SettingsReloaded(ReloadReason reason, const SettingsInForce& settings);

  // On the service thread, as the service asks for a squeeze: the amount and
  // the memory at the request (the floor for a RAM relief).
  void SqueezeRequested(OptimisationRecord::Kind kind, std::uint32_t amountMB, std::uint32_t floorMB,
                        const CMemStatus& memory);
  // On the service thread, once a tick: reports the optimisations whose squeeze
  // has ended, and limits refused since the last tick (or accepted again).
  void Tick(const CSystemCache& cache);

  const OptimisationTracker& Optimisations() const { return m_optimisations; }

 private:
  static void OnOptimised(const OptimisationRecord& record, void* self);

  OptimisationTracker m_optimisations;
  std::uint32_t m_setsAcceptedSeen = 0;
  std::uint32_t m_setsRefusedSeen = 0;
  bool m_limitsRefused = false;  // refused and reported, not accepted since
};
