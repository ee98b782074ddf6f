#include "panel/pages/status_figures.h"

namespace {

// part / total * 100, truncated. Integer arithmetic: the same answer on every
// build, where single precision would round differently on the x87 and SSE
// units. KB values stay below 2^54, so the product fits.
std::int32_t Percent(std::uint64_t partKB, std::uint64_t totalKB) {
  return static_cast<std::int32_t>(partKB * 100 / totalKB);
}

}  // namespace

StatusFigures ComputeStatusFigures(std::uint64_t totalBytes, std::uint64_t availBytes, std::uint32_t cacheKB,
                                   std::uint32_t peakKB) {
  StatusFigures figures;
  const std::uint64_t totalKB = totalBytes >> 10;
  if (totalKB == 0) return figures;
  const std::uint64_t availKB = availBytes >> 10;
  const std::uint64_t countedKB = availKB + cacheKB;
  const std::uint64_t usedKB = countedKB < totalKB ? totalKB - countedKB : 0;
  figures.availablePercent = Percent(availKB, totalKB);
  figures.usedPercent = Percent(usedKB, totalKB);
  figures.cachePercent = Percent(cacheKB, totalKB);
  figures.peakPercent = Percent(peakKB, totalKB);
  figures.meterSegments = MeterLevel(availBytes, totalBytes);
  return figures;
}

std::uint32_t MeterLevel(std::uint64_t availBytes, std::uint64_t totalBytes) {
  if (totalBytes == 0) return 0;
  const std::uint64_t level = availBytes >= totalBytes ? kMeterSegments : availBytes * kMeterSegments / totalBytes;
  return static_cast<std::uint32_t>(level);
}

std::uint64_t InUseBytes(std::uint64_t totalBytes, std::uint64_t availBytes) {
  return availBytes < totalBytes ? totalBytes - availBytes : 0;
}
