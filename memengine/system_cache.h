// CSystemCache: the Windows system file cache through the native
// system-information calls: its size and working-set limits, setting the limits
// and emptying it.
#pragma once
#include <cstddef>
#include <cstdint>

// The record exchanged with the system (information class 21). Its sizes and
// limits are pointer-sized: a 32-bit program exchanges nine 32-bit fields (36
// bytes), a 64-bit program 64 bytes, with four bytes of padding after
// PageFaultCount. The query reports the working-set limits in 4-KB pages; a set
// passes them in bytes.
template <typename Word>
struct FileCacheRecord {
  Word CurrentSize = 0;  // bytes
  Word PeakSize = 0;     // bytes
  std::uint32_t PageFaultCount = 0;
  alignas(Word) Word MinimumWorkingSet = 0;
  Word MaximumWorkingSet = 0;
  Word CurrentSizeIncludingTransitionInPages = 0;
  Word PeakSizeIncludingTransitionInPages = 0;
  std::uint32_t TransitionRePurposeCount = 0;
  std::uint32_t Flags = 0;
};
using FileCacheRecord32 = FileCacheRecord<std::uint32_t>;
using FileCacheRecord64 = FileCacheRecord<std::uint64_t>;
static_assert(sizeof(FileCacheRecord32) == 36 && offsetof(FileCacheRecord32, MinimumWorkingSet) == 12,
              "a 32-bit program exchanges 36 bytes");
static_assert(sizeof(FileCacheRecord64) == 64 && offsetof(FileCacheRecord64, MinimumWorkingSet) == 24 &&
                  offsetof(FileCacheRecord64, TransitionRePurposeCount) == 56,
              "a 64-bit program exchanges 64 bytes");

// Which record a program exchanges: the width of its own pointers, fixed when
// the program is built. The host tests choose either.
enum class RecordWidth : std::uint8_t { Bits32, Bits64 };
constexpr RecordWidth kBuildRecordWidth = sizeof(void*) == 8 ? RecordWidth::Bits64 : RecordWidth::Bits32;

// This build's record.
using SystemFileCacheInformation = FileCacheRecord<std::uintptr_t>;
static_assert(sizeof(SystemFileCacheInformation) == (kBuildRecordWidth == RecordWidth::Bits64 ? 64 : 36),
              "the build's record follows its pointers");

class CSystemCache {
 public:
  explicit CSystemCache(RecordWidth width = kBuildRecordWidth) : m_width(width) {}

  // Enables the quota privilege (a refusal only sets PrivilegeFailed) and finds
  // the native entry points. True when ready; at once when already ready.
  bool Init();

  // Refreshes CurrentKB, PeakKB, MinWorkingSetKB, MaxWorkingSetKB and Info; on
  // failure they all keep their previous values.
  bool Query();

  // Sets the cache's working-set limits (KB) and queries again on success. A
  // failed set leaves every field as it was. Limits the record cannot hold are
  // fitted into it first (FitLimits).
  bool SetLimits(std::uint64_t minimumKB, std::uint64_t maximumKB);
  // Asks the system to empty the cache's working set.
  bool Flush();

  // The service's reset: empty, squeeze the limits to (128, 512) KB, then put the
  // limits found before back. No pauses.
  void ResetCache();
  // The tray monitor's and control panel's "Empty System Cache": the same idea
  // with (256, 512) KB and 100-ms pauses between the steps.
  void EmptySystemCache();

  // Limits in bytes, as a record of some width carries them.
  struct RecordLimits {
    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;
    bool operator==(const RecordLimits& other) const {
      return minimum == other.minimum && maximum == other.maximum;
    }
  };
  // All ones in the record's limit fields: the request that empties the cache.
  static std::uint64_t EmptyRequest(RecordWidth width);
  // The largest limit the record holds: one below the empty request.
  static std::uint64_t LargestLimitBytes(RecordWidth width);
  // KB to the record's bytes. Limits that fit are passed exactly. When the
  // larger one does not fit (4 GB and more in a 32-bit record), it becomes the
  // largest the record holds and the other is scaled by the same factor, so the
  // minimum stays below the maximum in the proportion that was computed instead
  // of both collapsing to one value.
  static RecordLimits FitLimits(std::uint64_t minimumKB, std::uint64_t maximumKB, RecordWidth width);

  RecordWidth Width() const { return m_width; }
  // 36 or 64: the length passed with every call.
  std::uint32_t RecordBytes() const;

  std::uint32_t ReturnLength = 0;
  std::uint32_t PrivilegeFailed = 0;
  std::uint64_t CurrentKB = 0;
  std::uint64_t PeakKB = 0;
  std::uint64_t MinWorkingSetKB = 0;
  std::uint64_t MaxWorkingSetKB = 0;
  // The last record the system answered, its fields widened to 64 bits.
  FileCacheRecord64 Info;
  // What the system made of every set so far (limits and empty requests), for
  // the service's report of refused limits; the counts wrap.
  std::uint32_t SetsAccepted = 0;
  std::uint32_t SetsRefused = 0;
  std::uint32_t LastRefusedStatus = 0;   // its NTSTATUS; 0 when the call faulted
  std::uint64_t LastRefusedMinimum = 0;  // bytes, as passed
  std::uint64_t LastRefusedMaximum = 0;
  bool Ready = false;

 private:
  template <typename Word>
  bool QueryRecord();
  template <typename Word>
  bool SetRecord(std::uint64_t minimumBytes, std::uint64_t maximumBytes);
  bool Set(std::uint64_t minimumBytes, std::uint64_t maximumBytes);

  RecordWidth m_width;
};

// The operating-system version and whether the machine runs a server product.
struct OsInfo {
  std::uint32_t OsMajor = 0;
  std::uint32_t OsMinor = 0;
  std::uint8_t ServerMachine = 0;
};

// False only when the version cannot be read at all.
bool DetectOs(OsInfo& os);
