#include "memengine/system_cache.h"

#include <cwctype>

#include "platform/guard.h"
#include "platform/native.h"
#include "platform/registry.h"
#include "platform/sync.h"

namespace {

constexpr std::uint32_t kRecordLength = sizeof(SystemFileCacheInformation);
constexpr std::uint32_t kEmptyRequest = 0xFFFFFFFFu;

// Two steps: read the privilege's current state, then switch it on in that state.
bool EnableQuotaPrivilege(platform::Handle token) {
  platform::Luid luid;
  if (!platform::LookupPrivilege(L"SeIncreaseQuotaPrivilege", &luid)) return false;

  platform::TokenPrivilege request;
  request.count = 1;
  request.luid = luid;
  request.attributes = 0;
  platform::TokenPrivilege previous;
  std::uint32_t previousLength = sizeof previous;
  if (platform::AdjustTokenPrivileges(token, request, sizeof request, &previous, &previousLength) != 0)
    return false;

  previous.count = 1;
  previous.luid = luid;
  previous.attributes |= platform::kPrivilegeEnabled;
  return platform::AdjustTokenPrivileges(token, previous, previousLength, nullptr, nullptr) == 0;
}

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towupper(*a) != std::towupper(*b)) return false;
  return *a == *b;
}

}  // namespace

bool CSystemCache::Init() {
  if (Ready) return true;
  PrivilegeFailed = 0;
  bool entries = false;
  bool completed = platform::Guarded([&] {
    platform::Handle token = platform::OpenProcessToken(platform::kTokenAdjustPrivileges | platform::kTokenQuery);
    if (!token) {
      PrivilegeFailed = 1;
    } else {
      if (!EnableQuotaPrivilege(token)) PrivilegeFailed = 1;
      platform::CloseHandle(token);
    }
    entries = platform::LoadNativeEntries();
  });
  Ready = completed && entries;
  return Ready;
}

bool CSystemCache::Query() {
  if (!Ready) return false;
  SystemFileCacheInformation record;
  std::uint32_t returned = 0;
  std::uint32_t status = 1;
  bool completed = platform::Guarded([&] {
    status = platform::NtQuerySystemInformation(platform::kSystemFileCacheInformation, &record, kRecordLength,
                                                &returned);
  });
  if (!completed || status != 0) return false;
  Info = record;
  ReturnLength = returned;
  CurrentKB = record.CurrentSize >> 10;
  PeakKB = record.PeakSize >> 10;
  MinWorkingSetKB = record.MinimumWorkingSet * 4;
  MaxWorkingSetKB = record.MaximumWorkingSet * 4;
  return true;
}

std::uint32_t CSystemCache::KBToRecordBytes(std::uint32_t kb) {
  std::uint64_t bytes = static_cast<std::uint64_t>(kb) << 10;
  return bytes >= kEmptyRequest ? kEmptyRequest - 1 : static_cast<std::uint32_t>(bytes);
}

bool CSystemCache::Set(std::uint32_t minimumBytes, std::uint32_t maximumBytes) {
  if (!Ready) return false;
  SystemFileCacheInformation record;
  record.MinimumWorkingSet = minimumBytes;
  record.MaximumWorkingSet = maximumBytes;
  std::uint32_t status = 1;
  bool completed = platform::Guarded([&] {
    status = platform::NtSetSystemInformation(platform::kSystemFileCacheInformation, &record, kRecordLength);
  });
  if (!completed || status != 0) return false;
  Query();
  return true;
}

bool CSystemCache::SetLimits(std::uint32_t minimumKB, std::uint32_t maximumKB) {
  return Set(KBToRecordBytes(minimumKB), KBToRecordBytes(maximumKB));
}

bool CSystemCache::Flush() { return Set(kEmptyRequest, kEmptyRequest); }

void CSystemCache::ResetCache() {
  platform::Guarded([&] {
    Query();
    std::uint32_t keptMinimum = MinWorkingSetKB;
    std::uint32_t keptMaximum = MaxWorkingSetKB;
    Flush();
    SetLimits(128, 512);
    SetLimits(keptMinimum, keptMaximum);
  });
}

void CSystemCache::EmptySystemCache() {
  Query();
  std::uint32_t keptMinimum = MinWorkingSetKB;
  std::uint32_t keptMaximum = MaxWorkingSetKB;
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
    if (!platform::GetOsVersion(284, &version) && !platform::GetOsVersion(276, &version)) return;
    os.OsMajor = version.major;
    os.OsMinor = version.minor;
    result = true;
    if (version.platformId != platform::kPlatformWin32Nt) return;

    platform::RegKey key = 0;
    if (platform::OpenRegKey(platform::kHiveLocalMachine, L"SYSTEM\\CurrentControlSet\\Control\\ProductOptions",
                             platform::kKeyQueryValue, &key) != platform::kOk)
      return;
    wchar_t productType[80] = {};
    std::uint32_t size = sizeof productType;
    std::uint32_t type = 0;
    bool read = platform::QueryRegValue(key, L"ProductType", &type, productType, &size) == platform::kOk;
    platform::CloseRegKey(key);
    if (!read) return;
    productType[79] = 0;
    if (EqualsIgnoringCase(productType, L"WINNT"))
      os.ServerMachine = 0;
    else if (EqualsIgnoringCase(productType, L"LANMANNT") || EqualsIgnoringCase(productType, L"SERVERNT"))
      os.ServerMachine = 1;
  });
  return completed && result;
}
