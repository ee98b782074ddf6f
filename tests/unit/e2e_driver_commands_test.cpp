// The test drivers' command table (tests/e2e/driver_commands.*): a row's
// arguments text decides which command lines reach its handler, and the rows
// make the usage.
#include "tests/e2e/driver_commands.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace {

using driver::Args;
using driver::Command;

// What the last handler saw.
struct Seen {
  // Stays false when a line is turned away before its handler, so a refusal can be told from a
  // handler that ran with no arguments.
  bool ran = false;
  std::vector<std::wstring> positional;
  bool wait = false;
  long number = 0;
} g_seen;

// Asks for --wait on every row, also those that do not name it, so a test can see whether the word
// was taken as a flag or as a positional.
int Record(const Args& args) {
  g_seen.ran = true;
  // Each text becomes a string of its own, because the words behind argv are gone once RunLine
  // returns.
  for (std::size_t i = 0; i < args.Count(); ++i) g_seen.positional.emplace_back(args.Text(i));
  g_seen.wait = args.Flag(L"--wait");
  return 0;
}

// The ran mark is set before the number is read, so it says nothing about whether the text was
// valid; the number tests go by the exit code.
int RecordNumber(const Args& args) {
  g_seen.ran = true;
  g_seen.number = args.Number(0);
  return 0;
}

// A null handler makes a row a heading. Brackets mark an optional argument and dots a repeated
// one: "WINDOW [MS]" takes one or two words, "WINDOW FACE HEIGHT CONTROL..." four or more.
const std::vector<Command> kTable = {
    {"Windows", "", "", nullptr},
    {"wait-window", "WINDOW [MS]", "wait until it is there", Record},
    {"click", "WINDOW CONTROL [--wait]", "click a button", Record},
    {"fits", "WINDOW FACE HEIGHT CONTROL...", "whether texts fit", Record},
    {"The system", "", "", nullptr},
    {"start", "PROGRAM [ARGS...]", "start a program", Record},
    {"terminate", "PID", "end a process", RecordNumber},
    {"taskbar-created", "", "broadcast it", Record},
};

// Runs a command line through the table: the exit code.
int RunLine(std::vector<std::wstring> words) {
  // Clears what an earlier line left, which would otherwise pass for this line's result.
  g_seen = Seen{};
  // The program name takes argv[0]. It has to go in before the pointers are collected, since
  // inserting can move the strings.
  words.insert(words.begin(), L"twdriver");
  std::vector<wchar_t*> argv;
  // An empty word still gives a valid pointer, to its terminator; the empty number case relies on
  // this.
  for (std::wstring& word : words) argv.push_back(&word[0]);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int rc = driver::Run("twdriver", "", kTable, static_cast<int>(argv.size()), argv.data());
  // Fetching the text also ends the capture, and googletest allows only one capture of a stream at
  // a time.
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return rc;
}

// The positional and wait fields are compared only when rc is 0, so refused rows leave them empty
// and false.
struct LineCase {
  const char* what;
  std::vector<std::wstring> line;
  int rc;  // 0: the handler ran; 2: a usage error, the handler did not run
  std::vector<std::wstring> positional;
  bool wait;
};

void PrintTo(const LineCase& row, std::ostream* out) { *out << row.what; }

class DriverCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(DriverCommandLine, ReachesTheHandlerOnlyWhenItFitsTheRow) {
  const LineCase& row = GetParam();
  EXPECT_EQ(RunLine(row.line), row.rc) << row.what;
  EXPECT_EQ(g_seen.ran, row.rc == 0) << row.what;
  if (row.rc == 0) {
    EXPECT_EQ(g_seen.positional, row.positional) << row.what;
    EXPECT_EQ(g_seen.wait, row.wait) << row.what;
  }
}

// The --wait flag belongs to click alone. After "wait-window panel" it fills the optional MS
// place, giving two positionals and no flag.
INSTANTIATE_TEST_SUITE_P(
    Rows, DriverCommandLine,
    testing::Values(
        LineCase{"optional left out", {L"wait-window", L"panel"}, 0, {L"panel"}, false},
        LineCase{"optional given", {L"wait-window", L"panel", L"500"}, 0, {L"panel", L"500"}, false},
        LineCase{"required missing", {L"wait-window"}, 2, {}, false},
        LineCase{"one too many", {L"wait-window", L"panel", L"500", L"1"}, 2, {}, false},
        LineCase{"flag after the arguments", {L"click", L"panel", L"2110", L"--wait"}, 0, {L"panel", L"2110"}, true},
        LineCase{"flag before them", {L"click", L"--wait", L"panel", L"2110"}, 0, {L"panel", L"2110"}, true},
        LineCase{"flag left out", {L"click", L"panel", L"2110"}, 0, {L"panel", L"2110"}, false},
        LineCase{"a flag the row does not name", {L"click", L"panel", L"2110", L"--send"}, 2, {}, false},
        LineCase{"a flag of another row", {L"wait-window", L"panel", L"--wait"}, 0, {L"panel", L"--wait"}, false},
        LineCase{"the rest: one", {L"fits", L"page:131", L"Tahoma", L"13", L"1057"}, 0,
                 {L"page:131", L"Tahoma", L"13", L"1057"}, false},
        LineCase{"the rest: several", {L"fits", L"page:131", L"Tahoma", L"13", L"1057", L"1127", L"1017"}, 0,
                 {L"page:131", L"Tahoma", L"13", L"1057", L"1127", L"1017"}, false},
        LineCase{"the rest needs one", {L"fits", L"page:131", L"Tahoma", L"13"}, 2, {}, false},
        LineCase{"an optional rest left out", {L"start", L"C:\\tw.exe"}, 0, {L"C:\\tw.exe"}, false},
        LineCase{"an optional rest passes flags on", {L"start", L"C:\\tw.exe", L"--wait", L"about"}, 0,
                 {L"C:\\tw.exe", L"--wait", L"about"}, false},
        LineCase{"no arguments taken", {L"taskbar-created", L"x"}, 2, {}, false},
        LineCase{"no such command", {L"page-click", L"131", L"1055"}, 2, {}, false},
        LineCase{"a heading is no command", {L"Windows"}, 2, {}, false}));

struct NumberCase {
  const wchar_t* text;
  int rc;
  long value;
};

void PrintTo(const NumberCase& row, std::ostream* out) {
  *out << "'" << std::string(row.text, row.text + wcslen(row.text)) << "'";
}

class DriverNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(DriverNumber, IsDecimalOrHexadecimalOrAUsageError) {
  const NumberCase& row = GetParam();
  EXPECT_EQ(RunLine({L"terminate", row.text}), row.rc);
  if (row.rc == 0) {
    EXPECT_EQ(g_seen.number, row.value);
  }
}

// Hexadecimal takes either case of the prefix: 0X1f is 16 + 15 = 31. A prefix without digits or a
// trailing letter is a usage error.
INSTANTIATE_TEST_SUITE_P(Texts, DriverNumber,
                         testing::Values(NumberCase{L"1072", 0, 1072}, NumberCase{L"0x205", 0, 0x205},
                                         NumberCase{L"0X1f", 0, 31}, NumberCase{L"-1", 0, -1},
                                         NumberCase{L"12a", 2, 0}, NumberCase{L"0x", 2, 0}, NumberCase{L"", 2, 0},
                                         NumberCase{L"IDC_AUTO_CLOSE", 2, 0}));

TEST(DriverUsage, HelpListsEveryCommandUnderItsHeadingOnStandardOutput) {
  std::wstring program = L"twdriver", help = L"help";
  wchar_t* argv[] = {&program[0], &help[0]};
  testing::internal::CaptureStdout();
  EXPECT_EQ(driver::Run("twdriver", "WINDOW is a window.\n", kTable, 2, argv), 0);
  const std::string usage = testing::internal::GetCapturedStdout();
  EXPECT_NE(usage.find("WINDOW is a window."), std::string::npos) << usage;
  std::size_t at = 0;
  for (const Command& row : kTable) {
    // The space is added only when there are arguments, so "terminate PID" has one and
    // "taskbar-created" stands alone.
    const std::string line = row.handler ? std::string(row.name) + (*row.arguments ? " " : "") + row.arguments
                                         : std::string(row.name);
    const std::size_t found = usage.find(line, at);
    // Has to stop the test here, as adding to npos below would wrap round to a small offset.
    ASSERT_NE(found, std::string::npos) << "'" << line << "' missing or out of order in\n" << usage;
    if (row.handler) {
      EXPECT_NE(usage.find(row.help, found), std::string::npos) << row.name;
    }
    // Searching on from behind the match makes the order count: a row printed before its
    // predecessor is not found.
    at = found + line.size();
  }
}

TEST(DriverUsage, NoCommandPrintsTheUsageAsAnError) {
  std::wstring program = L"twdriver";
  wchar_t* argv[] = {&program[0]};
  testing::internal::CaptureStderr();
  EXPECT_EQ(driver::Run("twdriver", "", kTable, 1, argv), 2);
  const std::string usage = testing::internal::GetCapturedStderr();
  // Each search starts at the top, so this checks that the names are present, not their order.
  for (const Command& row : kTable) EXPECT_NE(usage.find(row.name), std::string::npos) << row.name;
}

}  // namespace
