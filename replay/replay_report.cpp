/*
 * Formats replay results as text: a CSV per mode, an aligned summary table, and short durations,
 * sizes and counts for people. Numbers go through fixed stack buffers and are then streamed or
 * returned, and a failed write shows only in the stream's own state. DurationText and
 * CeilingPercent are shared with the plot, so that the table and the picture give the same
 * figures.
 */
#include "replay/replay_report.h"

#include <cinttypes>
#include <cstdio>

const char kReplayCsvHeaderLine[] = "ms,load,avail_kb,cache_kb,min_kb,max_kb,squeeze_mb\n";

void WriteReplayCsv(std::ostream& out, const ModeReplay& replay) {
  out << kReplayCsvHeaderLine;
  // Six 64-bit numbers of up to 20 digits, one 32-bit number of up to 10, six commas, the line end
  // and the terminator need 138 bytes at most.
  char line[160];
  for (const ReplayTick& tick : replay.ticks) {
    std::snprintf(line, sizeof line, "%" PRIu64 ",%" PRIu32 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n",
                  tick.ms, tick.load, tick.availKB, tick.cacheKB, tick.minKB, tick.maxKB, tick.squeezeMB);
    out << line;
  }
}

std::string DurationText(std::uint64_t ms) {
  char text[48];
  if (ms == 0) {
    std::snprintf(text, sizeof text, "0 s");
  } else if (ms < 10000) {
    // Tenths are cut, not rounded: 9990 ms gives "9.9 s", never "10.0 s".
    std::snprintf(text, sizeof text, "%" PRIu64 ".%" PRIu64 " s", ms / 1000, ms % 1000 / 100);
  } else if (ms < 60000) {
    std::snprintf(text, sizeof text, "%" PRIu64 " s", ms / 1000);
  } else if (ms < 3600000) {
    // 185000 ms gives 3 whole minutes and 185 % 60 = 5 seconds: "3 min 05 s".
    std::snprintf(text, sizeof text, "%" PRIu64 " min %02" PRIu64 " s", ms / 60000, ms / 1000 % 60);
  } else {
    std::snprintf(text, sizeof text, "%" PRIu64 " h %02" PRIu64 " min", ms / 3600000, ms / 60000 % 60);
  }
  return text;
}

std::string SizeTextKB(std::uint64_t kb) {
  char text[48];
  auto scaled = [&](std::uint64_t unit, const char* name) {
    if (kb % unit == 0)
      std::snprintf(text, sizeof text, "%" PRIu64 " %s", kb / unit, name);
    else
      std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(kb) / static_cast<double>(unit), name);
  };
  if (kb >= 1024 * 1024)
    scaled(1024 * 1024, "GB");
  else if (kb >= 1024)
    scaled(1024, "MB");
  else
    std::snprintf(text, sizeof text, "%" PRIu64 " KB", kb);
  return text;
}

std::string Counted(std::uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

std::uint32_t CeilingPercent(const ReplaySummary& summary) {
  if (summary.spanMs == 0) return 0;
  // Division rounds down, so 2999 ms of 3000 reads 99, not 100.
  return static_cast<std::uint32_t>(summary.msAtCeiling * 100 / summary.spanMs);
}

void WriteSummaryTable(std::ostream& out, const std::vector<ModeReplay>& replays) {
  char line[200];
  std::snprintf(line, sizeof line, "%-12s %13s %9s %12s   %s\n", "mode", "limit changes", "squeezes", "squeezed MB",
                "cache at its ceiling");
  out << line;
  for (const ModeReplay& replay : replays) {
    const ReplaySummary& s = replay.summary;
    const std::string ceiling = DurationText(s.msAtCeiling) + " (" + std::to_string(CeilingPercent(s)) + " %)";
    std::snprintf(line, sizeof line, "%-12s %13" PRIu64 " %9" PRIu64 " %12" PRIu64 "   %s\n", replay.mode.name,
                  s.limitChanges, s.squeezes, s.squeezedMB, ceiling.c_str());
    out << line;
  }
}
