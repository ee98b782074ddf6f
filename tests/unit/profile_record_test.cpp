/*
 * Pins down the byte layout of ProfileRecord: fixed UTF-16LE texts, zero padding, four-byte
 * fields, fillers that vary, and a tail of 0x1A bytes. Fields are named by their byte offset, so
 * Get can also read a filler when its offset is cast to Field. The tests compare raw bytes with
 * literal offsets, so moving anything in the record breaks them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/profile_record.h"

namespace {

// The UTF-16LE text at offset, up to its terminator.
std::string TextAt(const ProfileRecord& record, std::size_t offset) {
  std::string text;
  // The bound i + 1 keeps both bytes of a character inside the record.
  for (std::size_t i = offset; i + 1 < ProfileRecord::kSize; i += 2) {
    if (record.bytes[i] == 0 && record.bytes[i + 1] == 0) return text;
    EXPECT_EQ(record.bytes[i + 1], 0) << "high byte at " << i;
    text += static_cast<char>(record.bytes[i]);
  }
  // Reached when no zero pair was found; the failure is recorded and the text so far is still
  // returned for comparison.
  ADD_FAILURE() << "no terminator after " << offset;
  return text;
}

TEST(ProfileRecordTest, TemplateHasTheFixedImage) {
  ProfileRecord record = ProfileRecord::Template();
  EXPECT_EQ(record.bytes[0], 0xFF);
  EXPECT_EQ(record.bytes[1], 0xFE);

  struct Text {
    std::size_t offset;
    const char* text;
    std::size_t zeroEnd;  // zero bytes follow the text up to here
  };
  // The gaps between one zeroEnd and the next offset are left out of the zero check. MaxCacheSize,
  // for one, lies at 684, between 680 and 692.
  const Text texts[] = {
      {2, "Tidewarden Service Configuration File\r\n", 132},
      {140, "Memory Boost Settings\r\n", 268},
      {280, "Tidewarden Settings for Automatic intellisense Mode\r\n", 408},
      {416, "Data Safe Settings", 544},
      {552, "Tidewarden Manual Configuration Settings\r\n", 680},
      {692, "AutoOptimize Every Hour\r\n", 820},
      {832, "Tidewarden Profile File Ends\r\n", 894},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(TextAt(record, t.offset), t.text);
    // Each character takes two bytes, so the 18 characters at 416 end at 452 and zeros must follow
    // up to 544.
    for (std::size_t i = t.offset + 2 * std::string(t.text).size(); i < t.zeroEnd; ++i) {
      std::set<std::size_t> fillers(ProfileRecord::kFillerOffsets.begin(), ProfileRecord::kFillerOffsets.end());
      bool inFiller = false;
      // A filler covers four bytes and may lie within the padding, where it need not be zero.
      for (std::size_t f : fillers) inFiller |= i >= f && i < f + 4;
      if (!inFiller) {
        EXPECT_EQ(record.bytes[i], 0) << "byte " << i;
      }
    }
  }
  for (std::size_t i = 894; i < ProfileRecord::kSize; ++i) EXPECT_EQ(record.bytes[i], 0x1A) << "byte " << i;

  for (ProfileRecord::Field field :
       {ProfileRecord::kMemoryFurlexPlus, ProfileRecord::kRamAvailable, ProfileRecord::kSettings,
        ProfileRecord::kBasedOnRam, ProfileRecord::kDataSafe, ProfileRecord::kCacheUsage,
        ProfileRecord::kMaxCacheSize, ProfileRecord::kCacheCheck, ProfileRecord::kIsAutoOptHour,
        ProfileRecord::kAutoOptHour})
    EXPECT_EQ(record.Get(field), 0u) << "field at " << field;
  for (std::size_t offset : ProfileRecord::kFillerOffsets) {
    ProfileRecord probe = record;
    EXPECT_LE(probe.Get(static_cast<ProfileRecord::Field>(offset)), 32767u) << "filler at " << offset;
  }
}

TEST(ProfileRecordTest, TwoTemplatesDifferOnlyInTheFillers) {
  ProfileRecord first = ProfileRecord::Template();
  ProfileRecord second = ProfileRecord::Template();
  bool fillersDiffer = false;
  // The fillers are compared before they are zeroed, as they could not differ afterwards. One
  // differing filler is enough, since single ones may match by chance.
  for (std::size_t offset : ProfileRecord::kFillerOffsets) {
    fillersDiffer |= first.Get(static_cast<ProfileRecord::Field>(offset)) !=
                     second.Get(static_cast<ProfileRecord::Field>(offset));
    for (int i = 0; i < 4; ++i) first.bytes[offset + i] = second.bytes[offset + i] = 0;
  }
  EXPECT_TRUE(fillersDiffer);
  EXPECT_EQ(first.bytes, second.bytes);
}

TEST(ProfileRecordTest, FieldsAreLittleEndian) {
  ProfileRecord record;
  // Four different bytes, so any wrong order shows.
  record.Set(ProfileRecord::kMaxCacheSize, 0x11223344u);
  EXPECT_EQ(record.bytes[684], 0x44);
  EXPECT_EQ(record.bytes[685], 0x33);
  EXPECT_EQ(record.bytes[686], 0x22);
  EXPECT_EQ(record.bytes[687], 0x11);
  EXPECT_EQ(record.Get(ProfileRecord::kMaxCacheSize), 0x11223344u);
}

}  // namespace
