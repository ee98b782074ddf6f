// twreplay: traces recorded on the simulated machine, replayed through the
// service's cache manager in every mode. The expected limits are worked out by
// hand from the tuning arithmetic (each row says how), not taken from a run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "memengine/mem_status.h"
#include "memengine/system_cache.h"
#include "replay/replay_command.h"
#include "replay/trace_csv.h"
#include "settings/profile_record.h"
#include "sim_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kOneGiBKB = 1048576;
constexpr std::uint64_t kSixtyFourGiBKB = 64 * kOneGiBKB;
const char* const kModeFiles[] = {"automatic.csv", "custom.csv", "workstation.csv", "server.csv"};
const char kReplayHeader[] = "ms,load,avail_kb,cache_kb,min_kb,max_kb,squeeze_mb";

// The available memory at which the system reports this load: the used share,
// (total - avail) * 100 / total truncated, reaches the load exactly.
std::uint64_t AvailFor(std::uint64_t totalKB, std::uint32_t load) {
  const std::uint64_t used = (totalKB * load + 99) / 100;
  return totalKB - used;
}

struct Scene {
  std::uint32_t load;
  std::uint64_t cacheKB;
};

// What one row of a replay CSV says.
struct Row {
  std::uint32_t load;
  std::uint64_t cacheKB, minKB, maxKB, squeezeMB;
  bool operator==(const Row& o) const {
    return load == o.load && cacheKB == o.cacheKB && minKB == o.minKB && maxKB == o.maxKB && squeezeMB == o.squeezeMB;
  }
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "{load " << r.load << ", cache " << r.cacheKB << ", limits " << r.minKB << ".." << r.maxKB
             << ", squeeze " << r.squeezeMB << "}";
}

struct Csv {
  std::string header;
  std::vector<std::vector<std::uint64_t>> rows;
};

Csv ReadCsv(const fs::path& path) {
  Csv csv;
  std::ifstream in(path);
  std::string line;
  std::getline(in, csv.header);
  while (std::getline(in, line)) {
    std::vector<std::uint64_t> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stoull(field));
    csv.rows.push_back(row);
  }
  return csv;
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReplayTest : public SimMachineTest {
 protected:
  void SetUp() override {
    SimMachineTest::SetUp();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() / (std::string("twreplay-") + test->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    SimMachineTest::TearDown();
  }

  // Records a trace on the simulated machine as the service's recorder would:
  // one sample of the memory status and the cache per tick, 804 ms apart.
  std::string Record(std::uint64_t totalKB, std::uint64_t pagefileAvailKB, const std::vector<Scene>& scenes) {
    Machine().SetPhysicalMemory(totalKB << 10);
    Machine().extendedStatus.availPageFile = pagefileAvailKB << 10;
    std::string trace = kTraceHeaderLine;
    std::uint64_t ms = 0;
    for (const Scene& scene : scenes) {
      Machine().extendedStatus.availPhys = AvailFor(totalKB, scene.load) << 10;
      Machine().cache.currentSize = static_cast<std::uint32_t>(scene.cacheKB << 10);
      CMemStatus memory;
      memory.Refresh();
      CSystemCache cache;
      EXPECT_TRUE(cache.Init() && cache.Query());
      TraceSample sample;
      sample.ms = ms;
      sample.totalKB = memory.TotalKB;
      sample.availKB = memory.AvailKB;
      sample.pagefileTotalKB = memory.TotalPageFileKB;
      sample.pagefileAvailKB = memory.AvailPageFileKB;
      sample.cacheKB = cache.CurrentKB;
      char line[kTraceRowMax];
      EXPECT_GT(FormatTraceRow(sample, line, sizeof line), 0u);
      trace += line;
      ms += 804;
    }
    return trace;
  }

  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  int Run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return RunReplayCommand(args, out, err);
  }

  // The rows of a mode's CSV, checked against the trace's own figures.
  std::vector<Row> Rows(const char* file, std::uint64_t totalKB) {
    Csv csv = ReadCsv(folder / "out" / file);
    EXPECT_EQ(csv.header, kReplayHeader) << file;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < csv.rows.size(); ++i) {
      const std::vector<std::uint64_t>& r = csv.rows[i];
      if (r.size() != 7) {
        ADD_FAILURE() << file << " row " << i << " has " << r.size() << " values";
        continue;
      }
      EXPECT_EQ(r[0], 804 * i) << file;
      EXPECT_EQ(r[2], AvailFor(totalKB, static_cast<std::uint32_t>(r[1]))) << file << " row " << i;
      rows.push_back(Row{static_cast<std::uint32_t>(r[1]), r[3], r[4], r[5], r[6]});
    }
    return rows;
  }

  fs::path folder;
  std::ostringstream out;
  std::ostringstream err;
};

// The workstation of the worked examples: 1 GB, CacheTarget 775872, RamShare18
// 188672, RamShare27 283072, RamShare45 471808, RamShare54 566144, RamShare81
// 849280; the stored defaults MaxCacheSize 817664, BasedOnRam 72, Memory Furlex
// Plus off, an automatic optimisation every cycle. The cache holds 150000 KB,
// the page file has 1 GB free.
//
// Every mode's first tick empties the cache, squeezes two thirds of the 1024 MB
// (load 40, enough room) and puts back the start-up limits: a quarter and a half
// of the 629145 KB available, 157286 and 314572 KB, held in 4-KB pages (157284).
// The second tick is the first that applies step 3's limits.
TEST_F(ReplayTest, LoadRampUpTo95AndBackGivesEachModesLimits) {
  const std::uint32_t loads[] = {40, 40, 70, 75, 85, 95, 95, 85, 75, 70, 40};
  std::vector<Scene> scenes;
  for (std::uint32_t load : loads) scenes.push_back({load, 150000});
  fs::path trace = Write("ramp.csv", Record(kOneGiBKB, kOneGiBKB, scenes));
  ASSERT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayOk) << err.str();

  const Row start{40, 0, 157284, 314572, 682};
  // Server tune (and automatic, which runs the same routine):
  const std::vector<Row> server = {
      start,
      {40, 150000, 465472, 775808, 0},  // (144-40)% of T = 806784, held to T 775808; min 60 % of 7758
      {70, 150000, 465472, 775808, 0},  // 63..71 sets nothing
      {75, 150000, 48448, 193920, 0},   // 25 % of T = 193920, min 25 % of 1939 = 48448, at once
      {85, 150000, 70720, 471808, 0},   // < 18 % free: RamShare45, min 15 % of 4718 = 70770 -> 70720
      {95, 150000, 23552, 471808, 0},   // the same at 5 %: 23590 -> 23552
      {95, 150000, 23552, 471808, 0},
      {85, 150000, 70720, 471808, 0},
      {75, 150000, 48448, 193920, 0},
      {70, 150000, 48448, 193920, 0},
      {40, 150000, 48448, 193920, 0},
  };
  const std::vector<Row> custom = {
      start,
      {40, 150000, 305600, 509440, 0},  // 60 % of RamShare81 / 100 = 509520 -> 509504, to 128: 509440
      {70, 150000, 141504, 471808, 0},  // RamShare45, min 30 % of 4718 = 141540 -> 141504
      {75, 150000, 117888, 471808, 0},  // min 25 % of 4718 = 117950 -> 117888
      {85, 113152, 16960, 113152, 0},   // 94336, then the cache above 72 % of the free 157286: 113152
      {95, 0, 11792, 94336, 0},         // RamShare18 / 2, min / 8; above 90 % the cache is emptied
      {95, 0, 11792, 94336, 0},
      {85, 94336, 11792, 94336, 0},     // the cache held to 94336 stays under 72 % of the free memory
      {75, 94336, 117888, 471808, 0},   // the cache grows back at the next tick
      {70, 150000, 141504, 471808, 0},
      {40, 150000, 141504, 471808, 0},
  };
  const std::vector<Row> workstation = {
      start,
      {40, 150000, 279232, 465408, 0},  // 60 % of T = 465472 -> 465408, min 60 % of 4654
      {70, 150000, 56512, 188416, 0},   // 30 % of 81 % of T (628352) = 188480 -> 188416; min 30 % of 1884
      {75, 150000, 39232, 157056, 0},   // 25 % of 6283 = 157075 -> 157056; min 25 % of 1570
      {85, 150000, 42432, 283072, 0},   // < 18 % free: RamShare27, min 15 % of 2830 = 42450 -> 42432
      {95, 150000, 14144, 283072, 0},   // min 5 % of 2830 = 14150 -> 14144
      {95, 150000, 14144, 283072, 0},
      {85, 150000, 42432, 283072, 0},
      {75, 150000, 39232, 157056, 0},
      {70, 150000, 56512, 188416, 0},
      {40, 150000, 56512, 188416, 0},
  };
  EXPECT_EQ(Rows("automatic.csv", kOneGiBKB), server);
  EXPECT_EQ(Rows("server.csv", kOneGiBKB), server);
  EXPECT_EQ(Rows("custom.csv", kOneGiBKB), custom);
  EXPECT_EQ(Rows("workstation.csv", kOneGiBKB), workstation);

  // Limit changes: the first tick's reset (128, 512) and the start-up limits
  // back: 2; then server 1 applied, 1 at 75 %, 4 per tick above 80 % (6 ticks),
  // 1 at 75 %: 21. Custom 1, 1, 1, 3 at 85 %, 2 + 2 above 90 %, 2 at 85 %, 1, 1:
  // 16. Workstation 1, 1, 1, 3 per tick above 80 % (4 ticks), 1, 1: 19. One
  // squeeze of 682 MB each. Custom's cache is at its ceiling for two ticks of
  // the eleven (804 ms each, the last as long as the one before): 1.6 s, 18 %.
  const std::string table = out.str();
  EXPECT_NE(table.find("automatic               21         1          682   0 s (0 %)"), std::string::npos) << table;
  EXPECT_NE(table.find("custom                  16         1          682   1.6 s (18 %)"), std::string::npos) << table;
  EXPECT_NE(table.find("workstation             19         1          682   0 s (0 %)"), std::string::npos) << table;
  EXPECT_NE(table.find("server                  21         1          682   0 s (0 %)"), std::string::npos) << table;
}

// What this system's cache record holds of a limit: the 32-bit record of a
// 32-bit system saturates just below 4 GB, a 64-bit one holds it whole.
std::uint64_t HeldLimitKB(std::uint64_t kb) {
  sim::Reset();
  CSystemCache cache;
  cache.Init();
  cache.SetLimits(static_cast<std::uint32_t>(kb), static_cast<std::uint32_t>(kb));
  return static_cast<std::uint64_t>(sim::TheMachine().cache.maximumPages) * 4;
}

// A workstation of 64 GB (67108864 KB): CacheTarget 74 % = 49660480, RamShare18
// 12079552, RamShare27 18119360, RamShare45 30198912, RamShare54 36238720; the
// service's defaults, read through the 32-bit status call (which stops at
// 4 GB): MaxCacheSize 2095083. The cache holds 1 GB, the page file has 1 GB free.
// The loads need 64-bit arithmetic: (total - avail) * 100 passes 32 bits.
TEST_F(ReplayTest, SixtyFourGigabyteMachine) {
  const std::vector<Scene> scenes = {{95, kOneGiBKB}, {70, kOneGiBKB}, {81, kOneGiBKB},
                                     {81, kOneGiBKB}, {50, kOneGiBKB}, {50, kOneGiBKB}};
  const std::string recorded = Record(kSixtyFourGiBKB, kOneGiBKB, scenes);
  const std::uint64_t held30198912 = HeldLimitKB(30198912);
  const std::uint64_t held18119360 = HeldLimitKB(18119360);
  const std::uint64_t held12067328 = HeldLimitKB(12067328);
  const std::uint64_t held23340288 = HeldLimitKB(23340288);
  const std::uint64_t held7002048 = HeldLimitKB(7002048);
  sim::Reset();
  fs::path trace = Write("big.csv", recorded);
  ASSERT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayOk) << err.str();

  // First tick at 95 %: the squeeze of a third of 65536 MB would pass the 3276
  // MB free plus 1024 MB of page file, so half of those: 2150 MB. The reset
  // empties the cache.
  const std::vector<Row> server = {
      // < 18 % free: RamShare45, min 5 % of 301989 = 1509945 -> 1509888
      {95, 0, 1509888, held30198912, 2150},
      // 63..71: (117-70) % of T = 23340352; step 3 applies 23340288, min 30 % of 233402 -> 7002048
      {70, kOneGiBKB, held7002048, held23340288, 0},
      // 19 % of RamShare54 is above the 1 GB cache: 4/5 of it, 838860 -> 838784; min a quarter
      {81, 838784, 209696, 838784, 0},
      // the cache now held to 838784: 4/5 is 671024 -> 670976
      {81, 670976, 167744, 670976, 0},
      {50, 670976, 167744, 670976, 0},  // up to 53 % nothing is set between applications
      {50, 670976, 167744, 670976, 0},
  };
  const std::vector<Row> workstation = {
      // < 18 % free: RamShare27, min 5 % of 181193 = 905965 -> 905920
      {95, 0, 905920, held18119360, 2150},
      // 30 % of 81 % of T (40224896) = 12067440 -> 12067392 -> 12067328; min 30 % of 120673 -> 3620160
      {70, kOneGiBKB, 3620160, held12067328, 0},
      // 19 % of RamShare27 = 3442624, above the 1 GB cache: halved, 1721312; min a quarter
      {81, kOneGiBKB, 430328, 1721312, 0},
      {81, kOneGiBKB, 430328, 1721312, 0},
      {50, kOneGiBKB, 430328, 1721312, 0},  // 27..62 sets nothing between applications
      {50, kOneGiBKB, 430328, 1721312, 0},
  };
  const std::vector<Row> custom = {
      // The emptied cache (0) gives a ceiling of two thirds of it: 0
      {95, 0, 0, 0, 2150},
      // MaxCacheSize 2095083 below RamShare45; step 3 applies 2094976, min 30 % of 20949 -> 628416
      {70, 0, 628416, 2094976, 0},
      // RamShare18 / 2 above MaxCacheSize: 4/5 of it, 1676064, above the cache: 2/3 of 1048576 -> 699008
      {81, 699008, 87376, 699008, 0},
      // 2/3 of the cache held to 699008: 466004 -> 465920, min an eighth
      {81, 465920, 58240, 465920, 0},
      {50, 465920, 58240, 465920, 0},
      {50, 465920, 58240, 465920, 0},
  };
  EXPECT_EQ(Rows("automatic.csv", kSixtyFourGiBKB), server);
  EXPECT_EQ(Rows("server.csv", kSixtyFourGiBKB), server);
  EXPECT_EQ(Rows("workstation.csv", kSixtyFourGiBKB), workstation);
  EXPECT_EQ(Rows("custom.csv", kSixtyFourGiBKB), custom);
}

// A profile with Memory Furlex Plus on (300 MB), a custom ceiling of 200000 KB
// and the workstation mode: its values replace the defaults, and every mode is
// replayed whatever mode it names. The load jumps from 70 to 95 % and stays.
TEST_F(ReplayTest, ProfileSettingsReplaceTheDefaults) {
  ProfileRecord profile = ProfileRecord::Template();
  profile.Set(ProfileRecord::kMemoryFurlexPlus, 1);
  profile.Set(ProfileRecord::kRamAvailable, 300);
  profile.Set(ProfileRecord::kSettings, 2);
  profile.Set(ProfileRecord::kMaxCacheSize, 200000);
  profile.Set(ProfileRecord::kBasedOnRam, 72);
  profile.Set(ProfileRecord::kDataSafe, 1);
  profile.Set(ProfileRecord::kIsAutoOptHour, 1);
  profile.Set(ProfileRecord::kAutoOptHour, 2);
  fs::path profileFile = Write("relief.twp", std::string(profile.bytes.begin(), profile.bytes.end()));

  std::vector<Scene> scenes(1501, Scene{95, 150000});
  scenes[0].load = 70;
  fs::path trace = Write("pressure.csv", Record(kOneGiBKB, kOneGiBKB, scenes));

  auto squeezes = [&](const char* file) {
    std::map<std::size_t, std::uint64_t> asked;  // row -> MB
    Csv csv = ReadCsv(folder / "out" / file);
    for (std::size_t i = 0; i < csv.rows.size(); ++i)
      if (csv.rows[i][6] != 0) asked[i] = csv.rows[i][6];
    return asked;
  };
  auto firstRow = [&](const char* file) { return Rows(file, kOneGiBKB).front(); };

  ASSERT_EQ(Run({trace.string(), (folder / "out").string(), "--profile", profileFile.string()}), kReplayOk)
      << err.str();
  EXPECT_NE(out.str().find("settings: profile relief.twp"), std::string::npos) << out.str();
  // The first tick squeezes half of the 1024 MB (load 70). Above 80 % every tick
  // counts a pressure event; custom mode relieves the RAM after 22 of them,
  // the other routines after 28, and the 51st relief squeezes RamAvailable,
  // 300 MB, as 51 MB are free: at the 1122nd and the 1428th tick at 95 %.
  const std::map<std::size_t, std::uint64_t> customSqueezes = {{0, 512}, {1122, 300}};
  const std::map<std::size_t, std::uint64_t> otherSqueezes = {{0, 512}, {1428, 300}};
  EXPECT_EQ(squeezes("custom.csv"), customSqueezes);
  EXPECT_EQ(squeezes("automatic.csv"), otherSqueezes);
  EXPECT_EQ(squeezes("workstation.csv"), otherSqueezes);
  EXPECT_EQ(squeezes("server.csv"), otherSqueezes);
  // At 70 % custom mode sets the profile's ceiling, min 30 % of 2000 = 60000 -> 59968;
  // workstation mode its own 30 % of 81 % of T.
  EXPECT_EQ(firstRow("custom.csv"), (Row{70, 0, 59968, 200000, 512}));
  EXPECT_EQ(firstRow("workstation.csv"), (Row{70, 0, 56512, 188416, 512}));

  // The stored defaults: Memory Furlex Plus off, so no relief; RamShare45 at 70 %.
  ASSERT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayOk) << err.str();
  EXPECT_EQ(squeezes("custom.csv"), (std::map<std::size_t, std::uint64_t>{{0, 512}}));
  EXPECT_EQ(squeezes("server.csv"), (std::map<std::size_t, std::uint64_t>{{0, 512}}));
  EXPECT_EQ(firstRow("custom.csv"), (Row{70, 0, 141504, 471808, 512}));
}

// One row is one tick, whatever the rows' times: the automatic optimisation
// comes again at the first tick of the next cycle, 8001 ticks on, with its
// pause passing on the simulated clock.
TEST_F(ReplayTest, OneRowIsOneTickAcrossAServiceCycle) {
  fs::path trace = Write("cycle.csv", Record(kOneGiBKB, kOneGiBKB, std::vector<Scene>(8010, Scene{40, 150000})));
  ASSERT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayOk) << err.str();
  for (const char* file : kModeFiles) {
    SCOPED_TRACE(file);
    Csv csv = ReadCsv(folder / "out" / file);
    ASSERT_EQ(csv.rows.size(), 8010u);
    std::vector<std::size_t> squeezed;
    for (std::size_t i = 0; i < csv.rows.size(); ++i)
      if (csv.rows[i][6] != 0) squeezed.push_back(i);
    EXPECT_EQ(squeezed, (std::vector<std::size_t>{0, 8002}));
    EXPECT_EQ(csv.rows[8002][6], 682u);
    EXPECT_EQ(csv.rows[8002][0], 8002u * 804);
  }
}

// A small XML reader that refuses what is not well-formed: one root element,
// matching tags, quoted attributes given once, known entity references, no
// control characters.
struct XmlNode {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<XmlNode> children;
  std::string text;  // the element's own text, entities resolved

  std::vector<const XmlNode*> All(const std::string& element) const {
    std::vector<const XmlNode*> found;
    for (const XmlNode& child : children) {
      if (child.name == element) found.push_back(&child);
      for (const XmlNode* deeper : child.All(element)) found.push_back(deeper);
    }
    return found;
  }
  std::string Attribute(const std::string& key) const {
    auto it = attributes.find(key);
    return it == attributes.end() ? std::string() : it->second;
  }
};

class XmlReader {
 public:
  explicit XmlReader(const std::string& text) : s_(text) {}

  bool Read(XmlNode& root) {
    for (unsigned char c : s_)
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return Fail("control character");
    if (s_.compare(0, 5, "<?xml") == 0 && !SkipPast("?>")) return false;
    if (!Misc()) return false;
    if (!Element(root)) return false;
    if (!Misc()) return false;
    return pos_ == s_.size() || Fail("text after the root element");
  }
  std::string fault;

 private:
  bool Fail(const std::string& why) {
    if (fault.empty()) fault = why + " at " + std::to_string(pos_);
    return false;
  }
  bool SkipPast(const char* end) {
    std::size_t at = s_.find(end, pos_);
    if (at == std::string::npos) return Fail(std::string("no ") + end);
    pos_ = at + std::string(end).size();
    return true;
  }
  void Blanks() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool Misc() {
    for (;;) {
      Blanks();
      if (s_.compare(pos_, 4, "<!--") == 0) {
        if (!SkipPast("-->")) return false;
      } else if (s_.compare(pos_, 2, "<?") == 0) {
        if (!SkipPast("?>")) return false;
      } else {
        return true;
      }
    }
  }
  bool Name(std::string& name) {
    std::size_t start = pos_;
    auto ok = [](char c, bool first) {
      return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' ||
             (!first && (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'));
    };
    while (pos_ < s_.size() && ok(s_[pos_], pos_ == start)) ++pos_;
    name = s_.substr(start, pos_ - start);
    return !name.empty() || Fail("a name expected");
  }
  bool Chars(char stop, std::string& out) {
    while (pos_ < s_.size() && s_[pos_] != stop) {
      char c = s_[pos_];
      if (c == '<') return Fail("'<' in text");
      if (c == '&') {
        std::size_t end = s_.find(';', pos_);
        if (end == std::string::npos) return Fail("an unterminated reference");
        const std::string ref = s_.substr(pos_ + 1, end - pos_ - 1);
        static const std::map<std::string, std::string> kEntities = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
        if (kEntities.count(ref))
          out += kEntities.at(ref);
        else if (ref.size() > 1 && ref[0] == '#')
          out += '?';
        else
          return Fail("unknown entity &" + ref + ";");
        pos_ = end + 1;
      } else {
        out += c;
        ++pos_;
      }
    }
    return true;
  }
  bool Element(XmlNode& node) {
    if (pos_ >= s_.size() || s_[pos_] != '<') return Fail("an element expected");
    ++pos_;
    if (!Name(node.name)) return false;
    for (;;) {
      Blanks();
      if (s_.compare(pos_, 2, "/>") == 0) {
        pos_ += 2;
        return true;
      }
      if (pos_ < s_.size() && s_[pos_] == '>') {
        ++pos_;
        break;
      }
      std::string key, value;
      if (!Name(key)) return false;
      Blanks();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("'=' expected after " + key);
      ++pos_;
      Blanks();
      if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("a quoted value expected");
      const char quote = s_[pos_++];
      if (!Chars(quote, value)) return false;
      if (pos_ >= s_.size()) return Fail("an unterminated value");
      ++pos_;
      if (!node.attributes.emplace(key, value).second) return Fail("attribute " + key + " twice");
    }
    for (;;) {
      if (!Chars('<', node.text)) return false;
      if (pos_ >= s_.size()) return Fail("no end tag for " + node.name);
      if (s_.compare(pos_, 4, "<!--") == 0) {
        if (!SkipPast("-->")) return false;
      } else if (s_.compare(pos_, 2, "</") == 0) {
        pos_ += 2;
        std::string end;
        if (!Name(end)) return false;
        Blanks();
        if (end != node.name) return Fail("</" + end + "> closes <" + node.name + ">");
        if (pos_ >= s_.size() || s_[pos_] != '>') return Fail("'>' expected");
        ++pos_;
        return true;
      } else {
        node.children.emplace_back();
        if (!Element(node.children.back())) return false;
      }
    }
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

TEST_F(ReplayTest, PlotIsWellFormedSvgWithAPanelPerMode) {
  std::vector<Scene> scenes;
  for (std::uint32_t load : {40, 60, 85, 95, 85, 60}) scenes.push_back({load, 150000});
  // A name with characters that mean something in XML.
  fs::path trace = Write("lab & <office>.csv", Record(kOneGiBKB, kOneGiBKB, scenes));
  ASSERT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayOk) << err.str();

  const std::string text = FileText(folder / "out" / "replay.svg");
  XmlNode svg;
  XmlReader reader(text);
  ASSERT_TRUE(reader.Read(svg)) << reader.fault;
  EXPECT_EQ(svg.name, "svg");
  EXPECT_EQ(svg.Attribute("xmlns"), "http://www.w3.org/2000/svg");
  EXPECT_EQ(svg.Attribute("version"), "1.1");
  EXPECT_FALSE(svg.Attribute("viewBox").empty());
  ASSERT_FALSE(svg.All("title").empty());
  EXPECT_EQ(svg.All("title").front()->text, "Tidewarden replay of lab & <office>.csv");

  std::vector<std::string> legend;
  for (const XmlNode* group : svg.All("g"))
    if (group->Attribute("id") == "legend")
      for (const XmlNode* label : group->All("text")) legend.push_back(label->text);
  EXPECT_EQ(legend, (std::vector<std::string>{"Available memory", "Cache", "Maximum limit", "Minimum limit",
                                              "Squeeze asked for"}));

  std::vector<std::string> panels;
  for (const XmlNode* group : svg.All("g")) {
    if (group->Attribute("class") != "panel") continue;
    panels.push_back(group->Attribute("id"));
    SCOPED_TRACE(panels.back());
    std::vector<std::string> series;
    for (const XmlNode* path : group->All("path"))
      if (path->Attribute("class") == "series") {
        EXPECT_EQ(path->Attribute("d").substr(0, 1), "M");
        series.push_back(path->All("title").front()->text);
      }
    EXPECT_EQ(series, (std::vector<std::string>{"Available memory", "Cache", "Maximum limit", "Minimum limit"}));
    std::size_t marks = 0;
    for (const XmlNode* mark : group->All("g")) marks += mark->Attribute("class") == "squeeze";
    EXPECT_EQ(marks, 1u);  // the first tick's automatic optimisation
  }
  EXPECT_EQ(panels, (std::vector<std::string>{"panel-automatic", "panel-custom", "panel-workstation", "panel-server"}));
  std::vector<std::string> titles;
  for (const XmlNode* label : svg.All("text")) titles.push_back(label->text);
  for (const char* title : {"Automatic (mode 0)", "Custom (mode 1)", "Workstation (mode 2)", "Server tune (mode 3)"})
    EXPECT_NE(std::find(titles.begin(), titles.end(), title), titles.end()) << title;
}

std::string TraceRow(const char* values) { return std::string(values) + "\n"; }

TEST_F(ReplayTest, FaultyTracesNameTheLineAndWriteNothing) {
  const std::string header = kTraceHeaderLine;
  const std::string good = "0,1048576,524288,2097152,1048576,150000\n";
  struct Case {
    const char* name;
    std::string trace;
    std::size_t line;
    const char* says;
  };
  const Case cases[] = {
      {"rows out of order", header + good + TraceRow("804,1048576,524288,2097152,1048576,150000") +
                                TraceRow("500,1048576,524288,2097152,1048576,150000"),
       4, "ms 500 does not come after the previous row's 804 (rows out of order)"},
      {"one time twice", header + good + good, 3, "rows out of order"},
      {"header lacks a column", "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb\n" + good, 1,
       "the header lacks column cache_kb"},
      {"unknown column", "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache\n" + good, 1,
       "unknown column 'cache'"},
      {"a column twice", "ms,total_kb,avail_kb,pagefile_total_kb,pagefile_avail_kb,cache_kb,ms\n" + good, 1,
       "column ms appears twice in the header"},
      {"no header", good + good, 1, "no header"},
      {"row lacks a value", header + good + TraceRow("804,1048576,524288,2097152,1048576"), 3,
       "5 values where the header has 6 columns"},
      {"empty value", header + TraceRow("0,1048576,,2097152,1048576,150000"), 2, "avail_kb is empty"},
      {"negative", header + good + TraceRow("804,1048576,-5,2097152,1048576,150000"), 3, "avail_kb is negative: -5"},
      {"not a number", header + TraceRow("0,1048576,524288,2097152,1048576,lots"), 2,
       "cache_kb is not a whole number: 'lots'"},
      {"a fraction", header + TraceRow("0,1048576,524288.5,2097152,1048576,150000"), 2,
       "avail_kb is not a whole number: '524288.5'"},
      {"too many digits", header + TraceRow("99999999999999999999999,1048576,524288,2097152,1048576,150000"), 2,
       "ms is too large"},
      {"more available than installed", header + TraceRow("0,1048576,2097152,2097152,1048576,150000"), 2,
       "avail_kb 2097152 is more than total_kb 1048576"},
      {"a cache larger than the RAM", header + TraceRow("0,1048576,524288,2097152,1048576,1048577"), 2,
       "cache_kb 1048577 is more than total_kb 1048576"},
      {"more page file free than there is", header + TraceRow("0,1048576,524288,2097152,2097153,150000"), 2,
       "pagefile_avail_kb 2097153 is more than pagefile_total_kb 2097152"},
      {"no machine that small", header + TraceRow("0,12,6,24,12,1"), 2, "total_kb 12 is too small for a machine"},
      {"beyond any machine", header + TraceRow("0,99999999999,524288,2097152,1048576,150000"), 2,
       "total_kb 99999999999 is more than any machine has"},
      {"another machine", header + good + TraceRow("804,2097152,524288,2097152,1048576,150000"), 3,
       "total_kb 2097152 differs from the first row's 1048576: a trace is of one machine"},
      {"empty file", "", 1, "the trace is empty"},
      {"header only", header, 1, "the trace has a header but no rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path trace = Write("bad.csv", c.trace);
    EXPECT_EQ(Run({trace.string(), (folder / "out").string()}), kReplayFailed);
    const std::string expected = ", line " + std::to_string(c.line) + ": ";
    EXPECT_NE(err.str().find(expected), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("nothing written"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(folder / "out")) << "an output folder was made";
  }

  // A folder that exists keeps what it holds and gains nothing.
  fs::create_directories(folder / "kept");
  Write("kept/notes.txt", "mine");
  fs::path trace = Write("bad.csv", header + TraceRow("0,1048576,-1,2097152,1048576,150000"));
  EXPECT_EQ(Run({trace.string(), (folder / "kept").string()}), kReplayFailed);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder / "kept")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

TEST_F(ReplayTest, CommandLineAndProfileFaults) {
  fs::path trace = Write("ok.csv", std::string(kTraceHeaderLine) + "0,1048576,524288,2097152,1048576,150000\n");
  fs::path notProfile = Write("notes.twp", std::string(960, 'x'));
  const std::string out_ = (folder / "out").string();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {{}, kReplayUsage, "a trace and an output folder are needed"},
      {{trace.string()}, kReplayUsage, "a trace and an output folder are needed"},
      {{trace.string(), out_, "third"}, kReplayUsage, "too many arguments"},
      {{"--fast", trace.string(), out_}, kReplayUsage, "unknown option --fast"},
      {{trace.string(), out_, "--profile"}, kReplayUsage, "--profile needs a file"},
      {{trace.string(), out_, "--profile="}, kReplayUsage, "--profile needs a file"},
      {{(folder / "missing.csv").string(), out_}, kReplayFailed, "cannot open the trace"},
      {{trace.string(), out_, "--profile", (folder / "missing.twp").string()}, kReplayFailed,
       "cannot open the profile"},
      {{trace.string(), out_, "--profile", notProfile.string()}, kReplayFailed, "is not a Tidewarden profile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(Run(c.args), c.code);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(folder / "out"));
  }

  // The help states the model.
  EXPECT_EQ(Run({"--help"}), kReplayOk);
  EXPECT_NE(out.str().find("never exceeds the maximum limit in force"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("(total_kb - avail_kb) * 100 / total_kb, truncated"), std::string::npos) << out.str();
}

// The recorder's rows read back as written: the largest numbers, CR-LF line
// ends, a byte-order mark, the columns in another order, a blank last line.
TEST(TraceCsvTest, RowsReadBackAsWritten) {
  TraceSample biggest;
  biggest.ms = UINT64_MAX;
  biggest.totalKB = biggest.availKB = biggest.pagefileTotalKB = biggest.pagefileAvailKB = biggest.cacheKB =
      UINT64_MAX;
  char line[kTraceRowMax];
  EXPECT_GT(FormatTraceRow(biggest, line, sizeof line), 0u);
  char tooSmall[20];
  EXPECT_EQ(FormatTraceRow(biggest, tooSmall, sizeof tooSmall), 0u);
  EXPECT_STREQ(tooSmall, "");

  TraceSample first{0, 8388608, 4194304, 16777216, 8388608, 1048576};
  TraceSample second{804, 8388608, 4000000, 16777216, 8000000, 2000000};
  std::string written = kTraceHeaderLine;
  for (const TraceSample& sample : {first, second}) {
    FormatTraceRow(sample, line, sizeof line);
    written += line;
  }
  std::vector<TraceSample> read;
  TraceError error;
  std::istringstream in(written);
  ASSERT_TRUE(ReadTrace(in, read, error)) << error.line << ": " << error.message;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].ms, 804u);
  EXPECT_EQ(read[1].availKB, 4000000u);
  EXPECT_EQ(read[1].pagefileAvailKB, 8000000u);
  EXPECT_EQ(read[1].cacheKB, 2000000u);

  std::istringstream windows(
      "\xEF\xBB\xBF"
      "cache_kb, ms ,total_kb,avail_kb,pagefile_avail_kb,pagefile_total_kb\r\n"
      "1048576,0,8388608,4194304,8388608,16777216\r\n"
      "\r\n");
  ASSERT_TRUE(ReadTrace(windows, read, error)) << error.line << ": " << error.message;
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].cacheKB, 1048576u);
  EXPECT_EQ(read[0].pagefileTotalKB, 16777216u);
  EXPECT_EQ(read[0].pagefileAvailKB, 8388608u);
}

}  // namespace
