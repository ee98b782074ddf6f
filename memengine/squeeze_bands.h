// The load bands of the graded RAM squeeze. The service's automatic
// optimisation, the control panel's Optimize Now and the tray monitor's Boost
// Memory Now grade what they free by the same memory load (percent, as the
// snapshot reports it); each band's top belongs to it:
//   up to kLightLoadTop     total / 9 * 7, never cut to the room
//   up to kModerateLoadTop  total / 3 * 2
//   up to kBusyLoadTop      total / 2
//   above                   total / 3 (the desktop programs then ask total / 2 as well)
#pragma once
#include <cstdint>

namespace squeeze_bands {

constexpr std::uint32_t kLightLoadTop = 26;
constexpr std::uint32_t kModerateLoadTop = 53;
constexpr std::uint32_t kBusyLoadTop = 80;

}  // namespace squeeze_bands
