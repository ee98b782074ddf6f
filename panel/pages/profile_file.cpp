/*
 * Moves a configuration between the options object and a fixed-size record on disk. An export
 * fills the record before it opens the file, then writes it out in a loop. An import collects the
 * file's bytes in a local buffer, lays them over a template and only then hands the result to the
 * options. Both use five small file functions that have the same signatures on Windows and POSIX,
 * so the code after them needs no platform branches.
 */
#include "panel/pages/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "settings/prg_options.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int OpenForExport(const std::wstring& path) {
  // Binary mode matters: in text mode the runtime would write each 0x0A byte as two bytes and
  // shift every field after it.
  return _wsopen(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
}
int OpenForImport(const std::wstring& path) { return _wsopen(path.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO); }
long ReadSome(int file, std::uint8_t* into, std::size_t count) {
  return _read(file, into, static_cast<unsigned>(count));
}
long WriteSome(int file, const std::uint8_t* from, std::size_t count) {
  return _write(file, from, static_cast<unsigned>(count));
}
void CloseFile(int file) { _close(file); }
#else
// The host build names files in UTF-8.
std::string Narrow(const std::wstring& path) {
  // Each wchar_t is taken as one whole code point and becomes one to four bytes. For example 0xE9
  // takes the second branch: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits, 0x29, give 0xA9.
  std::string text;
  for (wchar_t w : path) {
    const std::uint32_t c = static_cast<std::uint32_t>(w);
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}
int OpenForExport(const std::wstring& path) { return open(Narrow(path).c_str(), O_RDWR | O_CREAT, 0666); }
int OpenForImport(const std::wstring& path) { return open(Narrow(path).c_str(), O_RDONLY); }
long ReadSome(int file, std::uint8_t* into, std::size_t count) { return static_cast<long>(read(file, into, count)); }
long WriteSome(int file, const std::uint8_t* from, std::size_t count) {
  return static_cast<long>(write(file, from, count));
}
void CloseFile(int file) { close(file); }
#endif

}  // namespace

ProfileRecord ProfileForExport(CPrgOptions& options) {
  ProfileRecord record = ProfileRecord::Template();
  options.FillProfile(record);
  return record;
}

ProfileRecord ProfileFromBytes(const std::uint8_t* bytes, std::size_t length) {
  ProfileRecord record = ProfileRecord::Template();
  if (length > ProfileRecord::kSize) length = ProfileRecord::kSize;
  // An empty input may come with a null pointer, which memcpy must not be given even for a length
  // of zero.
  if (length) std::memcpy(record.bytes.data(), bytes, length);
  return record;
}

bool ExportProfile(CPrgOptions& options, const std::wstring& path) {
  const ProfileRecord record = ProfileForExport(options);
  const int file = OpenForExport(path);
  if (file < 0) return false;
  std::size_t written = 0;
  // One call may take fewer bytes than offered, so the loop goes on from where it stopped: after
  // 512 of 960 bytes the next call offers the 448 from offset 512.
  while (written < ProfileRecord::kSize) {
    const long count = WriteSome(file, record.bytes.data() + written, ProfileRecord::kSize - written);
    // Zero ends the loop as well as an error, since a call that makes no progress could repeat
    // forever.
    if (count <= 0) break;
    written += static_cast<std::size_t>(count);
  }
  CloseFile(file);
  return written == ProfileRecord::kSize;
}

bool ImportProfile(CPrgOptions& options, const std::wstring& path) {
  const int file = OpenForImport(path);
  if (file < 0) return false;
  std::uint8_t bytes[ProfileRecord::kSize];
  std::size_t length = 0;
  bool failed = false;
  while (length < ProfileRecord::kSize) {
    const long count = ReadSome(file, bytes + length, ProfileRecord::kSize - length);
    if (count == 0) break;  // end of a short file
    if (count < 0) {
      failed = true;
      break;
    }
    length += static_cast<std::size_t>(count);
  }
  CloseFile(file);
  // A read that fails part way would store zeros for every field it did not
  // reach: keep the settings as they are instead.
  if (failed) return false;
  // Only the first `length` bytes of the buffer were ever filled, so the length has to travel with
  // them.
  options.ApplyProfile(ProfileFromBytes(bytes, length));
  return true;
}
