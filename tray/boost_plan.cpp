#include "tray/boost_plan.h"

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
  if (loadPercent <= 26) {
    Request(plan, totalMB / 9 * 7);
  } else if (loadPercent <= 53) {
    Request(plan, CappedByRoom(totalMB / 3 * 2, room));
  } else if (loadPercent <= 80) {
    plan.emptyCacheFirst = true;
    Request(plan, CappedByRoom(totalMB / 2, room));
  } else {
    // 81 % belongs here: the heaviest band starts right after the one before.
    plan.emptyCacheFirst = true;
    Request(plan, CappedByRoom(totalMB / 3, room));
    Request(plan, CappedByRoom(totalMB / 2, room));
  }
  return plan;
}
