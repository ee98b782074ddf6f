// "Boost Memory Now": how much memory to free, graded by the memory load.
// Portable arithmetic; the tray window carries the plan out.
#pragma once
#include <cstdint>

struct BoostPlan {
  bool emptyCacheFirst = false;  // run Empty System Cache before the squeezes
  int squeezeCount = 0;          // 0, 1 or 2 requests, in order
  std::uint32_t squeezeMB[2] = {0, 0};
};

// load in percent; total and available physical memory and available page file
// in MB. The room is available + page file; a request larger than the room is
// cut to half the room, and every request is held to CSqueezeRam's largest.
//   load  0-26: total / 9 * 7 (no cap)
//   load 27-53: total / 3 * 2
//   load 54-80: empty the cache; total / 2
//   load 81 and above: empty the cache; total / 3, then total / 2
BoostPlan PlanBoost(std::uint32_t loadPercent, std::uint32_t totalMB, std::uint32_t availMB,
                    std::uint32_t pageFileMB);
