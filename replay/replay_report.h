// What a replay writes: one CSV per mode, the summary table, and the texts the
// table and the plot share.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "replay/replay.h"

// The header line of a mode's CSV, with its line end.
extern const char kReplayCsvHeaderLine[];

// The mode's CSV: the header and one row per tick.
void WriteReplayCsv(std::ostream& out, const ModeReplay& replay);

// A stretch of time for people: "0.8 s", "12 s", "3 min 05 s", "2 h 07 min".
std::string DurationText(std::uint64_t ms);
// A size in KB for people: "512 KB", "300 MB", "1.5 GB" (1024-based, one decimal
// where it is not whole).
std::string SizeTextKB(std::uint64_t kb);

// "1 squeeze", "3 squeezes": a count with its noun.
std::string Counted(std::uint64_t count, const char* singular, const char* plural);

// The share of the trace's span the cache spent at its ceiling, in whole percent.
std::uint32_t CeilingPercent(const ReplaySummary& summary);

// Per mode: limit changes, squeezes and the MB they asked for, the time the
// cache spent at its ceiling.
void WriteSummaryTable(std::ostream& out, const std::vector<ModeReplay>& replays);
