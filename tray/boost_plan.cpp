#include "tray/boost_plan.h"

#include "memengine/squeeze_bands.h"
#include "memengine/squeeze_ram.h"

namespace {

std::uint32_t CappedByRoom(std::uint32_t amount, std::uint64_t room) {
  if (amount > room) amount = static_cast<std::uint32_t>(room / 2);
  return amount;
}

void Request(BoostPlan& plan, std::uint32_t amountMB) {
  plan.squeezeMB[plan.squeezeCount++] = CSqueezeRam::CapSqueezeMB(amountMB);
}

}  // namespace

BoostPlan PlanBoost(std::uint32_t loadPercent, std::uint32_t totalMB, std::uint32_t availMB,
                    std::uint32_t pageFileMB) {
  BoostPlan plan;
  // 64-bit so that the sum of two 32-bit amounts cannot wrap.
  const std::uint64_t room = static_cast<std::uint64_t>(availMB) + pageFileMB;
  if (loadPercent <= squeeze_bands::kLightLoadTop) {
    Request(plan, totalMB / 9 * 7);
  } else if (loadPercent <= squeeze_bands::kModerateLoadTop) {
    Request(plan, CappedByRoom(totalMB / 3 * 2, room));
  } else if (loadPercent <= squeeze_bands::kBusyLoadTop) {
    plan.emptyCacheFirst = true;
    Request(plan, CappedByRoom(totalMB / 2, room));
  } else {
    // Every load above the busy band belongs here: the heaviest band starts right after it.
    plan.emptyCacheFirst = true;
    Request(plan, CappedByRoom(totalMB / 3, room));
    Request(plan, CappedByRoom(totalMB / 2, room));
  }
  return plan;
}
