/*
 * Scales template numbers to pixels, each value on its own: an x of 10 gives 15.0161, so 16.
 */
#include "panel/layout.h"

#include <cmath>

namespace {
constexpr double kAcross = 1.50161;
constexpr double kDown = 1.6238;

int RoundedUp(double value) { return static_cast<int>(std::ceil(value)); }
}  // namespace

PixelRect LayoutPlacement(double x, double y, double width, double height) {
  return {RoundedUp(x * kAcross), RoundedUp(y * kDown), RoundedUp(width * kAcross), RoundedUp(height * kDown)};
}
