// The operating modes: the values of the Settings value. The control panel's
// mode page offers them, the service tunes the cache by them, the replay tool
// replays each of them. A stored value outside these reads as automatic in the
// service and leaves the mode page with no choice checked.
#pragma once
#include <cstdint>

enum OperatingMode : std::uint32_t {
  kModeAutomatic = 0,   // the default: the service runs its server tuning
  kModeCustom = 1,      // the user's cache limits of the advanced page
  kModeWorkstation = 2,
  kModeServerTune = 3,
};

// The modes are 0 .. kModeCount - 1.
constexpr std::uint32_t kModeCount = 4;
