/*
 * Reduces a run of overlapping copies to one stretch and one copy by arithmetic alone; a run it
 * cannot reduce gets the default plan, with stretched false.
 */
#include "panel/controls/repeat_plan.h"

namespace skin {

RepeatPlan PlanRepeat(int x, int y, int width, int height, int count, int dx, int dy) {
  RepeatPlan plan;
  const bool alongX = dx == 1 && dy == 0;
  const bool alongY = dx == 0 && dy == 1;
  if (count < 2 || width <= 0 || height <= 0 || (!alongX && !alongY)) return plan;
  plan.stretched = true;
  plan.vertical = alongY;
  plan.stretchLength = count;
  // The last copy leaves everything after the first column (row) of the run.
  if (alongX) {
    // With x 10, width 4 and count 5, column 0 fills 10..14 and columns 1..3 land at 15..17.
    plan.restX = x + count;
    plan.restY = y;
    plan.restWidth = width - 1;
    plan.restHeight = height;
    plan.restSourceX = 1;
  } else {
    plan.restX = x;
    plan.restY = y + count;
    plan.restWidth = width;
    plan.restHeight = height - 1;
    plan.restSourceY = 1;
  }
  if (plan.restWidth == 0 || plan.restHeight == 0) plan.restWidth = plan.restHeight = 0;
  return plan;
}

}  // namespace skin
