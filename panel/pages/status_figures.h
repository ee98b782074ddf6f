// The memory status page's figures, all from one memory snapshot and one cache
// query: the four percentages that the chart and the bars show and the level of
// the available-memory meter. Portable arithmetic; the page draws them.
#pragma once
#include <cstdint>

struct StatusFigures {
  // Whole percentages of the total physical memory, truncated.
  std::int32_t availablePercent = 0;
  std::int32_t usedPercent = 0;   // neither available nor system cache
  std::int32_t cachePercent = 0;
  std::int32_t peakPercent = 0;   // peak system cache
  // Lit segments of the meter: available memory in twentieths of the total.
  std::uint32_t meterSegments = 0;
};

// The meter has twenty segments.
constexpr std::uint32_t kMeterSegments = 20;

// totalBytes and availBytes as the snapshot reports them; cacheKB and peakKB as
// the system cache reports them. The sizes are taken in KB (bytes shifted right
// by 10). Memory counted twice by the system (cache pages that are also
// available) never makes the used share negative, and a snapshot without a
// total gives zero everywhere.
StatusFigures ComputeStatusFigures(std::uint64_t totalBytes, std::uint64_t availBytes, std::uint32_t cacheKB,
                                   std::uint32_t peakKB);

// available * 20 / total in whole segments, at most 20; 0 without a total.
std::uint32_t MeterLevel(std::uint64_t availBytes, std::uint64_t totalBytes);

// The byte count that the "Total Used Memory" text shows: total minus available,
// never below zero.
std::uint64_t InUseBytes(std::uint64_t totalBytes, std::uint64_t availBytes);
