/*
 * Carries the replay command from its arguments to its files: it reads a trace and an optional
 * profile, replays the trace in each mode, and writes one CSV per mode and one SVG for all. Input
 * is read and replayed in full before the output folder is touched, so a faulty trace or profile
 * leaves the disk as it was. Files are first written under temporary names and renamed once all
 * are complete. The helpers return false on failure, and RunReplayCommand turns that into a
 * message and an exit code.
 */
#include "replay/replay_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "replay/replay.h"
#include "replay/replay_report.h"
#include "replay/replay_svg.h"
#include "replay/trace_csv.h"

namespace fs = std::filesystem;

// The file names listed here repeat those in kReplayModes and have to change with them.
const char kReplayHelp[] =
    "Usage: twreplay <trace.csv> <outdir> [--profile <file>]\n"
    "\n"
    "Replays a memory trace through the Tidewarden Service's own cache tuning, once\n"
    "in each mode (automatic, custom, workstation, server tune), and writes to\n"
    "<outdir>:\n"
    "  automatic.csv custom.csv workstation.csv server.csv\n"
    "      ms,load,avail_kb,cache_kb,min_kb,max_kb,squeeze_mb: one row per tick, with\n"
    "      the cache limits in force after the tick and the MB of squeeze asked for\n"
    "      in it (0 if none)\n"
    "  replay.svg\n"
    "      one panel per mode: available memory, cache, both limits, squeezes\n"
    "and prints per mode the limit changes, the squeezes and the MB they asked for,\n"
    "and the time the cache spent at its ceiling.\n"
    "\n"
    "The trace is a CSV with the header\n"
    "  ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb\n"
    "and one row per tick of the service (about every 0.8 s), as\n"
    "'twsrv -record <file> <seconds>' writes it. A faulty row stops the replay with\n"
    "its line number, and nothing is written.\n"
    "\n"
    "The model:\n"
    "  - One row is one tick. The memory load of a row is worked out as Windows\n"
    "    works it out: (total_kb - avail_kb) * 100 / total_kb, truncated.\n"
    "  - The cache follows the trace but never exceeds the maximum limit in force:\n"
    "    at each tick it is the row's cache_kb held to the maximum the previous\n"
    "    tick left, and after the tick it is held to the new maximum (0 in a tick\n"
    "    that emptied the cache).\n"
    "  - Available memory is the trace's: what the limits or a squeeze would\n"
    "    have freed is not modelled. Squeezes are recorded, not run.\n"
    "  - The service runs on a simulated workstation of the trace's size: the\n"
    "    pause after an automatic optimisation takes no real time and does not\n"
    "    shift the rows.\n"
    "\n"
    "Options:\n"
    "  --profile <file>  the settings of a profile saved by the control panel (.twp),\n"
    "                    stored as its import would store them; without it the\n"
    "                    settings the service stores on a fresh machine of the\n"
    "                    trace's size (Memory Furlex Plus off). The mode is\n"
    "                    each of the four in turn, whatever the profile says.\n"
    "  --help            this text.\n"
    "\n"
    "Exit code 0 when the files were written, 1 on a faulty trace or profile or a\n"
    "file that could not be written, 2 on a wrong command line.\n";

namespace {

// Texts are kept as given, in UTF-8, and become paths only through PathOf. An empty profile means
// that none was asked for.
struct Arguments {
  std::string trace;
  std::string outdir;
  std::string profile;
  bool help = false;
};

// Options and positional arguments may come in any order. On false, why holds the reason for the
// user.
bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& why) {
  std::vector<std::string> positional;
  auto takeProfile = [&](const std::string& file) {
    if (file.empty()) why = "--profile needs a file";
    // A repeated --profile replaces the earlier one.
    parsed.profile = file;
    return !file.empty();
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      // The loop goes on after --help, so an unknown option later on the line is still an error.
      parsed.help = true;
    } else if (arg == "--profile") {
      // The next argument is taken as the file even if it begins with a dash. When there is none,
      // the empty string leads to the same message as a bare "--profile=".
      if (!takeProfile(i + 1 < args.size() ? args[++i] : std::string())) return false;
    } else if (arg.compare(0, 10, "--profile=") == 0) {
      if (!takeProfile(arg.substr(10))) return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here: it counts as a positional argument.
      why = "unknown option " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  // Checked before the count, so that --help works without a trace and a folder.
  if (parsed.help) return true;
  if (positional.size() != 2) {
    why = positional.size() < 2 ? "a trace and an output folder are needed" : "too many arguments";
    return false;
  }
  parsed.trace = positional[0];
  parsed.outdir = positional[1];
  return true;
}

// A path from UTF-8 text, whatever the system's own encoding of file names.
fs::path PathOf(const std::string& text) { return fs::u8path(text); }

// The last part of the path for display: "traces/day.csv" gives "day.csv".
std::string NameOf(const std::string& text) { return PathOf(text).filename().u8string(); }

// The profile as the control panel's import reads it: up to 960 bytes over the
// record template. Unlike the import, a file that does not begin as every
// profile begins (the byte-order mark and the first header text) is refused:
// here it is a mistyped argument, not a file the user chose in a dialog.
bool ReadProfile(const std::string& path, ProfileRecord& record, std::string& why) {
  std::ifstream in(PathOf(path), std::ios::binary);
  if (!in) {
    why = "cannot open the profile " + path;
    return false;
  }
  const ProfileRecord pattern = ProfileRecord::Template();
  // Starting from the template means that a file shorter than the record keeps the template's
  // bytes after its own end.
  record = pattern;
  in.read(reinterpret_cast<char*>(record.bytes.data()), static_cast<std::streamsize>(record.bytes.size()));
  // A short file sets the stream's fail state as well as end of file, so the byte count and bad()
  // decide below, not the stream's truth value.
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  constexpr std::size_t kFirstHeaderEnd = 82;  // the byte-order mark and the first header text with its terminator
  // The count has to be tested too: record already holds the template's header, so an empty file
  // would pass the comparison alone.
  if (in.bad() || got < kFirstHeaderEnd ||
      !std::equal(pattern.bytes.begin(), pattern.bytes.begin() + kFirstHeaderEnd, record.bytes.begin())) {
    why = path + " is not a Tidewarden profile (.twp)";
    return false;
  }
  return true;
}

// One file to write. The name is borrowed from kReplayModes or a literal, both of which outlive
// it. The paths stay empty until the file's turn comes, and the clean-up relies on that.
struct Output {
  const char* name;
  fs::path finalPath;
  fs::path temporaryPath;
};

bool WriteFile(const fs::path& path, const std::function<void(std::ostream&)>& write) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  write(out);
  // Flushed before the state is read, so that a write error still held back in the buffer, such as
  // a full disk, is reported. The stream closes on return, ahead of any rename.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Arguments arguments;
  std::string why;
  if (!ParseArguments(args, arguments, why)) {
    err << "twreplay: " << why << "\n"
        << "Usage: twreplay <trace.csv> <outdir> [--profile <file>]   (twreplay --help for more)\n";
    return kReplayUsage;
  }
  if (arguments.help) {
    out << kReplayHelp;
    return kReplayOk;
  }

  std::vector<TraceSample> trace;
  {
    // The enclosing block closes the trace before the replays begin.
    std::ifstream in(PathOf(arguments.trace), std::ios::binary);
    if (!in) {
      err << "twreplay: cannot open the trace " << arguments.trace << "; nothing written\n";
      return kReplayFailed;
    }
    TraceError fault;
    if (!ReadTrace(in, trace, fault)) {
      err << "twreplay: " << arguments.trace << ", line " << fault.line << ": " << fault.message
          << "; nothing written\n";
      return kReplayFailed;
    }
  }
  ReplaySettings settings;
  if (!arguments.profile.empty()) {
    if (!ReadProfile(arguments.profile, settings.profile, why)) {
      err << "twreplay: " << why << "; nothing written\n";
      return kReplayFailed;
    }
    settings.haveProfile = true;
  }

  std::vector<ModeReplay> replays;
  // One mode after the other, as they share the simulated machine. The results keep the order of
  // kReplayModes, which the output loop below depends on.
  for (const ReplayModeInfo& mode : kReplayModes) replays.push_back(ReplayTrace(trace, mode, settings));

  ReplayPlotLabels labels;
  labels.trace = NameOf(arguments.trace);
  labels.settings = settings.haveProfile ? "profile " + NameOf(arguments.profile) : "stored defaults";
  // front() needs at least one row, which a successful ReadTrace delivers.
  labels.totalKB = trace.front().totalKB;

  const fs::path outdir = PathOf(arguments.outdir);
  std::error_code error;
  fs::create_directories(outdir, error);
  // A folder that already exists is fine; the second test catches a path that names something
  // other than a folder.
  if (error || !fs::is_directory(outdir, error)) {
    err << "twreplay: cannot make the folder " << arguments.outdir << "; nothing written\n";
    return kReplayFailed;
  }

  std::vector<Output> outputs;
  // The CSV outputs share their index with replays and the SVG follows them: with four modes, 0 to
  // 3 are tables and 4 is the picture.
  for (const ModeReplay& replay : replays) outputs.push_back({replay.mode.name, {}, {}});
  outputs.push_back({"replay", {}, {}});
  bool written = true;
  for (std::size_t i = 0; i < outputs.size() && written; ++i) {
    Output& output = outputs[i];
    const std::string file = std::string(output.name) + (i < replays.size() ? ".csv" : ".svg");
    output.finalPath = outdir / file;
    // In the same folder as the target, so the rename stays on one volume and moves no data. For
    // the first mode this is automatic.csv.twreplay-part.
    output.temporaryPath = outdir / (file + ".twreplay-part");
    if (i < replays.size())
      written = WriteFile(output.temporaryPath, [&](std::ostream& o) { WriteReplayCsv(o, replays[i]); });
    else
      written = WriteFile(output.temporaryPath, [&](std::ostream& o) { o << RenderReplaySvg(replays, labels); });
    if (!written) err << "twreplay: cannot write " << output.temporaryPath.u8string() << "\n";
  }
  // Reached with written still true only when every temporary file is complete. A rename replaces
  // a file left by an earlier replay; those done before a failing one stay in place.
  for (std::size_t i = 0; i < outputs.size() && written; ++i) {
    fs::rename(outputs[i].temporaryPath, outputs[i].finalPath, error);
    if (error) {
      err << "twreplay: cannot write " << outputs[i].finalPath.u8string() << ": " << error.message() << "\n";
      written = false;
    }
  }
  if (!written) {
    // Skips outputs whose turn never came. Removing a file that was already renamed or never
    // created is no error, and other errors are ignored because the command has failed anyway.
    for (const Output& output : outputs)
      if (!output.temporaryPath.empty()) fs::remove(output.temporaryPath, error);
    err << "twreplay: the replay's files were not all written\n";
    return kReplayFailed;
  }

  // The span comes from the trace's times alone, so the first replay's figure holds for all modes.
  out << "Replay of " << labels.trace << ": " << Counted(trace.size(), "tick", "ticks") << " over "
      << DurationText(replays.front().summary.spanMs) << ", " << SizeTextKB(labels.totalKB)
      << " of RAM, settings: " << labels.settings << "\n\n";
  WriteSummaryTable(out, replays);
  out << "\nWritten to " << outdir.u8string() << ": ";
  for (std::size_t i = 0; i < outputs.size(); ++i)
    out << (i ? ", " : "") << outputs[i].finalPath.filename().u8string();
  out << "\n";
  return kReplayOk;
}
