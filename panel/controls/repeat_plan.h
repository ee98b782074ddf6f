// A skin piece copied count times in a row, each copy dx, dy further on, the
// later copies over the earlier ones: the fewest copy operations that leave the
// same pixels. A run whose copies are one pixel apart along one axis (a title
// bar's middle, a page edge, a bar's body) leaves the piece's first column (or
// row) count times, then the rest of the piece once: one stretch of that
// column and one copy of the rest, where the run itself takes a call per pixel.
// Any other run is drawn as it is.
#pragma once

namespace skin {

struct RepeatPlan {
  // Stretched: the piece's first column (row) drawn over `stretchLength`
  // pixels from (x, y), then its columns (rows) from the second on, at
  // (restX, restY), restWidth x restHeight taken from (restSourceX,
  // restSourceY) of the piece; nothing of the rest when restWidth or
  // restHeight is 0. Not stretched: the run's own copies.
  bool stretched = false;
  bool vertical = false;
  int stretchLength = 0;
  int restX = 0, restY = 0, restWidth = 0, restHeight = 0, restSourceX = 0, restSourceY = 0;
};

// The plan for count copies of the width x height piece at (x, y), stepping dx, dy.
RepeatPlan PlanRepeat(int x, int y, int width, int height, int count, int dx, int dy);

}  // namespace skin
