// twsrv run from a command line: install, remove, start, stop and info for its
// own service, with what happened printed on the console; -record <file>
// <seconds> writes a memory trace of the machine (service/trace_recorder.h).
#pragma once

// Runs every command among args[1..argc-1] in order. A command starts with '-'
// or '/' and is compared without letter case; other arguments are skipped.
void RunConsoleCommands(int argc, const wchar_t* const* args);
