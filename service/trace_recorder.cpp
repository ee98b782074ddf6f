/*
 * Turns a console request into a CSV trace of memory and file-cache readings. RunRecordCommand
 * checks the two text arguments, prepares both readers and hands them by reference to RecordTrace,
 * which paces the loop, asks Sample for a reading at each tick and writes it straight to the file.
 * Control comes back to the console side after each row through the progress callback. Failures
 * travel in the RecordOutcome, and only RunRecordCommand turns them into messages.
 */
#include "service/trace_recorder.h"

#include <cstring>
#include <string>

#include "memengine/mem_status.h"
#include "memengine/system_cache.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "replay/trace_csv.h"

// Accepts digits only, so a sign, a space or a decimal point fails; leading zeros pass ("0600"
// gives 600). On failure *seconds is left untouched.
bool ParseRecordSeconds(const wchar_t* text, std::uint32_t* seconds) {
  if (!text || !*text) return false;
  std::uint64_t value = 0;
  for (const wchar_t* c = text; *c; ++c) {
    if (*c < L'0' || *c > L'9') return false;
    value = value * 10 + static_cast<std::uint64_t>(*c - L'0');
    // Checked after every digit rather than at the end: value never exceeds 604800 * 10 + 9, so
    // even a very long digit string cannot overflow.
    if (value > kRecordMaxSeconds) return false;
  }
  if (value == 0) return false;
  *seconds = static_cast<std::uint32_t>(value);
  return true;
}

namespace {

// Refreshes both readers, then brings everything to KB and holds each part to its total, so that
// no row shows more available or cached than exists.
TraceSample Sample(std::uint32_t ms, CMemStatus& memory, CSystemCache& cache) {
  memory.Refresh();
  // A cache that cannot be read is written as empty rather than as stale.
  if (!cache.Query()) cache.CurrentKB = 0;
  TraceSample sample;
  sample.ms = ms;
  sample.totalKB = memory.TotalBytes >> 10;
  sample.availKB = memory.AvailBytes >> 10;
  sample.pagefileTotalKB = memory.TotalPageFileKB;
  sample.pagefileAvailKB = memory.AvailPageFileKB;
  // What the system counts as cache can briefly exceed the memory it reports.
  sample.cacheKB = cache.CurrentKB < sample.totalKB ? cache.CurrentKB : sample.totalKB;
  if (sample.availKB > sample.totalKB) sample.availKB = sample.totalKB;
  if (sample.pagefileAvailKB > sample.pagefileTotalKB) sample.pagefileAvailKB = sample.pagefileTotalKB;
  return sample;
}

}  // namespace

RecordOutcome RecordTrace(const wchar_t* path, std::uint32_t seconds, CMemStatus& memory, CSystemCache& cache,
                          void (*progress)(std::uint32_t rows, std::uint32_t elapsedMs)) {
  // Starts as BadArguments, which is what the early return below reports.
  RecordOutcome outcome;
  if (!path || !*path || seconds == 0 || seconds > kRecordMaxSeconds) return outcome;
  const platform::OwnedHandle file(platform::CreateNewFile(path, &outcome.error));
  if (!file) {
    outcome.result = outcome.error == platform::kErrorFileExists ? RecordResult::FileExists : RecordResult::CannotCreate;
    return outcome;
  }
  outcome.result = RecordResult::Recorded;
  if (!platform::WriteToFile(file.Get(), kTraceHeaderLine, static_cast<std::uint32_t>(std::strlen(kTraceHeaderLine)),
                             &outcome.error)) {
    outcome.result = RecordResult::WriteFailed;
    return outcome;
  }
  const std::uint32_t start = platform::TickCount();
  // At most 604,800,000, so the product fits in 32 bits.
  const std::uint32_t lengthMs = seconds * 1000;
  for (std::uint32_t tick = 0;; ++tick) {
    // Due times are multiples of the tick, not sums of sleeps, so delays do not add up. A time
    // equal to the length gets no row: with a tick of 1000 ms, 3 seconds would give rows due at 0,
    // 1000 and 2000.
    const std::uint32_t due = tick * kRecordTickMs;
    if (due >= lengthMs) break;
    // Unsigned subtraction stays right if the tick counter wraps during the recording.
    std::uint32_t elapsed = platform::TickCount() - start;
    if (elapsed < due) {
      platform::Sleep(due - elapsed);
      elapsed = platform::TickCount() - start;
    }
    // Rows keep rising even when the clock is coarser than a tick.
    const TraceSample sample = Sample(elapsed > due ? elapsed : due, memory, cache);
    char row[kTraceRowMax];
    const std::size_t length = FormatTraceRow(sample, row, sizeof row);
    if (!platform::WriteToFile(file.Get(), row, static_cast<std::uint32_t>(length), &outcome.error)) {
      outcome.result = RecordResult::WriteFailed;
      break;
    }
    // Counted only after a successful write, so a failed row is not in the total.
    ++outcome.rows;
    if (progress) progress(outcome.rows, elapsed);
  }
  return outcome;
}

namespace {

void Print(const wchar_t* text) { platform::ConsoleWrite(text); }

void PrintNumber(std::uint32_t value) { Print(std::to_wstring(value).c_str()); }

// A line a minute, so that a long recording shows it is alive.
void ShowProgress(std::uint32_t rows, std::uint32_t elapsedMs) {
  // Kept between calls; starting at 0, it keeps the first minute silent. At 125000 ms the minute
  // is 2, printed once and then skipped until 3.
  static std::uint32_t lastMinute = 0;
  const std::uint32_t minute = elapsedMs / 60000;
  if (minute == lastMinute) return;
  lastMinute = minute;
  PrintNumber(minute);
  Print(minute == 1 ? L" minute, " : L" minutes, ");
  PrintNumber(rows);
  Print(L" rows\n");
}

void PrintQuoted(const wchar_t* path) {
  Print(L"\"");
  Print(path);
  Print(L"\"");
}

}  // namespace

void RunRecordCommand(const wchar_t* path, const wchar_t* secondsText) {
  std::uint32_t seconds = 0;
  if (!path || !*path || !ParseRecordSeconds(secondsText, &seconds)) {
    // The 604800 is kRecordMaxSeconds written out by hand; the two must change together.
    Print(L"-record needs a file name and a number of seconds from 1 to 604800, e.g.\n"
          L"  twsrv -record trace.csv 600\n");
    return;
  }
  CSystemCache cache;
  cache.Init();
  OsInfo os;
  DetectOs(os);
  CMemStatus memory;
  // The status call is chosen before RecordTrace, whose first sample already refreshes this
  // object.
  memory.ChooseStatusCall(os.OsMajor);

  Print(L"Recording memory and the file cache every ");
  PrintNumber(kRecordTickMs);
  Print(L" ms for ");
  PrintNumber(seconds);
  Print(L" s into ");
  PrintQuoted(path);
  Print(L" (Ctrl+C ends it early)...\n");
  const RecordOutcome outcome = RecordTrace(path, seconds, memory, cache, ShowProgress);
  switch (outcome.result) {
    case RecordResult::Recorded:
      Print(L"Recorded ");
      PrintNumber(outcome.rows);
      Print(L" rows into ");
      PrintQuoted(path);
      Print(L". Replay them with: twreplay ");
      PrintQuoted(path);
      Print(L" <folder>\n");
      break;
    case RecordResult::FileExists:
      PrintQuoted(path);
      Print(L" already exists: nothing was recorded. Name a new file.\n");
      break;
    case RecordResult::CannotCreate:
      Print(L"Cannot create ");
      PrintQuoted(path);
      Print(L" (error ");
      PrintNumber(outcome.error);
      Print(L"): nothing was recorded.\n");
      break;
    case RecordResult::WriteFailed:
      Print(L"Writing ");
      PrintQuoted(path);
      Print(L" failed (error ");
      PrintNumber(outcome.error);
      Print(L") after ");
      PrintNumber(outcome.rows);
      Print(L" rows; those rows are in the file.\n");
      break;
    // Not reached from here: the check at the top already refuses everything RecordTrace would.
    case RecordResult::BadArguments:
      break;
  }
}
