/*
 * Turns what happens in the service into event log entries, each a message id with texts inserted
 * by position. Start, stop and reload are written at once, while a squeeze is only noted at its
 * request and reported through OnOptimised when the tracker completes it. Tick drives that tracker
 * and also compares the cache's counters with those of the tick before, to report a change between
 * refused and accepted limits. The order of the strings in each array is therefore part of the
 * message format and must change together with the message table.
 */
#include "service/service_events.h"

#include <string>

#include "memengine/system_cache.h"
#include "platform/eventlog.h"
#include "platform/registry.h"
#include "settings/policy.h"

const wchar_t kEventSourceName[] = L"Tidewarden";
const wchar_t kEventSourceKeyPath[] = L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Tidewarden";

namespace {

constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kTypesSupported = platform::kEventError | platform::kEventWarning | platform::kEventInformation;

// The pointers borrow from the caller's strings, which must outlive the call. count must stay
// within the eight slots; with count 0, strings may be null.
void Report(std::uint16_t type, std::uint32_t messageId, const std::wstring* strings, std::uint16_t count) {
  const wchar_t* texts[8] = {};
  for (std::uint16_t i = 0; i < count && i < 8; ++i) texts[i] = strings[i].c_str();
  platform::WriteEventLog(kEventSourceName, type, messageId, texts, count);
}

std::wstring Number(std::uint64_t value) { return std::to_wstring(value); }

std::wstring OnOff(bool on) { return on ? L"on" : L"off"; }

std::wstring ModeText(std::uint32_t mode) {
  switch (mode) {
    case 0: return L"automatic";
    case 1: return L"custom";
    case 2: return L"workstation";
    case 3: return L"server tune";
    // An unknown number stays visible: 7 gives "automatic (stored as 7)".
    default: return L"automatic (stored as " + Number(mode) + L")";
  }
}

// The settings a policy pins, by the names the control panel gives them.
std::wstring PinnedSettings() {
  struct Named {
    SettingId setting;
    const wchar_t* name;
  };
  static const Named kNames[] = {
      {SettingId::Mode, L"mode"},
      {SettingId::MaxCacheSize, L"custom-mode cache ceiling"},
      {SettingId::BasedOnRam, L"custom-mode share of available memory"},
      {SettingId::MemoryFurlexPlus, L"RAM squeeze"},
      {SettingId::RamAvailable, L"RAM squeeze floor"},
      {SettingId::IsAutoOptHour, L"auto-optimise interval"},
      {SettingId::DataSafe, L"Data Safe"},
      {SettingId::UpdateCheck, L"update check"},
      {SettingId::UpdateServer, L"update server"},
  };
  std::wstring list;
  for (const Named& named : kNames) {
    // The interval is one policy of two values.
    const bool pinned = PolicyPins(named.setting) ||
                        (named.setting == SettingId::IsAutoOptHour && PolicyPins(SettingId::AutoOptHour));
    if (!pinned) continue;
    if (!list.empty()) list += L", ";
    list += named.name;
  }
  // A word rather than an empty text, so that the inserted place in the message is never blank.
  return list.empty() ? L"nothing" : list;
}

// The settings the service works with, as the messages with a settings
// summary insert them (%1 to %7).
void ReportWithSettings(std::uint32_t messageId, const SettingsInForce& in) {
  const std::wstring strings[] = {
      // As the service acts on them: the squeeze when not 0, Data Safe at 1.
      ModeText(in.settings),   OnOff(in.memoryFurlexPlus != 0), Number(in.ramAvailable),
      Number(in.maxCacheSize), Number(in.basedOnRam),           OnOff(in.dataSafe == 1),
      PinnedSettings(),
  };
  // The count must match the array above: six settings and the list of pinned ones.
  Report(platform::kEventInformation, messageId, strings, 7);
}

// A limit as passed in a record of this width: KB, or the request that empties
// the cache.
std::wstring LimitText(std::uint64_t bytes, RecordWidth width) {
  // Compared before the shift, since the request is a marker and not a size, and its value depends
  // on the record width. Other limits round down to whole KB: 1048576 bytes gives "1024 KB".
  if (bytes == CSystemCache::EmptyRequest(width)) return L"the request to empty the cache";
  return Number(bytes >> 10) + L" KB";
}

std::wstring StatusText(std::uint32_t status) {
  if (status == 0) return L"a fault in the call";
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring text = L"0x";
  // Takes four bits at a time from the top, so there are always eight digits: 0xC0000061 starts
  // with C at shift 28 and ends with 1 at shift 0.
  for (int shift = 28; shift >= 0; shift -= 4) text += kDigits[(status >> shift) & 0xF];
  return text;
}

}  // namespace

bool InstallEventSource(const wchar_t* messageFile) {
  platform::RegKey key = 0;
  if (platform::CreateRegKey(platform::kHiveLocalMachine, kEventSourceKeyPath, 0, platform::kKeyReadWrite, &key) !=
      platform::kOk)
    return false;
  const std::wstring file = messageFile;
  // The registry counts bytes and includes the closing null: a path of 20 characters takes (20 +
  // 1) * 2 = 42 bytes.
  const std::uint32_t fileBytes = static_cast<std::uint32_t>((file.size() + 1) * sizeof(wchar_t));
  bool written = platform::SetRegValue(key, L"EventMessageFile", kRegExpandSz, file.c_str(), fileBytes) == platform::kOk;
  // The result of the first write is tested last, so that this value is written even if the first
  // one failed. False can thus mean that one of the two values is in place.
  written = platform::SetRegValue(key, L"TypesSupported", platform::kRegDword, &kTypesSupported,
                                  sizeof kTypesSupported) == platform::kOk &&
            written;
  platform::CloseRegKey(key);
  return written;
}

bool RemoveEventSource() {
  const std::uint32_t status = platform::DeleteRegKey(platform::kHiveLocalMachine, kEventSourceKeyPath);
  // A missing key counts as success, so removal can be repeated.
  return status == platform::kOk || status == platform::kErrFileNotFound;
}

// The tracker keeps this pointer for its callbacks, so the object must stay at one address for as
// long as the tracker is used.
ServiceEvents::ServiceEvents() : m_optimisations(&ServiceEvents::OnOptimised, this) {}

void ServiceEvents::Started(const SettingsInForce& settings, const CSystemCache& cache) {
  ReportWithSettings(kMsgServiceStarted, settings);
  if (cache.PrivilegeFailed) Report(platform::kEventError, kMsgPrivilegeFailed, nullptr, 0);
}

void ServiceEvents::Stopped() { Report(platform::kEventInformation, kMsgServiceStopped, nullptr, 0); }

// Called from the control handler and the policy thread as well, while the service thread may be
// in Tick. It touches no member; state added here would need a lock.
void ServiceEvents::SettingsReloaded(ReloadReason reason, const SettingsInForce& settings) {
  switch (reason) {
    case ReloadReason::OnRequest:
      ReportWithSettings(kMsgSettingsReloadedOnRequest, settings);
      break;
    case ReloadReason::Periodically:
      ReportWithSettings(kMsgSettingsReloadedPeriodically, settings);
      break;
    case ReloadReason::ForPolicy:
      ReportWithSettings(kMsgSettingsReloadedForPolicy, settings);
      break;
  }
}

void ServiceEvents::SqueezeRequested(OptimisationRecord::Kind kind, std::uint32_t amountMB, std::uint32_t floorMB,
                                     const CMemStatus& memory) {
  // Usually writes no entry yet. When the tracker is already full, it completes its oldest request
  // inside this call, and OnOptimised reports that one at once.
  m_optimisations.Requested(kind, amountMB, floorMB, memory);
}

void ServiceEvents::Tick(const CSystemCache& cache) {
  m_optimisations.Poll();

  // The counters are only tested for a difference, so several refusals within one tick give one
  // report. The seen values start at 0, so whatever was counted before the first tick is noticed
  // there.
  const bool refused = cache.SetsRefused != m_setsRefusedSeen;
  const bool accepted = cache.SetsAccepted != m_setsAcceptedSeen;
  m_setsRefusedSeen = cache.SetsRefused;
  m_setsAcceptedSeen = cache.SetsAccepted;
  // One warning per spell of refusals, with the latest refused limits. If the refused count goes
  // from 0 to 3, it is reported; from 3 to 5 at the next tick, it is not. The spell ends only at a
  // tick with an acceptance and no refusal, so mixed results do not fill the log.
  if (refused && !m_limitsRefused) {
    m_limitsRefused = true;
    const std::wstring strings[] = {LimitText(cache.LastRefusedMinimum, cache.Width()),
                                    LimitText(cache.LastRefusedMaximum, cache.Width()),
                                    StatusText(cache.LastRefusedStatus)};
    Report(platform::kEventWarning, kMsgCacheLimitsRefused, strings, 3);
  } else if (m_limitsRefused && accepted && !refused) {
    m_limitsRefused = false;
    Report(platform::kEventInformation, kMsgCacheLimitsAccepted, nullptr, 0);
  }
}

void ServiceEvents::OnOptimised(const OptimisationRecord& record, void*) {
  // Unsigned subtraction stays right when the tick count wraps: a request at 4294966796 that ends
  // at 1500 took 2000 ms, so 2 seconds. Fractions are dropped, and the time runs until the tick
  // that noticed the end.
  const std::wstring seconds = Number((record.endedMs - record.requestedMs) / 1000);
  if (record.kind == OptimisationRecord::Kind::AutoOptimisation) {
    const std::wstring strings[] = {Number(record.askedMB),      Number(record.availBeforeMB),
                                    Number(record.loadBefore),   Number(record.availAfterMB),
                                    Number(record.loadAfter),    seconds};
    Report(platform::kEventInformation, kMsgAutoOptimisation, strings, 6);
  } else {
    // The floor comes first here, which moves the six texts shared with the other message one
    // place on.
    const std::wstring strings[] = {Number(record.floorMB),      Number(record.askedMB),
                                    Number(record.availBeforeMB), Number(record.loadBefore),
                                    Number(record.availAfterMB), Number(record.loadAfter),
                                    seconds};
    Report(platform::kEventInformation, kMsgRamRelief, strings, 7);
  }
}
