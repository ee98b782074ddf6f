// The replay's plot: an SVG 1.1 picture with one panel per mode (in the order
// given), time across, memory up; each panel draws the available memory, the
// replayed cache and the two limits in force, and marks the ticks that asked
// for a squeeze. All panels share one memory scale, so that they compare at a
// glance. Long traces are thinned to what a pixel column can show, keeping each
// column's lowest and highest values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"

struct ReplayPlotLabels {
  std::string trace;     // the trace's file name, shown in the heading
  std::string settings;  // "stored defaults" or the profile's file name
  std::uint64_t totalKB = 0;  // the machine's RAM
};

std::string RenderReplaySvg(const std::vector<ModeReplay>& replays, const ReplayPlotLabels& labels);
