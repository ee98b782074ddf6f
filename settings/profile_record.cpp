/*
 * Builds and edits the profile image in place as raw bytes. Template lays down the fixed parts and
 * leaves the ten value fields zero; Set then fills a field and Get reads it back. All three work
 * on the one byte array by absolute offset, so each header text must end, terminator included,
 * before the next filler or value field. Numbers are taken apart and put together by shifts, which
 * keeps the layout independent of the host's byte order.
 */
#include "settings/profile_record.h"

#include <cstdlib>
#include <cstring>

namespace {

// Writes text as little-endian UTF-16 with its 16-bit terminator.
void PutText(ProfileRecord& record, std::size_t offset, const char* text) {
  // Nothing checks the length: n characters take 2n + 2 bytes. The high byte is set to 0, so only
  // plain ASCII text comes out right.
  std::size_t i = 0;
  for (; text[i]; ++i) {
    record.bytes[offset + 2 * i] = static_cast<std::uint8_t>(text[i]);
    record.bytes[offset + 2 * i + 1] = 0;
  }
  record.bytes[offset + 2 * i] = 0;
  record.bytes[offset + 2 * i + 1] = 0;
}

// The draw is cut to 15 bits (0 to 32767), so the upper two of the four bytes are 0.
void PutFiller(ProfileRecord& record, std::size_t offset) {
  std::uint32_t draw = static_cast<std::uint32_t>(std::rand()) & 0x7FFF;
  for (int i = 0; i < 4; ++i) record.bytes[offset + i] = static_cast<std::uint8_t>(draw >> (8 * i));
}

}  // namespace

// Bytes 48 00 00 00 (hex) give 72. Each byte is widened to 32 unsigned bits before its shift,
// because a plain byte would be promoted to int and a shift by 24 could run into the sign bit.
std::uint32_t ProfileRecord::Get(Field field) const {
  return static_cast<std::uint32_t>(bytes[field]) | static_cast<std::uint32_t>(bytes[field + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[field + 2]) << 16 | static_cast<std::uint32_t>(bytes[field + 3]) << 24;
}

void ProfileRecord::Set(Field field, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[field + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

ProfileRecord ProfileRecord::Template() {
  ProfileRecord record;
  // Reseed from a value that differs between records, so that two exports of the
  // same settings carry different filler numbers.
  std::srand(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&record) * static_cast<unsigned>(std::rand())));
  record.bytes[0] = 0xFF;
  record.bytes[1] = 0xFE;
  PutText(record, 692, "AutoOptimize Every Hour\r\n");
  PutText(record, 2, "Tidewarden Service Configuration File\r\n");
  PutFiller(record, 132);
  PutText(record, 280, "Tidewarden Settings for Automatic intellisense Mode\r\n");
  PutFiller(record, 276);
  PutText(record, 140, "Memory Boost Settings\r\n");
  PutFiller(record, 548);
  PutText(record, 416, "Data Safe Settings");
  PutFiller(record, 412);
  // This fill covers bytes 832 to 959 and must come before the closing text at 832, which it would
  // otherwise erase. That text takes 62 bytes with its terminator, so the run of 0x1A survives
  // from 894 on.
  std::memset(record.bytes.data() + 832, 0x1A, kSize - 832);
  PutFiller(record, 828);
  PutText(record, 832, "Tidewarden Profile File Ends\r\n");
  PutText(record, 552, "Tidewarden Manual Configuration Settings\r\n");
  return record;
}
