// Runs of a skin piece copied one after the other: the stretch-and-copy plan
// must leave exactly the pixels the run of copies leaves, on a canvas where
// every pixel records which pixel of the piece it came from.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "panel/controls/repeat_plan.h"

namespace {

constexpr int kCanvas = 64;
constexpr int kUntouched = -1;

struct Canvas {
  std::vector<int> pixels = std::vector<int>(kCanvas * kCanvas, kUntouched);
  // The piece's pixel (sx, sy) is recorded as sy * 100 + sx.
  void Copy(int x, int y, int width, int height, int sourceX, int sourceY) {
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) Put(x + column, y + row, (sourceY + row) * 100 + sourceX + column);
  }
  void Put(int x, int y, int value) {
    if (x >= 0 && y >= 0 && x < kCanvas && y < kCanvas) pixels[y * kCanvas + x] = value;
  }
};

struct CopyRun {
  const char* what;
  int x, y, width, height, count, dx, dy;
  bool stretched;
};

void PrintTo(const CopyRun& run, std::ostream* out) { *out << run.what; }

class RepeatPlanTest : public ::testing::TestWithParam<CopyRun> {};

TEST_P(RepeatPlanTest, LeavesThePixelsOfTheRunOfCopies) {
  const CopyRun& run = GetParam();
  Canvas copies;
  for (int i = 0; i < run.count; ++i) copies.Copy(run.x + i * run.dx, run.y + i * run.dy, run.width, run.height, 0, 0);

  const skin::RepeatPlan plan = skin::PlanRepeat(run.x, run.y, run.width, run.height, run.count, run.dx, run.dy);
  ASSERT_EQ(plan.stretched, run.stretched) << run.what;
  if (!plan.stretched) return;  // drawn as the run itself
  Canvas planned;
  for (int k = 0; k < plan.stretchLength; ++k) {
    if (plan.vertical)
      planned.Copy(run.x, run.y + k, run.width, 1, 0, 0);  // the first row, once per pixel of the length
    else
      planned.Copy(run.x + k, run.y, 1, run.height, 0, 0);  // the first column
  }
  planned.Copy(plan.restX, plan.restY, plan.restWidth, plan.restHeight, plan.restSourceX, plan.restSourceY);
  EXPECT_EQ(planned.pixels, copies.pixels) << run.what;
}

// The first three are the runs tw draws: the main window's title middle (5
// wide, stepping 1), its page edge (2 x 1, stepping down 1) and a bar's body
// (1 wide), on a smaller scale.
INSTANTIATE_TEST_SUITE_P(
    Runs, RepeatPlanTest,
    ::testing::Values(CopyRun{"title middle", 5, 0, 5, 22, 40, 1, 0, true},
                      CopyRun{"page edge", 30, 2, 2, 1, 50, 0, 1, true},
                      CopyRun{"bar body", 3, 4, 1, 13, 45, 1, 0, true},
                      CopyRun{"overlapping rows", 1, 1, 6, 4, 20, 0, 1, true},
                      CopyRun{"two copies", 0, 0, 3, 3, 2, 1, 0, true},
                      CopyRun{"one copy", 0, 0, 5, 5, 1, 1, 0, false},
                      CopyRun{"no copy", 0, 0, 5, 5, 0, 1, 0, false},
                      CopyRun{"side by side", 0, 0, 7, 13, 5, 7, 0, false},
                      CopyRun{"two pixels apart", 0, 0, 4, 4, 6, 2, 0, false},
                      CopyRun{"diagonal", 0, 0, 2, 2, 6, 1, 1, false},
                      CopyRun{"backwards", 40, 0, 3, 3, 6, -1, 0, false},
                      CopyRun{"empty piece", 0, 0, 0, 5, 6, 1, 0, false}));

}  // namespace
