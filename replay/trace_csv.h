// A memory trace: what the machine reported at each tick of the service, one CSV
// row per tick, under the header
//   ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb
// `ms` counts from the start of the recording; the sizes are in KB (1024
// bytes). The service's recorder writes traces with FormatTraceRow; twreplay
// reads them with ReadTrace, which takes nothing it cannot stand behind.
// Portable, no system calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct TraceSample {
  std::uint64_t ms = 0;
  std::uint64_t totalKB = 0;
  std::uint64_t availKB = 0;
  std::uint64_t pagefileTotalKB = 0;
  std::uint64_t pagefileAvailKB = 0;
  std::uint64_t cacheKB = 0;
};

// The header line, with its line end.
inline constexpr char kTraceHeaderLine[] =
    "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb\n";

// The longest row FormatTraceRow writes, line end and terminator included.
constexpr std::size_t kTraceRowMax = 6 * 21 + 2;

// Writes one row, with its line end, into out (terminated); returns its length,
// 0 when room is too small (out then holds an empty string). Allocates nothing,
// so that a recorder can call it at every tick.
std::size_t FormatTraceRow(const TraceSample& sample, char* out, std::size_t room);

// The largest size a trace may hold: the service keeps its memory figures in
// 32-bit KB counts (4 TB).
constexpr std::uint64_t kTraceMaxKB = 0xFFFFFFFFull;
// The smallest machine a trace may describe.
constexpr std::uint64_t kTraceMinTotalKB = 4096;

struct TraceError {
  std::size_t line = 0;  // 1 is the header
  std::string message;
};

// Reads a whole trace. The header names the six columns (in any order, each
// once); every other non-blank line is one row with a whole number for each.
// Rows come in rising `ms` order and describe one machine: the same total, the
// available memory at most the total, the available page file at most its
// total, the cache at most the total. CR-LF line ends and a UTF-8 byte-order
// mark are accepted. False at the first fault, with its line and a message
// naming the column and the value; samples is then left as it was.
bool ReadTrace(std::istream& in, std::vector<TraceSample>& samples, TraceError& error);
