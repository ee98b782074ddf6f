// The simulated machine's memory, system cache, privileges, version, mutexes,
// threads, clock and rights.
#include <cstdlib>
#include <cstring>

#include "platform/guard.h"
#include "platform/memory.h"
#include "platform/native.h"
#include "platform/rights.h"
#include "platform/sim/machine.h"
#include "platform/sync.h"
#include "platform/volumes.h"

namespace platform {
namespace {

sim::Machine& M() { return sim::TheMachine(); }

// One fixed value serves for each open of the token; how many are open is counted in
// privileges.tokensOpen, not told by the handle.
constexpr Handle kTokenHandle = 0x7001;
// Counts up and is not set back on close, so a closed mutex's number does not return. It starts
// above the volume range and the token's value because CloseHandle tells the kinds apart by
// number.
Handle g_nextMutex = 0x9000;

// Where the system reads and writes the record's fields: sizes and limits are
// pointer-sized, so a 64-bit record puts them at other offsets (with padding
// after the 32-bit page-fault count).
struct RecordLayout {
  // Here bytes is the whole record's size and word the width of one field; the rest are byte
  // offsets from the record's start.
  std::uint32_t bytes, word, currentSize, peakSize, minimumWorkingSet, maximumWorkingSet;
};
constexpr RecordLayout kRecord32{36, 4, 0, 4, 12, 16};
constexpr RecordLayout kRecord64{64, 8, 0, 8, 24, 32};
constexpr std::uint32_t kStatusInfoLengthMismatch = 0xC0000004;

// The length must match both the size this machine is set to and one of the two known layouts, so
// a 36-byte record is refused on a machine set to 64. Null makes the query and set calls below
// answer with the length-mismatch status, for an unknown class too.
const RecordLayout* LayoutFor(std::uint32_t infoClass, std::uint32_t length) {
  if (infoClass != kSystemFileCacheInformation || length != M().cache.recordBytes) return nullptr;
  return length == kRecord64.bytes ? &kRecord64 : length == kRecord32.bytes ? &kRecord32 : nullptr;
}

// Offsets are in bytes, and the copy needs no alignment. At width 4 the upper half is dropped:
// 0x100000001 is stored as 1.
void PutWord(void* record, std::uint32_t offset, std::uint32_t width, std::uint64_t value) {
  if (width == 4) {
    std::uint32_t narrow = static_cast<std::uint32_t>(value);
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &narrow, 4);
  } else {
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &value, 8);
  }
}

// A 4-byte field is widened with zeros, so 0xFFFFFFFF reads as 0x00000000FFFFFFFF and not as a
// 64-bit word of all ones.
std::uint64_t GetWord(const void* record, std::uint32_t offset, std::uint32_t width) {
  if (width == 4) {
    std::uint32_t narrow;
    std::memcpy(&narrow, static_cast<const std::uint8_t*>(record) + offset, 4);
    return narrow;
  }
  std::uint64_t value;
  std::memcpy(&value, static_cast<const std::uint8_t*>(record) + offset, 8);
  return value;
}

// Keeps the low 8 bits of each character, so only names within that range come through unchanged.
// A null name gives an empty string.
std::string Narrow(const wchar_t* name) {
  std::string out;
  for (; name && *name; ++name) out += static_cast<char>(*name);
  return out;
}

// The mutexes map holds the number of open handles per name. The first call for a name takes its
// count from 0 to 1 and reports 0; a second takes it to 2 and reports kErrAlreadyExists, yet still
// gets a new handle of its own.
Handle CreateMutexNamed(const std::string& name, std::uint32_t* lastError) {
  M().MaybeFault("CreateMutexW");
  // Counted ahead of the failure check, so refused attempts are in the number as well.
  ++M().mutexProbes;
  if (M().mutexCreateFails) {
    *lastError = 5;
    return 0;
  }
  // Indexing adds a missing name with count 0. A name whose last handle was closed also stands at
  // 0, so both are treated as new and counted as a creation.
  int& count = M().mutexes[name];
  *lastError = count > 0 ? kErrAlreadyExists : 0;
  if (count == 0) ++M().mutexCreations[name];
  ++count;
  Handle handle = g_nextMutex++;
  M().mutexHandles[handle] = name;
  return handle;
}

}  // namespace

bool IsAdministrator() { return M().administrator; }

void GetMemoryStatusBasic(MemoryStatusBasic* out) {
  sim::SimScope scope;
  ++M().memoryStatusCalls;
  M().MaybeFault("GlobalMemoryStatus");
  *out = M().basicStatus;
}

bool MemoryStatusExtendedAvailable() { return M().extendedAvailable; }

bool GetMemoryStatusExtended(MemoryStatusExtended* out) {
  sim::SimScope scope;
  ++M().memoryStatusCalls;
  M().MaybeFault("GlobalMemoryStatusEx");
  // On failure *out is left as it was, though the call has already been counted.
  if (!M().extendedAvailable || M().extendedFails) return false;
  *out = M().extendedStatus;
  return true;
}

// Each block has its size stored in front of it, and the caller gets the address just after that.
// The pointer must therefore go back through ReleaseMemory, not straight to free.
void* CommitMemory(std::size_t bytes) {
  sim::SimScope scope;
  sim::Memory& memory = M().memory;
  // Numbered from 0 before anything can fail, so refused calls use up a number too: an entry of 1
  // in failingCommits refuses the second call.
  std::uint32_t index = memory.commitCalls++;
  M().MaybeFault("VirtualAlloc");
  // Pending threads run before the limit is checked, so whatever they commit or release counts in
  // this call's outcome.
  if (M().yieldOnCommit) M().RunThreads();
  // Records the request before the refusals below; committed gets only the sizes that succeed.
  memory.requested.push_back(bytes);
  if (memory.recordOnly) return nullptr;
  if (memory.failingCommits.count(index) || bytes == 0) return nullptr;
  // Testing bytes first keeps the subtraction from wrapping below zero. With a limit of 100 and 60
  // live, a request for 50 is refused because 60 exceeds 100 - 50.
  if (bytes > memory.commitLimit || memory.liveBytes > memory.commitLimit - bytes) return nullptr;
  // Real memory, filled with a pattern, so that the writes can be counted on release.
  auto* block = static_cast<std::uint8_t*>(std::malloc(bytes + sizeof(std::size_t)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, sizeof bytes);
  std::memset(block + sizeof bytes, 0xA5, bytes);
  memory.committed.push_back(bytes);
  memory.liveBytes += bytes;
  if (memory.liveBytes > memory.peakLiveBytes) memory.peakLiveBytes = memory.liveBytes;
  return block + sizeof bytes;
}

bool ReleaseMemory(void* block) {
  sim::SimScope scope;
  if (!block) return false;
  // Steps back over the stored size to the address malloc gave, which is also the one free needs.
  auto* start = static_cast<std::uint8_t*>(block) - sizeof(std::size_t);
  std::size_t bytes;
  std::memcpy(&bytes, start, sizeof bytes);
  std::size_t written = 0;
  // Counts the bytes that no longer hold the fill pattern. A byte written with 0xA5 itself looks
  // untouched and is not counted.
  for (std::size_t i = 0; i < bytes; ++i) written += static_cast<std::uint8_t*>(block)[i] != 0xA5;
  M().memory.released.emplace_back(bytes, written);
  M().memory.liveBytes -= bytes;
  std::free(start);
  return true;
}

bool LoadNativeEntries() { return M().cache.entriesPresent; }

std::uint32_t NtQuerySystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length,
                                       std::uint32_t* returnLength) {
  sim::SimScope scope;
  M().MaybeFault("NtQuerySystemInformation");
  sim::SystemCache& cache = M().cache;
  ++cache.queries;
  // A status set on the machine wins over the layout check and leaves both buffer and
  // *returnLength unwritten.
  if (cache.queryStatus) return cache.queryStatus;
  const RecordLayout* layout = LayoutFor(infoClass, length);
  if (!layout) return kStatusInfoLengthMismatch;
  // Clears the whole record first, so the padding and the fields not set below read as zero.
  std::memset(buffer, 0, layout->bytes);
  PutWord(buffer, layout->currentSize, layout->word, cache.currentSize);
  PutWord(buffer, layout->peakSize, layout->word, cache.peakSize);
  PutWord(buffer, layout->minimumWorkingSet, layout->word, cache.minimumPages);
  PutWord(buffer, layout->maximumWorkingSet, layout->word, cache.maximumPages);
  if (returnLength) *returnLength = layout->bytes;
  return 0;
}

std::uint32_t NtSetSystemInformation(std::uint32_t infoClass, void* buffer, std::uint32_t length) {
  sim::SimScope scope;
  M().MaybeFault("NtSetSystemInformation");
  sim::SystemCache& cache = M().cache;
  const RecordLayout* layout = LayoutFor(infoClass, length);
  if (!layout) return kStatusInfoLengthMismatch;
  const std::uint64_t minimum = GetWord(buffer, layout->minimumWorkingSet, layout->word);
  const std::uint64_t maximum = GetWord(buffer, layout->maximumWorkingSet, layout->word);
  // Kept before setStatus is looked at, so a request that is then refused is still on record; one
  // with a wrong class or length is not.
  cache.sets.emplace_back(minimum, maximum);
  if (cache.setStatus) return cache.setStatus;
  // Both limits must carry the empty request; with just one of them the call sets limits instead.
  // Emptying leaves the stored limits alone.
  if (minimum == cache.EmptyRequest() && maximum == cache.EmptyRequest()) {
    cache.currentSize = 0;  // emptied
  } else {
    // Limits arrive in bytes but are stored, and later given back by the query, in 4096-byte
    // pages: 1048576 becomes 256. A part page is dropped, so 5000 becomes 1.
    cache.minimumPages = minimum / 4096;
    cache.maximumPages = maximum / 4096;
  }
  return 0;
}

Handle OpenProcessToken(std::uint32_t) {
  sim::SimScope scope;
  M().MaybeFault("OpenProcessToken");
  if (M().privileges.openTokenFails) return 0;
  // CloseHandle takes this down again, so a count above 0 means a token is still open.
  ++M().privileges.tokensOpen;
  return kTokenHandle;
}

bool LookupPrivilege(const wchar_t* name, Luid* luid) {
  sim::SimScope scope;
  // Just this one privilege is known; for another name, or on a set failure, *luid is not written.
  if (M().privileges.lookupFails || Narrow(name) != "SeIncreaseQuotaPrivilege") return false;
  luid->lowPart = 5;  // the quota privilege's number on Windows
  luid->highPart = 0;
  return true;
}

std::uint32_t AdjustTokenPrivileges(Handle token, const TokenPrivilege& newState, std::uint32_t,
                                    TokenPrivilege* previous, std::uint32_t* previousLength) {
  sim::SimScope scope;
  sim::Privileges& privileges = M().privileges;
  if (token != kTokenHandle) return kErrInvalidHandle;
  ++privileges.adjustCalls;
  // With previous given, the call only reports whether the quota privilege is on and changes
  // nothing. The record is filled in even when firstAdjustError is not 0. Only a call without
  // previous applies newState.
  if (previous) {
    previous->count = 1;
    previous->luid = newState.luid;
    previous->attributes = privileges.quotaEnabled ? kPrivilegeEnabled : 0;
    *previousLength = sizeof(TokenPrivilege);
    return privileges.firstAdjustError;
  }
  if (privileges.secondAdjustError) return privileges.secondAdjustError;
  privileges.quotaEnabled = (newState.attributes & kPrivilegeEnabled) != 0;
  return 0;
}

bool GetOsVersion(std::uint32_t structureSize, OsVersion* out) {
  sim::SimScope scope;
  M().MaybeFault("GetVersionExW");
  // The size picks which refusal applies, so a caller turned down at 284 can still be served when
  // it asks again with another size.
  if (structureSize == 284 && M().versionExRefused) return false;
  if (structureSize != 284 && M().versionRefused) return false;
  *out = M().version;
  return true;
}

// A volume handle is this base plus the drive letter's character code: C is 0x43, giving 0x5043.
// FlushBuffers gets the letter back by subtracting.
constexpr Handle kVolumeHandleBase = 0x5000;

std::uint32_t LogicalDriveMask() {
  sim::SimScope scope;
  M().MaybeFault("GetLogicalDrives");
  return M().volumes.mask;
}

std::uint32_t DriveType(const wchar_t* rootPath) {
  sim::SimScope scope;
  M().MaybeFault("GetDriveTypeW");
  M().volumes.rootsQueried.push_back(rootPath);
  // Looked up by the first character exactly as passed, so upper and lower case are different
  // keys. A drive with no entry counts as fixed.
  auto it = M().volumes.types.find(rootPath[0]);
  return it == M().volumes.types.end() ? kDriveFixed : it->second;
}

Handle OpenVolume(const wchar_t* devicePath) {
  sim::SimScope scope;
  M().MaybeFault("CreateFileW");
  std::wstring path = devicePath;
  // In \\.\C: the letter is at index 4 and the whole path is 6 characters long, so the length is
  // tested before the letter is read. Refused paths are not added to opened.
  if (path.size() < 6 || M().volumes.unopenable.count(path[4])) return 0;
  M().volumes.opened.push_back(path);
  ++M().volumes.handlesOpen;
  return kVolumeHandleBase + static_cast<Handle>(path[4]);
}

bool FlushBuffers(Handle volume) {
  sim::SimScope scope;
  M().MaybeFault("FlushFileBuffers");
  if (volume < kVolumeHandleBase) return false;
  M().volumes.flushed.push_back(std::wstring(L"\\\\.\\") + static_cast<wchar_t>(volume - kVolumeHandleBase) + L":");
  return true;
}

// The number alone decides what is closed: volume range, token, output file, then mutex. A handle
// that none of them knows is ignored.
void CloseHandle(Handle handle) {
  sim::SimScope scope;
  if (handle > kVolumeHandleBase && handle < kVolumeHandleBase + 0x100) {
    --M().volumes.handlesOpen;
    return;
  }
  if (handle == kTokenHandle) {
    --M().privileges.tokensOpen;
    return;
  }
  if (sim::CloseOutputFile(handle)) return;
  auto it = M().mutexHandles.find(handle);
  if (it == M().mutexHandles.end()) return;
  // Lowers the name's count but keeps its entry; at 0 the next creation reports a new mutex again.
  --M().mutexes[it->second];
  M().mutexHandles.erase(it);
}

// The owner argument is ignored. This call and the 8-bit one share one table, so a name created
// through either is found by the other.
Handle CreateNamedMutex(const wchar_t* name, bool, std::uint32_t* lastError) {
  sim::SimScope scope;
  return CreateMutexNamed(Narrow(name), lastError);
}

Handle CreateNamedMutexA(const char* name, bool, std::uint32_t* lastError) {
  sim::SimScope scope;
  return CreateMutexNamed(name ? name : "", lastError);
}

bool NamedMutexOpens(const wchar_t* name) {
  sim::SimScope scope;
  return M().MutexExists(Narrow(name));
}

// Only queues the call: fn has not run when true is returned, and arg must stay valid until it
// does.
bool StartThread(void (*fn)(void*), void* arg) {
  sim::SimScope scope;
  if (M().threadStartFails) return false;
  M().pendingThreads.emplace_back(fn, arg);
  return true;
}

void Sleep(std::uint32_t milliseconds) {
  sim::SimScope scope;
  M().sleeps.push_back(milliseconds);
  // The clock moves before onSleep is called, so the callback already sees the time after the
  // sleep. No real time passes.
  M().nowMs += milliseconds;
  if (M().onSleep) M().onSleep(milliseconds);
}

std::uint32_t TickCount() { return M().nowMs; }

// One millisecond is 10000 units of 100 nanoseconds, so 1500 ms adds 15000000. Widening before
// multiplying matters: in 32 bits the product would overflow from 429497 ms on.
std::uint64_t SystemTimeNow() { return M().systemTimeAtZeroMs + std::uint64_t{M().nowMs} * 10000; }

// Stands in for the hardware-fault guard with a C++ exception. Only Fault turns into false; other
// exceptions pass on to the caller.
bool RunGuarded(void (*fn)(void*), void* context) {
  try {
    fn(context);
    return true;
  } catch (const Fault&) {
    return false;
  }
}

}  // namespace platform
