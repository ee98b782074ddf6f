/*
 * Builds the whole SVG picture as one string, by appending elements in paint order.
 * RenderReplaySvg first scans every replay for the highest size, the earliest time and the longest
 * span, and derives one scale from them. It then writes the heading, the legend and one Panel per
 * replay, moving only the frame's top and bottom between panels. Panel draws the grid first, the
 * series over it and the squeeze marks last, since later SVG elements cover earlier ones. Frame
 * turns times and sizes into coordinates for all of them.
 */
#include "replay/replay_svg.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "replay/replay_report.h"

namespace {

// Geometry, in SVG user units (pixels).
constexpr double kWidth = 960;
constexpr double kLeft = 86;    // room for the memory labels
constexpr double kRight = 20;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = 150;
constexpr double kFirstPanelTop = 92;
constexpr double kPanelTitleHeight = 26;  // above the plot: the mode and its figures
// One panel's height with the gap below: 26 + 150 + 38 = 214. The last 38 units hold the time
// labels under the plot.
constexpr double kPanelStride = kPanelTitleHeight + kPlotHeight + 38;

// The control panel's colours for available memory and the cache; its text blue
// for the limits; its used-memory red for the squeezes.
constexpr const char* kAvailableColour = "#3FE151";
constexpr const char* kCacheColour = "#FAA627";
constexpr const char* kMaximumColour = "#1B1BAB";
constexpr const char* kMinimumColour = "#6B8CDB";
constexpr const char* kSqueezeColour = "#F32D1B";
constexpr const char* kTextColour = "#1B1B3A";
constexpr const char* kGridColour = "#D8DEE8";

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  // char may be signed, and the comparisons below need values from 0 to 255.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte's high bits give the length. A continuation byte (0x80 to 0xBF) or anything from
  // 0xF8 up cannot start a sequence and gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  // Leads 0xC0 and 0xC1 could only spell ASCII in two bytes. The size test has to come before the
  // loop, which reads up to text[i + length - 1].
  if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  const unsigned char second = length > 1 ? byte(i + 1) : 0;
  // The second byte settles the range: E0 A0 starts at U+0800, the first code point that needs
  // three bytes, ED A0 would start the surrogates, F0 90 starts at U+10000, and F4 90 would be
  // U+110000.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90) || lead > 0xF4)
    return 0;
  return length;
}

// Text for the picture: XML's five characters escaped, control characters
// (not allowed in XML 1.0) dropped, bytes that are not UTF-8 (a file name in
// another encoding) shown as '?'.
std::string Escaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += '?';
      // Only one byte is skipped, so that a good character right after a bad byte survives: the
      // byte FF followed by "A" becomes "?A".
      ++i;
      continue;
    }
    if (length > 1) {
      // Copied as it is: every byte of a longer sequence is 0x80 or above, so none can be a
      // character that needs escaping.
      out.append(text, i, length);
      i += length;
      continue;
    }
    const char c = text[i++];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Tab is the one control character kept; line breaks go with the rest.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// One decimal for every coordinate. printf takes its decimal sign from the C locale and SVG needs
// a point, so this relies on a locale that uses one.
std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Memory scale: whole steps of a power of two MB, at most eight of them.
struct MemoryScale {
  std::uint64_t stepKB = 1024;
  std::uint64_t topKB = 1024;
};

// The step doubles from 1 MB until eight steps reach the highest value. For 300 MB, 32 MB steps
// would take ten, so the step becomes 64 MB and the top five steps, 320 MB. At least one step is
// kept, because Frame::Y divides by topKB.
MemoryScale ScaleFor(std::uint64_t highestKB) {
  MemoryScale scale;
  while ((highestKB + scale.stepKB - 1) / scale.stepKB > 8) scale.stepKB *= 2;
  scale.topKB = std::max<std::uint64_t>(1, (highestKB + scale.stepKB - 1) / scale.stepKB) * scale.stepKB;
  return scale;
}

// Time scale: a round step that gives at most ten of them over the span.
std::uint64_t TimeStepFor(std::uint64_t spanMs) {
  // Ascending, so the first step that fits is the finest. A span of 105000 ms gives 21 steps of 5
  // s but 10 of 10 s, so 10 s is chosen. A span of 0 takes the first entry, so the step is never
  // 0.
  static const std::uint64_t kSteps[] = {
      1000,    2000,    5000,     10000,    15000,    30000,    60000,     120000,    300000,     600000,
      900000,  1800000, 3600000,  7200000,  10800000, 21600000, 43200000,  86400000,  172800000,  604800000,
  };
  for (std::uint64_t step : kSteps)
    if (spanMs / step <= 10) return step;
  // Reached only from eleven weeks up. Rounding up keeps ten steps enough to cover the span.
  return (spanMs + 9) / 10;
}

// "m:ss" within the first hour, "h:mm" beyond.
std::string ClockText(std::uint64_t ms, bool hours) {
  // The caller picks the form once for the whole axis, so labels never mix: 5400000 ms is "90:00"
  // in one form and "1:30" in the other.
  char text[32];
  if (hours)
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, ms / 3600000, ms / 60000 % 60);
  else
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, ms / 60000, ms / 1000 % 60);
  return text;
}

// Maps time and memory to picture coordinates for one panel. ms must not be below firstMs, as the
// subtraction is unsigned, and spanMs and memory.topKB must not be 0.
struct Frame {
  double top = 0;  // of the plot
  double bottom = 0;
  std::uint64_t firstMs = 0;
  std::uint64_t spanMs = 1;
  MemoryScale memory;

  double X(std::uint64_t ms) const {
    return kLeft + static_cast<double>(ms - firstMs) / static_cast<double>(spanMs) * kPlotWidth;
  }
  double Y(std::uint64_t kb) const {
    // SVG's y grows downward: 0 KB lies on bottom, topKB on the plot's upper edge.
    return bottom - static_cast<double>(kb) / static_cast<double>(memory.topKB) * kPlotHeight;
  }
};

// A series as steps (each tick's value holds until the next tick, the last to
// the end of the span), thinned to
// half-pixel columns: each column keeps its first, lowest, highest and last value.
std::string StepPath(const std::vector<ReplayTick>& ticks, std::uint64_t ReplayTick::*field, const Frame& frame) {
  // Ticks are gathered per column and written by flush once the next column starts, so the path
  // grows with the plot's width rather than with the number of ticks.
  std::string d;
  bool open = false;
  double columnX = 0, first = 0, low = 0, high = 0, last = 0;
  double penY = 0;
  auto moveTo = [&](double y) {
    // Exact comparison works because every y was rounded to a tenth in the same way; an unchanged
    // level adds nothing to the path.
    if (y != penY) d += " V" + Fixed(y);
    penY = y;
  };
  // Writes one finished column. The pen runs level to the column's x, then vertically to its
  // first, lowest, highest and last value. A column whose y values were 100, 140, 90, 120 becomes
  // "V100 V140 V90 V120", so short peaks stay visible.
  auto flush = [&] {
    // An empty path means the first column, where the pen has to be placed, not drawn, to the
    // starting point.
    if (d.empty()) {
      d = "M" + Fixed(columnX) + "," + Fixed(first);
      penY = first;
    } else {
      d += " H" + Fixed(columnX);
      moveTo(first);
    }
    moveTo(low);
    moveTo(high);
    moveTo(last);
  };
  for (const ReplayTick& tick : ticks) {
    // Rounding to half pixels puts neighbouring ticks on exactly equal x values, which the
    // comparison below depends on.
    const double x = std::round(frame.X(tick.ms) * 2) / 2;
    const double y = std::round(frame.Y(tick.*field) * 10) / 10;
    if (open && x == columnX) {
      // The lowest memory has the largest y, hence max for low and min for high.
      low = std::max(low, y);
      high = std::min(high, y);
      last = y;
      continue;
    }
    if (open) flush();
    open = true;
    columnX = x;
    first = low = high = last = y;
  }
  // Without ticks no column was opened, and the path stays empty.
  if (open) {
    flush();
    d += " H" + Fixed(kLeft + kPlotWidth);  // the last tick lasts to the end of the span
  }
  return d;
}

// y is the text's baseline. extra is raw attribute text: it is not escaped and has to begin with a
// space, because it directly follows a closing quote.
void Text(std::string& svg, double x, double y, const std::string& text, const char* extra = "") {
  svg += "<text x=\"" + Fixed(x) + "\" y=\"" + Fixed(y) + "\"" + extra + ">" + Escaped(text) + "</text>\n";
}

void Line(std::string& svg, double x1, double y1, double x2, double y2, const char* colour, const char* extra = "") {
  svg += "<line x1=\"" + Fixed(x1) + "\" y1=\"" + Fixed(y1) + "\" x2=\"" + Fixed(x2) + "\" y2=\"" + Fixed(y2) +
         "\" stroke=\"" + colour + "\"" + extra + "/>\n";
}

// The member pointer lets one StepPath draw whichever figure of a tick the series names.
struct Series {
  const char* label;
  std::uint64_t ReplayTick::*field;
  const char* colour;
  const char* dash;  // empty: solid
};

const Series kSeries[] = {
    {"Available memory", &ReplayTick::availKB, kAvailableColour, ""},
    {"Cache", &ReplayTick::cacheKB, kCacheColour, ""},
    {"Maximum limit", &ReplayTick::maxKB, kMaximumColour, ""},
    {"Minimum limit", &ReplayTick::minKB, kMinimumColour, "6,3"},
};

// The title inside the group covers both line and triangle, so viewers that show titles as
// tooltips give the figures for either.
void SqueezeMark(std::string& svg, double x, double plotTop, double plotBottom, std::uint64_t count,
                 std::uint64_t mb, std::uint64_t atMs) {
  svg += "<g class=\"squeeze\"><title>" +
         Escaped(Counted(count, "squeeze", "squeezes") + " asking " + std::to_string(mb) + " MB at " +
                 DurationText(atMs)) +
         "</title>\n";
  Line(svg, x, plotTop, x, plotBottom, kSqueezeColour, " stroke-width=\"1\" stroke-dasharray=\"2,2\"");
  // The triangle's tip touches the plot's top edge and its base lies 8 units above, outside the
  // curves.
  svg += "<path d=\"M" + Fixed(x) + "," + Fixed(plotTop) + " l-5,-8 h10 z\" fill=\"" + kSqueezeColour + "\"/></g>\n";
}

void Panel(std::string& svg, const ModeReplay& replay, const Frame& frame, std::uint64_t timeStep, bool hours) {
  const double panelTop = frame.top - kPanelTitleHeight;
  svg += std::string("<g class=\"panel\" id=\"panel-") + replay.mode.name + "\">\n";

  Text(svg, kLeft, panelTop + 14, std::string(replay.mode.title) + " (mode " + std::to_string(replay.mode.value) + ")",
       " font-weight=\"bold\" font-size=\"14\"");
  const ReplaySummary& s = replay.summary;
  std::string figures = Counted(s.limitChanges, "limit change", "limit changes") + ", " +
                        Counted(s.squeezes, "squeeze", "squeezes") + " (" + std::to_string(s.squeezedMB) +
                        " MB), cache at its ceiling " + DurationText(s.msAtCeiling) + " (" +
                        std::to_string(CeilingPercent(s)) + " %)";
  Text(svg, kLeft + kPlotWidth, panelTop + 14, figures, " text-anchor=\"end\"");

  svg += "<rect x=\"" + Fixed(kLeft) + "\" y=\"" + Fixed(frame.top) + "\" width=\"" + Fixed(kPlotWidth) +
         "\" height=\"" + Fixed(kPlotHeight) + "\" fill=\"#FFFFFF\" stroke=\"#9AA3B0\"/>\n";

  // topKB is a whole number of steps, so the last pass lands exactly on the top. The two outermost
  // lines are left to the rectangle's border, but still get their labels.
  for (std::uint64_t kb = 0; kb <= frame.memory.topKB; kb += frame.memory.stepKB) {
    const double y = frame.Y(kb);
    if (kb > 0 && kb < frame.memory.topKB) Line(svg, kLeft, y, kLeft + kPlotWidth, y, kGridColour);
    Text(svg, kLeft - 6, y + 4, kb == 0 ? "0" : SizeTextKB(kb), " text-anchor=\"end\" font-size=\"11\"");
  }
  // t counts from the trace's start, as the labels do; X takes absolute times, so firstMs is added
  // back. timeStep must not be 0, or the loop would not end.
  for (std::uint64_t t = 0; t <= frame.spanMs; t += timeStep) {
    const double x = frame.X(frame.firstMs + t);
    if (t > 0) Line(svg, x, frame.top, x, frame.bottom, kGridColour);
    Text(svg, x, frame.bottom + 15, ClockText(t, hours), " text-anchor=\"middle\" font-size=\"11\"");
  }

  for (const Series& series : kSeries) {
    svg += std::string("<path class=\"series\" fill=\"none\" stroke=\"") + series.colour +
           "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"";
    if (*series.dash) svg += std::string(" stroke-dasharray=\"") + series.dash + "\"";
    svg += " d=\"" + StepPath(replay.ticks, series.field, frame) + "\"><title>" + series.label + "</title></path>\n";
  }

  // One mark per pixel column that asked for a squeeze.
  bool marking = false;
  double markX = 0;
  std::uint64_t count = 0, mb = 0, atMs = 0;
  for (const ReplayTick& tick : replay.ticks) {
    if (tick.squeezes == 0) continue;
    // Whole pixels here, half pixels in StepPath. Merging compares with the pending mark only,
    // which suffices because the ticks of a column follow each other when times rise.
    const double x = std::round(frame.X(tick.ms));
    if (marking && x == markX) {
      // Two single squeezes of 100 MB and 50 MB in one column become one mark: "2 squeezes asking
      // 150 MB", at the time of the first.
      count += tick.squeezes;
      mb += tick.squeezeMB;
      continue;
    }
    if (marking) SqueezeMark(svg, markX, frame.top, frame.bottom, count, mb, atMs);
    marking = true;
    markX = x;
    count = tick.squeezes;
    mb = tick.squeezeMB;
    atMs = tick.ms - frame.firstMs;
  }
  // The loop writes a mark only when another column begins, so the last one is still pending here.
  if (marking) SqueezeMark(svg, markX, frame.top, frame.bottom, count, mb, atMs);
  svg += "</g>\n";
}

void Legend(std::string& svg, double y) {
  double x = kLeft;
  svg += "<g id=\"legend\">\n";
  for (const Series& series : kSeries) {
    svg += "<line x1=\"" + Fixed(x) + "\" y1=\"" + Fixed(y - 4) + "\" x2=\"" + Fixed(x + 24) + "\" y2=\"" +
           Fixed(y - 4) + "\" stroke=\"" + series.colour + "\" stroke-width=\"2.5\"";
    if (*series.dash) svg += std::string(" stroke-dasharray=\"") + series.dash + "\"";
    svg += "/>\n";
    Text(svg, x + 30, y, series.label);
    // SVG text is not measured here, so the label's width is estimated at 7 units a character:
    // "Cache" moves x by 30 + 35 + 26 = 91.
    x += 30 + 7.0 * static_cast<double>(std::string(series.label).size()) + 26;
  }
  svg += "<path d=\"M" + Fixed(x + 12) + "," + Fixed(y + 2) + " l-6,-10 h12 z\" fill=\"" + kSqueezeColour + "\"/>\n";
  Text(svg, x + 30, y, "Squeeze asked for");
  svg += "</g>\n";
}

}  // namespace

std::string RenderReplaySvg(const std::vector<ModeReplay>& replays, const ReplayPlotLabels& labels) {
  // Starting from the machine's RAM keeps it within the scale even when all values are small; a
  // limit above it raises the scale.
  std::uint64_t highestKB = labels.totalKB;
  std::uint64_t firstMs = 0, spanMs = 0, ticks = 0;
  bool haveTicks = false;
  for (const ModeReplay& replay : replays) {
    for (const ReplayTick& tick : replay.ticks) {
      highestKB = std::max({highestKB, tick.availKB, tick.cacheKB, tick.minKB, tick.maxKB});
      // firstMs starts at 0, so without haveTicks a trace that begins at 5000 ms would keep 0 as
      // its earliest time.
      if (!haveTicks || tick.ms < firstMs) firstMs = tick.ms;
      haveTicks = true;
    }
    // The longest list, not the sum: four replays of one 100-tick trace still read "100 ticks".
    ticks = std::max<std::uint64_t>(ticks, replay.ticks.size());
    spanMs = std::max(spanMs, replay.summary.spanMs);
  }
  const bool hours = spanMs >= 3600000;
  const std::uint64_t timeStep = TimeStepFor(spanMs);
  // Four panels give 92 + 4 * 214 + 6 = 954.
  const double height = kFirstPanelTop + kPanelStride * static_cast<double>(replays.size()) + 6;

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Fixed(kWidth) + "\" height=\"" +
         Fixed(height) + "\" viewBox=\"0 0 " + Fixed(kWidth) + " " + Fixed(height) +
         "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\" fill=\"" + kTextColour + "\">\n";
  const std::string heading = "Tidewarden replay of " + labels.trace;
  svg += "<title>" + Escaped(heading) + "</title>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + Fixed(kWidth) + "\" height=\"" + Fixed(height) + "\" fill=\"#F1F9FE\"/>\n";
  Text(svg, kLeft, 26, heading, " font-size=\"17\" font-weight=\"bold\"");
  Text(svg, kLeft, 46,
       Counted(ticks, "tick", "ticks") + " over " + DurationText(spanMs) + ", " + SizeTextKB(labels.totalKB) +
           " of RAM, settings: " + labels.settings + "; time in " + (hours ? "h:mm" : "m:ss") +
           " since the trace began");
  Legend(svg, 72);

  Frame frame;
  frame.firstMs = firstMs;
  // X divides by the span. With a span of 0, raised to 1 here, a tick at firstMs lands on the left
  // edge.
  frame.spanMs = std::max<std::uint64_t>(spanMs, 1);
  frame.memory = ScaleFor(highestKB);
  for (std::size_t i = 0; i < replays.size(); ++i) {
    // top is the plot's edge, below the panel's title: 118 for the first panel, 332 for the
    // second.
    frame.top = kFirstPanelTop + kPanelStride * static_cast<double>(i) + kPanelTitleHeight;
    frame.bottom = frame.top + kPlotHeight;
    Panel(svg, replays[i], frame, timeStep, hours);
  }
  svg += "</svg>\n";
  return svg;
}
