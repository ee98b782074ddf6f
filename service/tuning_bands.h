// The bands and counts the service's cache tuning works by: where each band of
// memory load ends, after how many calls a counter acts, and the shares of the
// RAM and of the cache target that the routines start from. Each number is
// defined here once and named for what it does; the routines in cache_manage.cpp
// keep only their arithmetic. The golden sequences in
// tests/unit/cache_manage_test.cpp pin every band edge: a change here shows
// there.
//
// Loads are the snapshot's MemoryLoad, in percent. A band's "top" belongs to it:
// a routine is in the band while the load is at most its top. Counts are calls of
// the routine (a tick each) unless said otherwise.
#pragma once
#include <cstdint>

namespace tuning {

// --- What the three routines share ---------------------------------------

// The top of the last regular band; above it every routine is in overload and
// shrinks the cache hard.
constexpr std::uint32_t kBusyLoadTop = 80;
// In the busy band, a call above this load counts as pressure.
constexpr std::uint32_t kPressureLoadAbove = 77;
// In overload, above this load a routine pins the cache hardest.
constexpr std::uint32_t kCriticalLoadAbove = 90;
// Pressure calls in the busy band after which RelieveRam runs (when passed).
constexpr std::uint32_t kBusyPressureCalls = 51;

// The regular application of the computed limits: every time ApplyCount reaches
// kApplyEveryCalls. It starts at kApplyCountStart, so that the first application
// comes on the second call of any routine.
constexpr std::uint32_t kApplyEveryCalls = 27;
constexpr std::uint32_t kApplyCountStart = 25;

// RelieveRam squeezes on every kSqueezeEveryEvents-th pressure event.
constexpr std::uint32_t kSqueezeEveryEvents = 51;

// --- The cache target: the RAM-size-dependent ceiling ---------------------

// Percent of the RAM by RAM size, for a machine with a server product and for
// any other; the first row whose upToMB is not below the RAM's MB applies.
struct TargetFactor {
  std::uint32_t upToMB;
  std::uint32_t server;
  std::uint32_t other;
};
constexpr TargetFactor kTargetFactors[] = {
    {64, 27, 16}, {128, 45, 27}, {192, 63, 45}, {255, 77, 63}, {256, 77, 72}, {511, 81, 72}, {0xFFFFFFFFu, 81, 74},
};
// The share (percent) used instead when the table gives 0 or more than the RAM.
constexpr std::uint32_t kFallbackTargetShare = 63;

// --- Automatic optimisation (Tick) ----------------------------------------

// Without the interval setting, the auto-optimisation fires once AutoOptCount
// passes this: every fourth cycle.
constexpr std::uint32_t kAutoOptimizeAfterCycles = 3;

// --- Custom mode (TuneCustom) ---------------------------------------------

namespace custom {
// Up to this load the maximum is the free share of RamShare81; from here to
// kBusyLoadTop the user's ceiling (or RamShare45) applies at once.
constexpr std::uint32_t kFreeShareLoadTop = 62;
// Overload calls: pressure after which RelieveRam runs, overloads after which
// the cache is reset (each when passed).
constexpr std::uint32_t kOverloadPressureCalls = 21;
constexpr std::uint32_t kOverloadResetCalls = 21;
// The fixed drives are flushed when the routine's call count passes this.
constexpr std::uint32_t kDriveFlushCalls = 171;
// A ceiling above the RAM (a profile from a bigger machine) becomes this share
// of the RAM for the process. Kept single precision: widened, it is
// 0.7799999713897705, and the truncated product depends on that.
constexpr float kCeilingShareOfRam = 0.78f;
}  // namespace custom

// --- Server tune and automatic mode (TuneServer) --------------------------

namespace server {
// Up to each top the maximum is (base - load) % of the target, capped as the
// routine says: near the full target at low load, less as the load grows.
constexpr std::uint32_t kFullTargetLoadTop = 53;
constexpr std::uint32_t kFullTargetBase = 144;
constexpr std::uint32_t kHighTargetLoadTop = 62;
constexpr std::uint32_t kHighTargetBase = 125;
constexpr std::uint32_t kMiddleLoadTop = 71;
constexpr std::uint32_t kMiddleBase = 117;
// Overload calls: pressure after which RelieveRam runs, overloads after which
// the cache is reset above kCriticalLoadAbove (each when passed).
constexpr std::uint32_t kOverloadPressureCalls = 27;
constexpr std::uint32_t kOverloadResetCalls = 21;
constexpr std::uint32_t kDriveFlushCalls = 225;
}  // namespace server

// --- Workstation mode (TuneWorkstation) -----------------------------------

namespace workstation {
// Up to this load the whole target is the maximum.
constexpr std::uint32_t kFullTargetLoadTop = 26;
// Up to this load the maximum is the free share of the target.
constexpr std::uint32_t kFreeShareLoadTop = 62;
// In the busy band the maximum is the free share of this share (percent) of the target.
constexpr std::uint32_t kBusyShareOfTarget = 81;
constexpr std::uint32_t kOverloadPressureCalls = 27;
constexpr std::uint32_t kOverloadResetCalls = 5;
constexpr std::uint32_t kDriveFlushCalls = 171;
}  // namespace workstation

}  // namespace tuning
