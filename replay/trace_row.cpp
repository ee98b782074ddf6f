// The writing half of the trace format, apart from the reader so that the
// service's recorder carries no stream library.
#include <cinttypes>
#include <cstdio>

#include "replay/trace_csv.h"

std::size_t FormatTraceRow(const TraceSample& sample, char* out, std::size_t room) {
  if (room == 0) return 0;
  int length = std::snprintf(out, room, "%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "\n",
                             sample.ms, sample.totalKB, sample.availKB, sample.pagefileTotalKB,
                             sample.pagefileAvailKB, sample.cacheKB);
  if (length < 0 || static_cast<std::size_t>(length) >= room) {
    out[0] = '\0';
    return 0;
  }
  return static_cast<std::size_t>(length);
}
