#include "panel/controls/prog_geometry.h"

void ProgRange::SetRange(int newLower, int newUpper) {
  if (newLower > newUpper) newLower = newUpper;
  lower = newLower;
  upper = newUpper;
  SetPosition(position);
}

void ProgRange::SetPosition(int value) {
  if (value < lower) value = lower;
  if (value > upper) value = upper;
  position = value;
}

ProgBarLayout ComputeProgBar(int clientLeft, int clientWidth, const ProgRange& range) {
  ProgBarLayout layout;
  if (range.upper == range.lower) return layout;
  const double share = static_cast<double>(range.position - range.lower) / (range.upper - range.lower);
  layout.length = static_cast<int>(clientWidth * share);
  if (layout.length <= 0) {
    layout.length = 0;
    return layout;
  }
  layout.drawn = true;
  layout.leftEndX = clientLeft;
  layout.middleFirst = clientLeft + kProgEndWidth;
  // Middle pieces run while x is below (length - 7); the right end starts where
  // they stopped, never left of the left end's right edge.
  const int stop = layout.length - kProgEndWidth;
  const int x = stop > layout.middleFirst ? stop : layout.middleFirst;
  layout.middleLast = x - 1;
  layout.rightEndX = x;
  return layout;
}
