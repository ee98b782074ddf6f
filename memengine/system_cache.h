// CSystemCache: the Windows system file cache through the native
// system-information calls: its size and working-set limits, setting the limits
// and emptying it.
#pragma once
#include <cstdint>

// The record exchanged with the system (information class 21): nine 32-bit
// fields. The query reports the working-set limits in 4-KB pages; a set passes
// them in bytes.
struct SystemFileCacheInformation {
  std::uint32_t CurrentSize = 0;  // bytes
  std::uint32_t PeakSize = 0;     // bytes
  std::uint32_t PageFaultCount = 0;
  std::uint32_t MinimumWorkingSet = 0;
  std::uint32_t MaximumWorkingSet = 0;
  std::uint32_t CurrentSizeIncludingTransitionInPages = 0;
  std::uint32_t PeakSizeIncludingTransitionInPages = 0;
  std::uint32_t TransitionRePurposeCount = 0;
  std::uint32_t Flags = 0;
};
static_assert(sizeof(SystemFileCacheInformation) == 36, "the system exchanges 36 bytes");

class CSystemCache {
 public:
  // Enables the quota privilege (a refusal only sets PrivilegeFailed) and finds
  // the native entry points. True when ready; at once when already ready.
  bool Init();

  // Refreshes CurrentKB, PeakKB, MinWorkingSetKB, MaxWorkingSetKB and Info; on
  // failure they all keep their previous values.
  bool Query();

  // Sets the cache's working-set limits (KB) and queries again on success. A
  // failed set leaves every field as it was.
  bool SetLimits(std::uint32_t minimumKB, std::uint32_t maximumKB);
  // Asks the system to empty the cache's working set.
  bool Flush();

  // The service's reset: empty, squeeze the limits to (128, 512) KB, then put the
  // limits found before back. No pauses.
  void ResetCache();
  // The tray monitor's and control panel's "Empty System Cache": the same idea
  // with (256, 512) KB and 100-ms pauses between the steps.
  void EmptySystemCache();

  // KB to the record's 32-bit byte fields: limits of 4 GB and more saturate just
  // below the all-ones value, which would mean "empty the cache".
  static std::uint32_t KBToRecordBytes(std::uint32_t kb);

  std::uint32_t ReturnLength = 0;
  std::uint32_t PrivilegeFailed = 0;
  std::uint32_t CurrentKB = 0;
  std::uint32_t PeakKB = 0;
  std::uint32_t MinWorkingSetKB = 0;
  std::uint32_t MaxWorkingSetKB = 0;
  SystemFileCacheInformation Info;
  bool Ready = false;

 private:
  bool Set(std::uint32_t minimumBytes, std::uint32_t maximumBytes);
};

// The operating-system version and whether the machine runs a server product.
struct OsInfo {
  std::uint32_t OsMajor = 0;
  std::uint32_t OsMinor = 0;
  std::uint8_t ServerMachine = 0;
};

// False only when the version cannot be read at all.
bool DetectOs(OsInfo& os);
