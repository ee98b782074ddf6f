// The bar gauge's range and the placement of its bitmap pieces (CMyProg).
#pragma once

// Range and position of a bar gauge.
struct ProgRange {
  int lower = 0;
  int upper = 0;
  int position = 0;

  // A lower bound above the upper one becomes the upper one; the position is
  // clamped into the new range.
  void SetRange(int newLower, int newUpper);
  // Clamps the value into [lower, upper] and stores it.
  void SetPosition(int value);
};

// Where the pieces of the bar go, in client x coordinates. The pieces are the
// left end (7 pixels wide), a 1-pixel middle repeated, and the right end.
struct ProgBarLayout {
  int length = 0;       // the bar covers [left, left + length) over the full height
  bool drawn = false;   // false: an empty bar, no pieces at all
  int leftEndX = 0;     // left end at [leftEndX, leftEndX + 7)
  int middleFirst = 0;  // middle pieces at middleFirst .. middleLast (inclusive);
  int middleLast = -1;  // none when middleLast < middleFirst
  int rightEndX = 0;    // right end at [rightEndX, rightEndX + 7)
};

constexpr int kProgEndWidth = 7;
constexpr int kProgPieceHeight = 13;

// Bar length = width * (position - lower) / (upper - lower) in floating point,
// truncated. An empty range (lower == upper) draws no bar.
ProgBarLayout ComputeProgBar(int clientLeft, int clientWidth, const ProgRange& range);
