// Optimize Now: how much memory to free, graded by the memory load. Portable
// arithmetic; the optimise page carries the plan out.
#pragma once
#include <cstdint>

struct OptimizePlan {
  int squeezeCount = 0;  // 1 or 2 requests, in order
  std::uint32_t squeezeMB[2] = {0, 0};
};

// From one snapshot: the load in percent, total and available physical memory
// in bytes and the available page file in KB; all sizes are worked in whole MB.
// The room is available memory + available page file; a request larger than
// the room is cut to half the room, and every request is held to CSqueezeRam's
// largest.
//   load  0-26: total / 9 * 7 (never cut)
//   load 27-53: total / 3 * 2
//   load 54-80: total / 2
//   load 81 and above: total / 3, then total / 2
OptimizePlan PlanOptimize(std::uint32_t loadPercent, std::uint64_t totalBytes, std::uint64_t availBytes,
                          std::uint32_t availPageFileKB);
