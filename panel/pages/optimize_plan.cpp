#include "panel/pages/optimize_plan.h"

#include "memengine/squeeze_bands.h"
#include "memengine/squeeze_ram.h"

namespace {

std::uint64_t CutToRoom(std::uint64_t amountMB, std::uint64_t roomMB) {
  return amountMB > roomMB ? roomMB / 2 : amountMB;
}

void Request(OptimizePlan& plan, std::uint64_t amountMB) {
  plan.squeezeMB[plan.squeezeCount++] = CSqueezeRam::CapSqueezeMB(amountMB);
}

}  // namespace

OptimizePlan PlanOptimize(std::uint32_t loadPercent, std::uint64_t totalBytes, std::uint64_t availBytes,
                          std::uint32_t availPageFileKB) {
  const std::uint64_t totalMB = totalBytes >> 20;
  const std::uint64_t roomMB = (availBytes >> 20) + (availPageFileKB >> 10);
  OptimizePlan plan;
  if (loadPercent <= squeeze_bands::kLightLoadTop) {
    Request(plan, totalMB / 9 * 7);
  } else if (loadPercent <= squeeze_bands::kModerateLoadTop) {
    Request(plan, CutToRoom(totalMB / 3 * 2, roomMB));
  } else if (loadPercent <= squeeze_bands::kBusyLoadTop) {
    Request(plan, CutToRoom(totalMB / 2, roomMB));
  } else {
    // Every load above the busy band belongs here: the heaviest band starts
    // right after the one before, so that no load is left without a request.
    Request(plan, CutToRoom(totalMB / 3, roomMB));
    Request(plan, CutToRoom(totalMB / 2, roomMB));
  }
  return plan;
}
