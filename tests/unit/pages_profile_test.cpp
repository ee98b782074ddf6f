// Profile files on the simulated machine's settings: the exported image byte by
// byte, exports over existing files, and imports of short, empty and foreign
// files stored through the setters.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "panel/pages/profile_file.h"
#include "settings/prg_options.h"
#include "sim_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The ten settings with their offsets in the record.
struct Field {
  const wchar_t* name;
  std::size_t offset;
};
// The order of this table is a contract: ExpectedImage, StoreDistinctSettings and StoredSettings
// all pair their values with it by index. Each offset is the start of a four-byte value.
const Field kFields[] = {
    {L"MemoryFurlexPlus", 136}, {L"RamAvailable", 268}, {L"Settings", 272},   {L"BasedOnRam", 408},
    {L"DataSafe", 544},         {L"CacheUsage", 680},   {L"MaxCacheSize", 684}, {L"CacheCheck", 688},
    {L"IsAutoOptHour", 820},    {L"AutoOptHour", 824},
};
// Starts of the four-byte fillers, whose content changes from one record to the next. Comparisons
// have to leave them out or set them to zero first.
const std::size_t kFillers[] = {132, 276, 412, 548, 828};

// Reads a little-endian value; the caller must make sure that four bytes remain at the offset. The
// top byte is cast before its shift because a byte of 0x80 or more, shifted by 24, does not fit a
// signed int.
std::uint32_t FieldAt(const Bytes& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void PutField(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool InFiller(std::size_t i) {
  for (std::size_t f : kFillers)
    if (i >= f && i < f + 4) return true;
  return false;
}

// The image an export must write, drawn up independently of the record code:
// zeros, the byte-order mark, the texts with their terminators, the closing
// run of 0x1A and the values. The filler bytes are left zero here.
Bytes ExpectedImage(const std::vector<std::uint32_t>& values) {
  Bytes image(960, 0);
  image[0] = 0xFF;
  image[1] = 0xFE;
  // The last 66 bytes. The closing text at 832 has 30 characters, so it ends at 892, its
  // terminator takes 892 and 893, and this run starts right behind it.
  for (std::size_t i = 894; i < 960; ++i) image[i] = 0x1A;
  struct Text {
    std::size_t offset;
    const char* text;
  };
  const Text texts[] = {
      {2, "Tidewarden Service Configuration File\r\n"},
      {140, "Memory Boost Settings\r\n"},
      {280, "Tidewarden Settings for Automatic intellisense Mode\r\n"},
      {416, "Data Safe Settings"},
      {552, "Tidewarden Manual Configuration Settings\r\n"},
      {692, "AutoOptimize Every Hour\r\n"},
      {832, "Tidewarden Profile File Ends\r\n"},
  };
  for (const Text& t : texts) {
    // Each character takes two bytes, low byte first, and the high byte stays at the zero the
    // image was filled with. "Data Safe Settings" has 18 characters, so it runs from 416 to 451
    // and its terminator sits at 452.
    std::size_t at = t.offset;
    for (const char* c = t.text; *c; ++c, at += 2) image[at] = static_cast<std::uint8_t>(*c);
    image[at] = image[at + 1] = 0;  // the terminator
  }
  for (std::size_t i = 0; i < 10; ++i) PutField(image, kFields[i].offset, values[i]);
  return image;
}

// Gives each test its own directory on the real disk, while the settings live on the simulated
// machine. Resetting the machine in a loop therefore leaves the files in place.
class ProfileFileTest : public SimMachineTest {
 protected:
  void SetUp() override {
    SimMachineTest::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tw-profile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // The files go first because rmdir removes only an empty directory. A path listed twice fails
    // on its second removal, which is ignored.
    for (const std::string& file : m_files) std::remove(file.c_str());
    rmdir(m_dir.c_str());
    SimMachineTest::TearDown();
  }

  // Only notes the name for removal and creates nothing. A test that writes a file under another
  // path would leave the directory behind.
  std::string PathOf(const char* name) {
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }
  // Widens byte by byte, which is right only for ASCII paths such as the ones used here.
  static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Stores distinct values for the ten settings; returns them in field order.
  std::vector<std::uint32_t> StoreDistinctSettings() {
    // The values lie within the limits the setters apply on this machine, for example 300 under
    // 340 and 20 under 25, so an import can bring them back unchanged.
    const std::vector<std::uint32_t> values = {1, 300, 3, 55, 0, 20, 65536, 7, 1, 9};
    for (std::size_t i = 0; i < 10; ++i) Store(kFields[i].name, values[i]);
    return values;
  }
  std::vector<std::uint32_t> StoredSettings() {
    std::vector<std::uint32_t> values;
    // A setting that is not stored shows up as a number that no test stores, instead of passing
    // for a zero.
    for (const Field& f : kFields) values.push_back(Stored(f.name).value_or(0xDEADBEEF));
    return values;
  }

  std::string m_dir;
  std::vector<std::string> m_files;
};

TEST_F(ProfileFileTest, ExportWritesTheRecordByteByByte) {
  const std::vector<std::uint32_t> values = StoreDistinctSettings();
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  const std::string path = PathOf("settings.twp");
  ASSERT_TRUE(ExportProfile(options, Wide(path)));

  const Bytes file = Read(path);
  ASSERT_EQ(file.size(), 960u);
  const Bytes expected = ExpectedImage(values);
  for (std::size_t i = 0; i < 960; ++i) {
    if (InFiller(i)) continue;
    ASSERT_EQ(file[i], expected[i]) << "byte " << i;
  }
  // A filler takes any value from 0 to 32767, so only its range can be checked.
  for (std::size_t f : kFillers) EXPECT_LE(FieldAt(file, f), 32767u) << "filler at " << f;
  // The export reads the settings; it changes none of them.
  EXPECT_EQ(StoredSettings(), values);
}

TEST_F(ProfileFileTest, TwoExportsDifferOnlyInTheFillers) {
  StoreDistinctSettings();
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  const std::string first = PathOf("first.twp");
  const std::string second = PathOf("second.twp");
  ASSERT_TRUE(ExportProfile(options, Wide(first)));
  ASSERT_TRUE(ExportProfile(options, Wide(second)));
  Bytes a = Read(first);
  Bytes b = Read(second);
  ASSERT_EQ(a.size(), 960u);
  ASSERT_EQ(b.size(), 960u);
  bool fillersDiffer = false;
  for (std::size_t f : kFillers) {
    // One differing filler is enough. All of them are then set to zero in both copies so that the
    // whole files can be compared for equality.
    fillersDiffer |= FieldAt(a, f) != FieldAt(b, f);
    PutField(a, f, 0);
    PutField(b, f, 0);
  }
  EXPECT_TRUE(fillersDiffer);
  EXPECT_EQ(a, b);
}

// An export writes its 960 bytes over the start of an existing file and does not shorten it: the
// 540 bytes behind them must survive.
TEST_F(ProfileFileTest, ExportOverALongerFileKeepsItsTail) {
  const std::vector<std::uint32_t> values = StoreDistinctSettings();
  const std::string path = PathOf("longer.twp");
  Write(path, Bytes(1500, 0x55));
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  ASSERT_TRUE(ExportProfile(options, Wide(path)));

  const Bytes file = Read(path);
  ASSERT_EQ(file.size(), 1500u);
  for (std::size_t i = 960; i < 1500; ++i) ASSERT_EQ(file[i], 0x55) << "byte " << i;
  const Bytes expected = ExpectedImage(values);
  for (std::size_t i = 0; i < 960; ++i) {
    if (!InFiller(i)) {
      ASSERT_EQ(file[i], expected[i]) << "byte " << i;
    }
  }

  // The tail means nothing to an import: the settings come back as exported.
  for (const Field& f : kFields) Store(f.name, 4);
  CPrgOptions reader(CPrgOptions::Flavour::ControlPanel);
  ASSERT_TRUE(ImportProfile(reader, Wide(path)));
  EXPECT_EQ(StoredSettings(), values);
}

// Tries a path whose parent directory does not exist and one that is itself a directory. Both must
// be reported as failures, with the stored settings left alone.
TEST_F(ProfileFileTest, ExportToAPlaceThatCannotHoldAFileChangesNothing) {
  const std::vector<std::uint32_t> values = StoreDistinctSettings();
  CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
  EXPECT_FALSE(ExportProfile(options, Wide(m_dir + "/missing/settings.twp")));
  EXPECT_FALSE(ExportProfile(options, Wide(m_dir)));
  EXPECT_EQ(StoredSettings(), values);
}

TEST_F(ProfileFileTest, ImportsOfShortEmptyAndForeignFiles) {
  // What the setters store for a field value: their own limits for this
  // 512 MB machine (RamAvailable at most 512 MB / 1575936 = 340 MB).
  auto setterRule = [](const Field& f, std::uint32_t v) -> std::uint32_t {
    const std::wstring name = f.name;
    // An hour outside 1 to 27 is replaced by 2, not moved to the nearest limit: 28 gives 2, and so
    // does the 0 read from a short or empty file. The three fields below are cut to their maximum
    // instead.
    if (name == L"AutoOptHour") return v >= 1 && v <= 27 ? v : 2;
    if (name == L"CacheUsage") return v > 25 ? 25 : v;
    if (name == L"MaxCacheSize") return v > 2095083 ? 2095083 : v;
    if (name == L"RamAvailable") return v > 340 ? 340 : v;
    return v;
  };

  Bytes full = ExpectedImage({1, 300, 3, 55, 0, 20, 65536, 7, 1, 9});
  Bytes foreign;
  const std::string text = "This is a note, not a profile. It is long enough to reach every field. ";
  while (foreign.size() < 960) foreign.insert(foreign.end(), text.begin(), text.end());

  struct Case {
    const char* what;
    Bytes file;
  };
  // The 300-byte file reaches only the fields at 136, 268 and 272; the other seven count as zero.
  // The foreign text fills every field with character codes, so the setters' limits are what keeps
  // the stored values in range.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"300 bytes", Bytes(full.begin(), full.begin() + 300)},
      {"a whole record", full},
      {"foreign text", foreign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    // Every setting starts at 5, a value that no case is expected to store, so a field the import
    // skipped cannot pass.
    for (const Field& f : kFields) Store(f.name, 5);
    const std::string path = PathOf("import.twp");
    Write(path, c.file);
    CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
    ASSERT_TRUE(ImportProfile(options, Wide(path)));
    for (const Field& f : kFields) {
      SCOPED_TRACE(std::string(f.name, f.name + std::wcslen(f.name)));
      // Fields beyond the end of a short file read as the template's zero.
      const std::uint32_t inFile = f.offset + 4 <= c.file.size() ? FieldAt(c.file, f.offset) : 0;
      EXPECT_EQ(Stored(f.name), setterRule(f, inFile));
    }
  }
}

TEST_F(ProfileFileTest, ImportsThatStoreNothing) {
  const std::string profile = PathOf("profile.twp");
  // Each value differs from the one StoreDistinctSettings stores for the same field, so even a
  // single stored setting would be seen.
  Write(profile, ExpectedImage({0, 100, 2, 80, 1, 10, 4096, 3, 0, 5}));
  struct Case {
    const char* what;
    std::string path;
    bool administrator;
    // The expected result of ImportProfile, which tells whether the file could be read and not
    // whether anything was stored: without administrative rights it is true although the settings
    // stay as they were.
    bool opens;
  };
  const std::vector<Case> cases = {
      {"missing file", m_dir + "/missing.twp", true, false},
      // A directory opens on some systems and fails on the first read: half a
      // record must not be stored as zeros.
      {"a directory", m_dir, true, false},
      {"no administrative rights", profile, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Reset();
    Machine().administrator = c.administrator;
    const std::vector<std::uint32_t> values = StoreDistinctSettings();
    CPrgOptions options(CPrgOptions::Flavour::ControlPanel);
    EXPECT_EQ(ImportProfile(options, Wide(c.path)), c.opens);
    EXPECT_EQ(StoredSettings(), values);
  }
}

TEST(ProfileBytes, ImportLaysUpTo960BytesOverTheTemplate) {
  const ProfileRecord blank = ProfileRecord::Template();
  // The 240 bytes beyond the record are ignored, and within it nothing of the template remains,
  // not even its texts or fillers.
  Bytes longer(1200, 0x77);
  const ProfileRecord record = ProfileFromBytes(longer.data(), longer.size());
  for (std::size_t i = 0; i < 960; ++i) ASSERT_EQ(record.bytes[i], 0x77) << "byte " << i;

  // Ten bytes replace the byte-order mark and the first four characters of the opening text; from
  // byte 10 on the template shows through.
  Bytes shortFile(10, 0x11);
  const ProfileRecord shortRecord = ProfileFromBytes(shortFile.data(), shortFile.size());
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(shortRecord.bytes[i], 0x11);
  // Past the file: the template's texts and zero fields (fillers differ per record).
  for (std::size_t i = 10; i < 960; ++i) {
    if (!InFiller(i)) {
      ASSERT_EQ(shortRecord.bytes[i], blank.bytes[i]) << "byte " << i;
    }
  }
}

}  // namespace
