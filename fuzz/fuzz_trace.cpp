// A memory trace of arbitrary bytes read as twreplay reads it; what the reader
// accepts must keep its promises, write back to the same rows, and replay
// (the first rows, in one mode picked by the input) with the cache never above
// its maximum limit.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "replay/replay.h"
#include "replay/trace_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Half of the inputs get the header for free, so that the rows are reached.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1)) text = kTraceHeaderLine + text.substr(1);
  std::istringstream in(text);
  std::vector<TraceSample> trace;
  TraceError error;
  if (!ReadTrace(in, trace, error)) {
    if (error.line == 0 || error.message.empty()) __builtin_trap();
    return 0;
  }
  std::string written = kTraceHeaderLine;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    const TraceSample& row = trace[i];
    if (row.availKB > row.totalKB || row.cacheKB > row.totalKB || row.pagefileAvailKB > row.pagefileTotalKB ||
        row.totalKB > kTraceMaxKB || row.totalKB < kTraceMinTotalKB || row.totalKB != trace[0].totalKB ||
        (i > 0 && row.ms <= trace[i - 1].ms))
      __builtin_trap();
    char line[kTraceRowMax];
    if (FormatTraceRow(row, line, sizeof line) == 0) __builtin_trap();
    written += line;
  }
  std::istringstream again(written);
  std::vector<TraceSample> reread;
  if (!ReadTrace(again, reread, error) || reread.size() != trace.size()) __builtin_trap();

  if (trace.size() > 40) trace.resize(40);
  ModeReplay replay = ReplayTrace(trace, kReplayModes[size % kModeCount], ReplaySettings{});
  for (const ReplayTick& tick : replay.ticks)
    if (tick.cacheKB > tick.maxKB || tick.load > 100) __builtin_trap();
  return 0;
}
