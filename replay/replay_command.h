// twreplay's work, apart from its entry point:
//   twreplay <trace.csv> <outdir> [--profile <file>]
// Reads the trace (and the profile) whole, replays it in the four modes, and
// only then writes <outdir>/automatic.csv, custom.csv, workstation.csv,
// server.csv and replay.svg: each under a temporary name first, renamed once
// all of them are written, so that a failed run leaves no output behind.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// Exit codes.
constexpr int kReplayOk = 0;
constexpr int kReplayFailed = 1;  // a bad trace or profile, an output that could not be written
constexpr int kReplayUsage = 2;

// args without the program name, in UTF-8. The table and the files written go
// to out, every error to err.
int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
extern const char kReplayHelp[];
