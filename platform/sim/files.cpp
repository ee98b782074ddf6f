// The simulated file security, as the tests script it.
#include <algorithm>
#include <cwctype>

#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {
// Lower-cases a path for `byPath` and `unreadable`, so both match whatever the case. `contents`,
// `uncreatable` and `open` keep paths as given, so case counts there.
std::wstring Folded(const std::wstring& path) {
  std::wstring folded = path;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return folded;
}
}  // namespace

void Files::Put(const std::wstring& path, platform::FileSecurity security) {
  byPath[Folded(path)] = std::move(security);
}

void Files::Unreadable(const std::wstring& path) { unreadable.insert(Folded(path)); }

// Only the handle goes; the bytes stay in `contents`, so the path still exists. Closing twice
// gives false.
bool CloseOutputFile(platform::Handle handle) {
  return TheMachine().files.open.erase(handle) != 0;
}

}  // namespace sim

namespace platform {

bool ReadFileSecurity(const wchar_t* path, FileSecurity* out) {
  sim::SimScope scope;
  sim::Files& files = sim::TheMachine().files;
  // Noted before the check below, so failed reads are listed too.
  files.read.push_back(path);
  const std::wstring folded = sim::Folded(path);
  // Wins over an entry in `byPath`, and leaves `*out` untouched.
  if (files.unreadable.count(folded)) return false;
  auto it = files.byPath.find(folded);
  *out = it == files.byPath.end() ? files.others : it->second;
  return true;
}

std::wstring CurrentUserSid() {
  sim::SimScope scope;
  return sim::TheMachine().files.currentUser;
}

}  // namespace platform

namespace platform {

Handle CreateNewFile(const wchar_t* path, std::uint32_t* error) {
  sim::SimScope scope;
  // Comes first, so a fault leaves no file behind.
  sim::TheMachine().MaybeFault("CreateFileW");
  sim::Files& files = sim::TheMachine().files;
  if (files.uncreatable.count(path)) {
    *error = 5;
    return 0;
  }
  if (files.contents.count(path)) {
    *error = kErrorFileExists;
    return 0;
  }
  // The empty entry alone makes the path exist, so a second create fails even if nothing was
  // written.
  files.contents[path];
  // Incremented before use: the first handle is 0x6001.
  const Handle handle = ++files.nextHandle;
  files.open[handle] = path;
  return handle;
}

bool WriteToFile(Handle file, const void* bytes, std::uint32_t count, std::uint32_t* error) {
  sim::SimScope scope;
  sim::Files& files = sim::TheMachine().files;
  auto it = files.open.find(file);
  if (it == files.open.end()) {
    *error = 6;
    return false;
  }
  // A write can be cut short: with 10 bytes of room and 16 to write, 10 are appended, room drops
  // to 0 and the call fails.
  const std::size_t taken = count < files.roomLeft ? count : files.roomLeft;
  files.contents[it->second].append(static_cast<const char*>(bytes), taken);
  files.roomLeft -= taken;
  if (taken < count) {
    *error = 112;  // the disk is full
    return false;
  }
  return true;
}

}  // namespace platform
