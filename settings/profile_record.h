// The profile record: the 960-byte image of a profile file (".twp"), the same in
// memory and on disk. Ten settings stand as little-endian 32-bit fields between
// fixed UTF-16 header texts, so that a text viewer shows the section titles.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct ProfileRecord {
  static constexpr std::size_t kSize = 960;

  // Byte offsets of the value fields.
  enum Field : std::size_t {
    kMemoryFurlexPlus = 136,
    kRamAvailable = 268,
    kSettings = 272,
    kBasedOnRam = 408,
    kDataSafe = 544,
    kCacheUsage = 680,
    kMaxCacheSize = 684,
    kCacheCheck = 688,
    kIsAutoOptHour = 820,
    kAutoOptHour = 824,
  };

  // Offsets of the five filler numbers (one draw of rand() each; readers ignore them).
  static constexpr std::array<std::size_t, 5> kFillerOffsets = {132, 276, 412, 548, 828};

  std::array<std::uint8_t, kSize> bytes{};

  std::uint32_t Get(Field field) const;
  void Set(Field field, std::uint32_t value);

  // The state of a record before values are put in: the byte-order mark, the header
  // texts, the filler numbers and the closing run of 0x1A, value fields zero.
  static ProfileRecord Template();
};
