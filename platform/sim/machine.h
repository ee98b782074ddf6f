// The simulated machine behind the platform seam in host builds. Tests set its
// state (registry, memory, rights) and read back what the code under test did.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <set>
#include <utility>

#include "platform/handles.h"
#include "platform/memory.h"
#include "platform/native.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/sim/eventlog.h"
#include "platform/sim/events.h"
#include "platform/sim/files.h"

namespace sim {

struct RegistryValue {
  std::wstring name;  // as first written; lookups ignore case
  std::uint32_t type = platform::kRegNone;
  std::vector<std::uint8_t> data;

  bool operator==(const RegistryValue& other) const {
    return name == other.name && type == other.type && data == other.data;
  }
};

// The system's side of the file cache: sizes in bytes, working-set limits in pages.
struct SystemCache {
  bool entriesPresent = true;       // ntdll exports both native calls
  // The record this system exchanges with the program: 36 bytes for a 32-bit
  // program, 64 for a 64-bit one (pointer-sized sizes and limits). A call with
  // another length fails with STATUS_INFO_LENGTH_MISMATCH, as Windows answers.
  std::uint32_t recordBytes = sizeof(void*) == 8 ? 64 : 36;
  std::uint64_t currentSize = 64u << 20;
  std::uint64_t peakSize = 96u << 20;
  std::uint64_t minimumPages = 100;
  std::uint64_t maximumPages = 32768;
  std::uint32_t queryStatus = 0;    // a non-zero NTSTATUS makes the query fail with it
  std::uint32_t setStatus = 0;
  std::uint32_t queries = 0;
  // Every set request as passed: (MinimumWorkingSet, MaximumWorkingSet) in bytes;
  // all ones of the record's field width is the empty request.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sets;
  // The empty request in this system's record.
  std::uint64_t EmptyRequest() const { return recordBytes == 64 ? ~std::uint64_t{0} : 0xFFFFFFFFu; }
};

struct Privileges {
  bool openTokenFails = false;
  bool lookupFails = false;
  std::uint32_t firstAdjustError = 0;   // GetLastError after the call that reads the previous state
  std::uint32_t secondAdjustError = 0;  // after the call that enables
  std::uint32_t adjustCalls = 0;
  std::uint32_t tokensOpen = 0;
  bool quotaEnabled = false;
};

struct Memory {
  // Indices (0-based, counted over the whole run) of commits that fail.
  std::set<std::uint32_t> failingCommits;
  // The most this process can hold committed at once (a 32-bit address space, a
  // machine short of commit): a commit that would pass it fails.
  std::size_t commitLimit = SIZE_MAX;
  std::uint32_t commitCalls = 0;
  std::vector<std::size_t> committed;   // sizes of the blocks handed out, in order
  // When set, commits only record their size in `requested` and fail, so that
  // tests of big squeezes neither allocate nor touch real memory.
  bool recordOnly = false;
  std::vector<std::size_t> requested;
  std::size_t liveBytes = 0;
  std::size_t peakLiveBytes = 0;
  // For each released block: its size and how many of its bytes had been written.
  std::vector<std::pair<std::size_t, std::size_t>> released;
};

struct Volumes {
  std::uint32_t mask = 1u << 2;            // drive C only
  std::map<wchar_t, std::uint32_t> types;  // drive letter to type; missing letters are fixed
  std::set<wchar_t> unopenable;
  std::vector<std::wstring> rootsQueried;
  std::vector<std::wstring> opened;        // device paths opened
  std::vector<std::wstring> flushed;       // device paths flushed
  std::uint32_t handlesOpen = 0;
};

struct SimService {
  std::wstring name;
  std::wstring displayName;
  std::wstring binaryPath;
  std::uint32_t desiredAccess = 0, serviceType = 0, startType = 0, errorControl = 0;
  platform::ServiceStatus status{platform::kServiceWin32OwnProcess, platform::kServiceStopped, 5, 0, 0, 0, 0};
  bool deletePending = false;
  std::uint32_t pendingQueriesLeft = 0;  // queries until a pending state settles
};

struct ServiceManager {
  std::map<std::wstring, SimService> services;  // by folded name
  bool managerDenied = false;
  std::vector<std::uint32_t> managerAccesses;
  std::vector<std::uint32_t> serviceAccesses;
  // A started service stays start pending for this many status queries (its
  // check point growing by one each) before it runs; 0: it runs at once.
  std::uint32_t startPendingQueries = 0;
  std::uint32_t startWaitHint = 300;
  bool checkPointGrows = true;
  bool startFails = false;
  // A stopped service stays stop pending for this many queries; 0: stops at once.
  std::uint32_t stopPendingQueries = 0;
  bool ignoresStop = false;
  std::vector<std::pair<std::wstring, std::uint32_t>> controls;  // (service, control) sent
  std::uint32_t handlesOpen = 0;

  // Inside the service: the dispatcher fails at once with this error unless 0.
  std::uint32_t dispatcherError = 0;
  platform::ControlHandlerFn handler = nullptr;
  std::vector<platform::ServiceStatus> reported;
  // Called with every status the service reports, as it reports it.
  std::function<void(const platform::ServiceStatus&)> onReport;

  SimService* Find(const std::wstring& name);
};

struct Machine {
  // Registry: keys by "hive\path" folded to lower case, values by folded name.
  std::map<std::wstring, std::map<std::wstring, RegistryValue>> keys;
  bool registryDenied = false;  // every open and create fails with access denied

  bool administrator = true;

  platform::MemoryStatusBasic basicStatus;
  platform::MemoryStatusExtended extendedStatus;
  bool extendedAvailable = true;
  bool extendedFails = false;

  SystemCache cache;
  Privileges privileges;
  platform::OsVersion version{5, 1, 2600, platform::kPlatformWin32Nt};
  bool versionExRefused = false;    // GetVersionExW refuses the 284-byte structure
  bool versionRefused = false;      // ... and the 276-byte one
  Memory memory;
  Volumes volumes;
  Files files;
  Events events;
  EventLog eventLog;
  PolicyRefresh policyRefresh;
  ServiceManager serviceManager;
  std::wstring modulePath = L"C:\\Program Files\\Tidewarden\\twsrv.exe";
  std::wstring console;  // what the program wrote to standard output
  std::uint32_t memoryStatusCalls = 0;  // snapshots taken, either call

  // Named mutexes: open handle count by name; a mutex exists while it has one.
  std::map<std::string, int> mutexes;
  std::map<platform::Handle, std::string> mutexHandles;
  bool mutexCreateFails = false;
  std::uint32_t mutexProbes = 0;
  std::map<std::string, int> mutexCreations;  // creations that made a new mutex
  bool yieldOnCommit = false;  // run the other started threads inside each CommitMemory

  // Threads started and not yet run: RunThreads runs them, in order.
  std::vector<std::pair<void (*)(void*), void*>> pendingThreads;
  bool threadStartFails = false;

  // The virtual clock: Sleep advances it at once.
  std::uint32_t nowMs = 1000;
  std::vector<std::uint32_t> sleeps;
  // The system time (a FILETIME count, UTC) when the tick count was 0: the
  // time of day moves with the virtual clock. 17 December 2026, 12:00 UTC.
  std::uint64_t systemTimeAtZeroMs = 134419824000000000u;
  // Called after every Sleep, e.g. to stop a loop after some passes.
  std::function<void(std::uint32_t)> onSleep;

  // Calls (by their Win32 name, e.g. "NtSetSystemInformation") that raise a fault.
  std::set<std::string> faultingCalls;

  // Calls seen, for tests that count work.
  std::uint32_t registryOpens = 0;
  std::uint32_t registryWrites = 0;
  std::vector<std::wstring> registryWriteLog;  // value names in the order they were set

  // Sets total physical memory for both status calls (the basic one saturates at
  // 32 bits) with a quarter of it available and a load to match.
  void SetPhysicalMemory(std::uint64_t bytes);

  void PutValue(platform::RegKey hive, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                std::vector<std::uint8_t> data);
  void PutDword(platform::RegKey hive, const std::wstring& path, const std::wstring& name, std::uint32_t value);
  bool KeyExists(platform::RegKey hive, const std::wstring& path) const;
  const RegistryValue* FindValue(platform::RegKey hive, const std::wstring& path, const std::wstring& name) const;
  // The value when it is a 4-byte REG_DWORD.
  std::optional<std::uint32_t> Dword(platform::RegKey hive, const std::wstring& path,
                                     const std::wstring& name) const;
  std::size_t OpenKeyCount() const;
  // A REG_SZ value stored as this build's wide characters with the terminator.
  void PutString(platform::RegKey hive, const std::wstring& path, const std::wstring& name, const std::wstring& text);

  bool MutexExists(const std::string& name) const;
  // Runs the started threads (and the threads they start) to their end.
  void RunThreads();
  // Raises platform::Fault when a test asked this call to fault.
  void MaybeFault(const char* call) const;
};

// Marks the simulated machine's own work on this thread, so that a benchmark
// counting heap allocations counts only those of the code under test.
struct SimScope {
  SimScope();
  ~SimScope();
};
bool InSimulation();

// The one machine of the test process.
Machine& TheMachine();
// A clean machine: empty registry, 512 MB of memory, administrator.
void Reset();

}  // namespace sim
