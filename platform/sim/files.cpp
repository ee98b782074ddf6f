// The simulated file security, as the tests script it.
#include <algorithm>
#include <cwctype>

#include "platform/files.h"
#include "platform/sim/machine.h"

namespace sim {
namespace {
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

}  // namespace sim

namespace platform {

bool ReadFileSecurity(const wchar_t* path, FileSecurity* out) {
  sim::SimScope scope;
  sim::Files& files = sim::TheMachine().files;
  files.read.push_back(path);
  const std::wstring folded = sim::Folded(path);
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
