// `twsrv -record <file> <seconds>`: what the machine reports at each of the
// service's ticks, written as a memory trace (replay/trace_csv.h) for twreplay.
// Reads memory and the file cache only: no setting and no limit changes.
#pragma once
#include <cstdint>

#include "service/cache_manage.h"

class CMemStatus;
class CSystemCache;

// The service's tick.
constexpr std::uint32_t kRecordTickMs = CacheManage::kPassesPerTick * CacheManage::kPassMs;
// The longest recording asked for in one run: a week.
constexpr std::uint32_t kRecordMaxSeconds = 7 * 24 * 3600;

enum class RecordResult {
  Recorded,       // every row written
  BadArguments,   // no file name, or seconds not a whole number from 1 to a week
  FileExists,     // nothing written: the file was there before
  CannotCreate,   // nothing written
  WriteFailed,    // the rows before the failure are in the file
};

struct RecordOutcome {
  RecordResult result = RecordResult::BadArguments;
  std::uint32_t rows = 0;
  std::uint32_t error = 0;  // the system's error code for CannotCreate and WriteFailed
};

// Parses "<seconds>": a whole number from 1 to kRecordMaxSeconds, nothing else.
bool ParseRecordSeconds(const wchar_t* text, std::uint32_t* seconds);

// Writes the header and one row per tick, the first at once and then every
// kRecordTickMs counted from the start (a slow tick does not shift the later
// ones), for as long as `seconds`. Each row goes to the file as it is taken, so
// a recording ended early keeps what it had. `progress` (may be null) is
// called after every row with the rows so far and the milliseconds elapsed.
RecordOutcome RecordTrace(const wchar_t* path, std::uint32_t seconds, CMemStatus& memory, CSystemCache& cache,
                          void (*progress)(std::uint32_t rows, std::uint32_t elapsedMs));

// The console command: checks the arguments, reads the machine as the service
// does, records, and prints what happened.
void RunRecordCommand(const wchar_t* path, const wchar_t* seconds);
