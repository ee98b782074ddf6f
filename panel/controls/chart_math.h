// The line chart's arithmetic: series clamping and the y of a value on a step.
#pragma once
#include <cstdint>

// One series of the chart (CLineChartItem's numbers).
struct ChartSeries {
  int lower = 0;
  int upper = 0;
  int position = 0;
  int previous = 0;

  // Clamps as unsigned 32-bit numbers: first no higher than upper, then no
  // lower than lower; previous takes the old position. Returns the old position.
  int SetPos(int value);
};

// y of a value: height * ((range - value) / range) in single precision, range =
// upper - lower taken unsigned, truncated toward zero. The lower bound is not
// subtracted from the value (every series of the control panel starts at 0). An
// empty range puts the value on the bottom edge.
int ChartValueY(int height, int lower, int upper, int value);

// The two process-wide flags of the chart's steps.
struct ChartStepState {
  bool firstStep = true;   // no previous point yet: draw no connecting lines
  bool gridPhase = false;  // flips every step; a grid line when it becomes set

  struct Step {
    bool gridLine;
    bool seriesLines;
  };
  // What this step draws; then the first-step flag is cleared.
  Step Advance();
};

constexpr int kChartStepPixels = 4;
