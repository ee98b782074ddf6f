/*
 * Computes the numbers behind the line chart: clamped positions, pixel heights and what each step
 * draws.
 */
#include "panel/controls/chart_math.h"

int ChartSeries::SetPos(int value) {
  // A negative value turns into a huge unsigned one and ends at upper: with bounds 0 and 100, -1
  // becomes 100.
  std::uint32_t clamped = static_cast<std::uint32_t>(value);
  if (clamped > static_cast<std::uint32_t>(upper)) clamped = static_cast<std::uint32_t>(upper);
  if (clamped < static_cast<std::uint32_t>(lower)) clamped = static_cast<std::uint32_t>(lower);
  const int old = position;
  previous = position;
  position = static_cast<int>(clamped);
  return old;
}

int ChartValueY(int height, int lower, int upper, int value) {
  const float range = static_cast<float>(static_cast<std::uint32_t>(upper - lower));
  if (range == 0.0f) return height;
  // With height 100 and range 200, value 50 gives 75.
  return static_cast<int>(static_cast<float>(height) * ((range - static_cast<float>(value)) / range));
}

ChartStepState::Step ChartStepState::Advance() {
  gridPhase = !gridPhase;
  Step step{gridPhase, !firstStep};
  firstStep = false;
  return step;
}
