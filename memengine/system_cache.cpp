/*
 * Reads and changes the working-set limits of the Windows file cache through two native calls, and
 * separately reads the system version and product type. Init has to succeed first, because Query
 * and Set return false until Ready is set. Every limit change goes through Set, which picks the
 * record by m_width, counts the outcome and queries again on success, so the public fields follow
 * the system. ResetCache and EmptySystemCache are built from these steps and finish by putting the
 * remembered limits back.
 */
#include "memengine/system_cache.h"

#include <cwctype>

#include "platform/guard.h"
#include "platform/handles.h"
#include "platform/native.h"
#include "platform/registry.h"
#include "platform/sync.h"

namespace {

// Two steps: read the privilege's current state, then switch it on in that state.
bool EnableQuotaPrivilege(platform::Handle token) {
  platform::Luid luid;
  if (!platform::LookupPrivilege(L"SeIncreaseQuotaPrivilege", &luid)) return false;

  platform::TokenPrivilege request;
  request.count = 1;
  request.luid = luid;
  // With attributes 0 this call asks for the privilege to be off; what matters here is previous,
  // which receives the state before the call.
  request.attributes = 0;
  platform::TokenPrivilege previous;
  std::uint32_t previousLength = sizeof previous;
  if (platform::AdjustTokenPrivileges(token, request, sizeof request, &previous, &previousLength) != 0)
    return false;

  // Count and luid are filled in again because the first call reports no entry when it changed
  // nothing. The old attribute bits stay and only the enabled bit is added.
  previous.count = 1;
  previous.luid = luid;
  previous.attributes |= platform::kPrivilegeEnabled;
  return platform::AdjustTokenPrivileges(token, previous, previousLength, nullptr, nullptr) == 0;
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  // The loop ends at the first terminator in either string, so this is true only when both ended
  // together: "WINNT" against "WINNT4" compares 0 with '4' and fails.
  return *a == *b;
}

}  // namespace

bool CSystemCache::Init() {
  if (Ready) return true;
  PrivilegeFailed = 0;
  bool entries = false;
  bool completed = platform::Guarded([&] {
    {
      // The inner block limits the token's lifetime to the privilege step, before the entry points
      // are loaded.
      const platform::OwnedHandle token(
          platform::OpenProcessToken(platform::kTokenAdjustPrivileges | platform::kTokenQuery));
      if (!token || !EnableQuotaPrivilege(token.Get())) PrivilegeFailed = 1;
    }
    entries = platform::LoadNativeEntries();
  });
  // A fault or a failed load leaves Ready false, so a later Init runs all the steps again.
  Ready = completed && entries;
  return Ready;
}

std::uint32_t CSystemCache::RecordBytes() const {
  return m_width == RecordWidth::Bits64 ? sizeof(FileCacheRecord64) : sizeof(FileCacheRecord32);
}

template <typename Word>
bool CSystemCache::QueryRecord() {
  FileCacheRecord<Word> record;
  std::uint32_t returned = 0;
  // Starts nonzero so that a call which never delivers a status cannot pass for success.
  std::uint32_t status = 1;
  bool completed = platform::Guarded([&] {
    status = platform::NtQuerySystemInformation(platform::kSystemFileCacheInformation, &record, sizeof record,
                                                &returned);
  });
  if (!completed || status != 0) return false;
  Info.CurrentSize = record.CurrentSize;
  Info.PeakSize = record.PeakSize;
  Info.PageFaultCount = record.PageFaultCount;
  Info.MinimumWorkingSet = record.MinimumWorkingSet;
  Info.MaximumWorkingSet = record.MaximumWorkingSet;
  Info.CurrentSizeIncludingTransitionInPages = record.CurrentSizeIncludingTransitionInPages;
  Info.PeakSizeIncludingTransitionInPages = record.PeakSizeIncludingTransitionInPages;
  Info.TransitionRePurposeCount = record.TransitionRePurposeCount;
  Info.Flags = record.Flags;
  ReturnLength = returned;
  // Sizes arrive in bytes and limits in 4-KB pages, hence the two conversions: 1048576 bytes give
  // 1024 KB, and 256 pages also give 1024 KB. Info keeps the units of the record.
  CurrentKB = Info.CurrentSize >> 10;
  PeakKB = Info.PeakSize >> 10;
  MinWorkingSetKB = Info.MinimumWorkingSet * 4;
  MaxWorkingSetKB = Info.MaximumWorkingSet * 4;
  return true;
}

bool CSystemCache::Query() {
  if (!Ready) return false;
  return m_width == RecordWidth::Bits64 ? QueryRecord<std::uint64_t>() : QueryRecord<std::uint32_t>();
}

std::uint64_t CSystemCache::EmptyRequest(RecordWidth width) {
  // The ones must be those of the given width, since LargestLimitBytes subtracts one from them: a
  // 32-bit record gets 0xFFFFFFFE as its largest limit.
  return width == RecordWidth::Bits64 ? ~std::uint64_t{0} : std::uint64_t{0xFFFFFFFFu};
}

std::uint64_t CSystemCache::LargestLimitBytes(RecordWidth width) { return EmptyRequest(width) - 1; }

namespace {

// part * ceiling / whole rounded down, for part <= whole, without overflow. It is
// exact while whole is below 2^32 KB (4 TB); a larger whole first drops its low
// bits and part's alike, which moves the result by less than one part in 2^32.
std::uint64_t Scale(std::uint64_t part, std::uint64_t whole, std::uint64_t ceiling) {
  while (whole > 0xFFFFFFFFu) {
    whole >>= 1;
    part >>= 1;
  }
  // Splitting ceiling into quotient and remainder by whole avoids the product part * ceiling. The
  // remainder and part are both below 2^32, so their product fits in 64 bits. For part 3, whole 10
  // and ceiling 25 this gives 2 * 3 + 5 * 3 / 10 = 7.
  return ceiling / whole * part + ceiling % whole * part / whole;
}

}  // namespace

CSystemCache::RecordLimits CSystemCache::FitLimits(std::uint64_t minimumKB, std::uint64_t maximumKB,
                                                   RecordWidth width) {
  const std::uint64_t ceiling = LargestLimitBytes(width);
  const std::uint64_t larger = minimumKB > maximumKB ? minimumKB : maximumKB;
  // Comparing in KB keeps the shift from overflowing, and larger is never 0 past this line, so
  // Scale can divide by it. In a 32-bit record 4194303 KB still passes exactly; 4194304 and
  // 8388608 KB become 2147483647 and 4294967294 bytes.
  if (larger <= ceiling >> 10) return {minimumKB << 10, maximumKB << 10};
  return {Scale(minimumKB, larger, ceiling), Scale(maximumKB, larger, ceiling)};
}

template <typename Word>
bool CSystemCache::SetRecord(std::uint64_t minimumBytes, std::uint64_t maximumBytes) {
  FileCacheRecord<Word> record;
  // The casts lose nothing for callers that go through FitLimits or EmptyRequest with the same
  // width. The other fields, Flags included, go out as 0.
  record.MinimumWorkingSet = static_cast<Word>(minimumBytes);
  record.MaximumWorkingSet = static_cast<Word>(maximumBytes);
  std::uint32_t status = 1;
  bool completed = platform::Guarded([&] {
    status = platform::NtSetSystemInformation(platform::kSystemFileCacheInformation, &record, sizeof record);
  });
  if (completed && status == 0) {
    ++SetsAccepted;
    return true;
  }
  ++SetsRefused;
  LastRefusedStatus = completed ? status : 0;
  LastRefusedMinimum = minimumBytes;
  LastRefusedMaximum = maximumBytes;
  return false;
}

bool CSystemCache::Set(std::uint64_t minimumBytes, std::uint64_t maximumBytes) {
  if (!Ready) return false;
  bool set = m_width == RecordWidth::Bits64 ? SetRecord<std::uint64_t>(minimumBytes, maximumBytes)
                                            : SetRecord<std::uint32_t>(minimumBytes, maximumBytes);
  if (!set) return false;
  // The result is ignored on purpose: the set has already been accepted, and a failed query only
  // leaves the earlier readings in place.
  Query();
  return true;
}

bool CSystemCache::SetLimits(std::uint64_t minimumKB, std::uint64_t maximumKB) {
  const RecordLimits limits = FitLimits(minimumKB, maximumKB, m_width);
  return Set(limits.minimum, limits.maximum);
}

bool CSystemCache::Flush() { return Set(EmptyRequest(m_width), EmptyRequest(m_width)); }

void CSystemCache::ResetCache() {
  platform::Guarded([&] {
    Query();
    // The limits must be copied to locals before the first set, because each accepted set queries
    // again and overwrites these fields.
    std::uint64_t keptMinimum = MinWorkingSetKB;
    std::uint64_t keptMaximum = MaxWorkingSetKB;
    Flush();
    SetLimits(128, 512);
    SetLimits(keptMinimum, keptMaximum);
  });
}

void CSystemCache::EmptySystemCache() {
  Query();
  std::uint64_t keptMinimum = MinWorkingSetKB;
  std::uint64_t keptMaximum = MaxWorkingSetKB;
  // Squeezes before emptying, where ResetCache empties first. If Ready is false every step is
  // refused and only the four pauses, 400 ms together, take effect.
  SetLimits(256, 512);
  platform::Sleep(100);
  Flush();
  platform::Sleep(100);
  SetLimits(256, 512);
  platform::Sleep(100);
  SetLimits(keptMinimum, keptMaximum);
  platform::Sleep(100);
}

bool DetectOs(OsInfo& os) {
  bool result = false;
  bool completed = platform::Guarded([&] {
    os.ServerMachine = 0;
    platform::OsVersion version;
    // The second size is tried only when the first is refused; if both fail, result stays false.
    if (!platform::GetOsVersion(284, &version) && !platform::GetOsVersion(276, &version)) return;
    os.OsMajor = version.major;
    os.OsMinor = version.minor;
    // Set before the registry is read, so a missing or unreadable product type still counts as
    // success, with ServerMachine left at 0.
    result = true;
    if (version.platformId != platform::kPlatformWin32Nt) return;

    platform::OwnedRegKey key;
    if (platform::OpenRegKey(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                             platform::kKeyQueryValue, key.Receive()) != platform::kOk)
      return;
    wchar_t productType[80] = {};
    std::uint32_t size = sizeof productType;
    std::uint32_t type = 0;
    bool read = platform::QueryRegValue(key.Get(), L"ProductType", &type, productType, &size) == platform::kOk;
    if (!read) return;
    // A registry string need not be stored with a terminator, so the last element is forced to 0
    // before the comparisons run over the buffer.
    productType[79] = 0;
    if (EqualsIgnoringCase(productType, L"WINNT"))
      os.ServerMachine = 0;
    else if (EqualsIgnoringCase(productType, L"LANMANNT") || EqualsIgnoringCase(productType, L"SERVERNT"))
      os.ServerMachine = 1;
  });
  return completed && result;
}
