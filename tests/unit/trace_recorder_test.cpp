// twsrv -record: the machine's figures at the service's cadence, written as a
// trace that twreplay reads, and nothing on the machine changed by it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "memengine/mem_status.h"
#include "memengine/system_cache.h"
#include "platform/sim/machine.h"
#include "replay/trace_csv.h"
#include "service/console_commands.h"
#include "service/trace_recorder.h"

namespace {

// Gives each test a machine with 1 GB of memory and a 200 MB system cache, plus the two readers
// handed to RecordTrace. Pauses and files are simulated, so the rows can be compared exactly.
// Tests that loop over cases call SetUp() themselves, as the framework calls it once per test.
class TraceRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Reset();
    Machine().SetPhysicalMemory(1ull << 30);  // 1 GB
    Machine().cache.currentSize = 200ull << 20;
    memory.ChooseStatusCall(6);
    cache.Init();
  }
  sim::Machine& Machine() { return sim::TheMachine(); }
  const std::string& File(const std::wstring& path) { return Machine().files.contents[path]; }

  CMemStatus memory;
  CSystemCache cache;
};

// A last piece without a newline counts as a line, while a final newline adds no empty one: "a\nb"
// gives two lines and "a\n" gives one. The disk-full case relies on this to count its cut row.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each row shows the machine one pause later: 262144 KB available less 10240 is 251904, and a
// cache of 204800 KB plus 1024 is 205824.
TEST_F(TraceRecorderTest, RowsAtTheServiceCadenceCarryWhatTheMachineReported) {
  // Available memory falls by 10 MB at every pause, the cache grows by 1 MB.
  Machine().onSleep = [this](std::uint32_t) {
    Machine().extendedStatus.availPhys -= 10ull << 20;
    Machine().cache.currentSize += 1ull << 20;
  };
  // Taken after SetUp(), so that whatever cache.Init() did is not counted against the recorder.
  const std::uint32_t setsBefore = static_cast<std::uint32_t>(Machine().cache.sets.size());
  const std::uint32_t writesBefore = Machine().registryWrites;

  const RecordOutcome outcome = RecordTrace(L"C:\\trace.csv", 4, memory, cache, nullptr);

  EXPECT_EQ(outcome.result, RecordResult::Recorded);
  // Ticks at 0, 804, 1608, 2412 and 3216 ms; the next (4020) is past 4 s.
  EXPECT_EQ(outcome.rows, 5u);
  EXPECT_EQ(Lines(File(L"C:\\trace.csv")),
            (std::vector<std::string>{
                "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb",
                "0,1048576,262144,2097152,1048576,204800",
                "804,1048576,251904,2097152,1048576,205824",
                "1608,1048576,241664,2097152,1048576,206848",
                "2412,1048576,231424,2097152,1048576,207872",
                "3216,1048576,221184,2097152,1048576,208896",
            }));
  // Only read: no limit handed to the system, no setting written.
  EXPECT_EQ(Machine().cache.sets.size(), setsBefore);
  EXPECT_EQ(Machine().registryWrites, writesBefore);
  EXPECT_TRUE(Machine().files.open.empty()) << "the file was left open";

  // What the recorder writes, twreplay reads.
  std::istringstream in(File(L"C:\\trace.csv"));
  std::vector<TraceSample> samples;
  TraceError error;
  ASSERT_TRUE(ReadTrace(in, samples, error)) << error.line << ": " << error.message;
  EXPECT_EQ(samples.size(), 5u);
}

TEST_F(TraceRecorderTest, ACacheThatCannotBeReadIsWrittenAsEmpty) {
  Machine().cache.queryStatus = 0xC0000022;  // access denied
  const RecordOutcome outcome = RecordTrace(L"C:\\trace.csv", 1, memory, cache, nullptr);
  EXPECT_EQ(outcome.result, RecordResult::Recorded);
  EXPECT_EQ(Lines(File(L"C:\\trace.csv")).at(1), "0,1048576,262144,2097152,1048576,0");
}

TEST_F(TraceRecorderTest, FaultsLoseNothingAndSayWhatHappened) {
  struct Case {
    const char* name;
    void (*arrange)(sim::Machine&);
    RecordResult result;
    std::uint32_t rows;
    std::uint32_t error;
    std::size_t linesInFile;  // header included
  };
  // The error column holds Windows codes: 80 for a file that exists, 5 for access denied, 112 for
  // a full disk. The room in the last case is 158 bytes: the header and two rows with their
  // newlines, then ten bytes of the row at 1608 ms.
  const Case cases[] = {
      {"a file of that name exists: kept as it was",
       [](sim::Machine& m) { m.files.contents[L"C:\\trace.csv"] = "the user's own data\n"; },
       RecordResult::FileExists, 0, 80, 1},
      {"creation refused", [](sim::Machine& m) { m.files.uncreatable.insert(L"C:\\trace.csv"); },
       RecordResult::CannotCreate, 0, 5, 0},
      {"the disk fills after the header and two rows",
       // Room for the header, the rows at 0 and 804 ms and part of a third.
       [](sim::Machine& m) { m.files.roomLeft = 66 + 40 + 42 + 10; },
       RecordResult::WriteFailed, 2, 112, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the files and faults of the case before. Without it the user's file from the first
    // case would still be there when the second expects none.
    SetUp();
    c.arrange(Machine());
    // Asks count() first because File() would add an empty entry for a missing path, and the
    // CannotCreate check below needs it absent.
    const std::string before = Machine().files.contents.count(L"C:\\trace.csv") ? File(L"C:\\trace.csv") : "";
    const RecordOutcome outcome = RecordTrace(L"C:\\trace.csv", 10, memory, cache, nullptr);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.rows, c.rows);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_TRUE(Machine().files.open.empty()) << "the file was left open";
    if (c.result == RecordResult::FileExists) EXPECT_EQ(File(L"C:\\trace.csv"), before);
    if (c.result == RecordResult::CannotCreate) EXPECT_EQ(Machine().files.contents.count(L"C:\\trace.csv"), 0u);
    if (c.result == RecordResult::WriteFailed) {
      // The rows written whole are there; the one cut short is not read as a row.
      EXPECT_EQ(Lines(File(L"C:\\trace.csv")).size(), c.linesInFile + 1);
    }
  }
}

// A week is 7 * 24 * 3600 = 604800 seconds, the highest value accepted. The whole text must be a
// number: a sign, a leading space or a trailing letter is refused, and the twenty digits must be
// refused too, not wrapped to a smaller number.
TEST(RecordSecondsTest, WholeSecondsFromOneToAWeek) {
  struct Case {
    const wchar_t* text;
    bool accepted;
    std::uint32_t seconds;
  };
  const Case cases[] = {
      {L"600", true, 600},      {L"1", true, 1},          {L"604800", true, 604800},
      {L"0", false, 0},         {L"", false, 0},          {L"-5", false, 0},
      {L"10s", false, 0},       {L" 10", false, 0},       {L"604801", false, 0},
      {L"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t seconds = 0;
    EXPECT_EQ(ParseRecordSeconds(c.text, &seconds), c.accepted) << static_cast<const void*>(c.text);
    if (c.accepted) {
      EXPECT_EQ(seconds, c.seconds);
    }
  }
}

TEST_F(TraceRecorderTest, ConsoleCommandTakesItsTwoArgumentsAndReports) {
  struct Case {
    std::vector<const wchar_t*> args;
    const wchar_t* expected;  // part of what the console shows
    bool recorded;
  };
  // Two seconds give three rows, at 0, 804 and 1608 ms, since 2412 is past the end. A missing or
  // malformed argument must leave no file behind, so the arguments have to be checked before the
  // file is created.
  const Case cases[] = {
      {{L"twsrv", L"-record", L"C:\\t.csv", L"2"}, L"Recorded 3 rows into \"C:\\t.csv\".", true},
      {{L"twsrv", L"/RECORD", L"C:\\t.csv", L"2"}, L"Recorded 3 rows", true},
      {{L"twsrv", L"-record", L"C:\\t.csv"}, L"-record needs a file name and a number of seconds", false},
      {{L"twsrv", L"-record"}, L"-record needs a file name and a number of seconds", false},
      {{L"twsrv", L"-record", L"-info"}, L"-record needs a file name and a number of seconds", false},
      {{L"twsrv", L"-record", L"C:\\t.csv", L"ten"}, L"-record needs a file name and a number of seconds", false},
  };
  for (const Case& c : cases) {
    SetUp();
    RunConsoleCommands(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_NE(Machine().console.find(c.expected), std::wstring::npos) << std::string(Machine().console.begin(), Machine().console.end());
    EXPECT_EQ(Machine().files.contents.count(L"C:\\t.csv"), c.recorded ? 1u : 0u);
  }
  // A command missing its seconds does not swallow the next command.
  SetUp();
  // Here -info stands where the seconds belong. It must be refused as a number and still run as a
  // command, which its heading on the console proves.
  const wchar_t* args[] = {L"twsrv", L"-record", L"C:\\t.csv", L"-info"};
  RunConsoleCommands(4, args);
  EXPECT_NE(Machine().console.find(L"Current service status information"), std::wstring::npos);
}

TEST_F(TraceRecorderTest, ConsoleNamesAnExistingFileAndRecordsNothing) {
  Machine().files.contents[L"C:\\t.csv"] = "mine";
  const wchar_t* args[] = {L"twsrv", L"-record", L"C:\\t.csv", L"5"};
  RunConsoleCommands(4, args);
  EXPECT_NE(Machine().console.find(L"\"C:\\t.csv\" already exists: nothing was recorded."), std::wstring::npos);
  EXPECT_EQ(File(L"C:\\t.csv"), "mine");
}

}  // namespace
