/*
 * Holds the one simulated machine of the process and answers the registry calls from it. Tests
 * reach `keys` directly by hive and path, while the code under test goes through handles: opening
 * or creating a key stores its folded path and access rights in `g_openKeys`, and the value calls
 * look the handle up there. Both sides build paths with `KeyPath` and value names with `Fold`, so
 * they meet at the same entries. State carries over from one test to the next until `Reset` runs.
 */
#include "platform/sim/machine.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/guard.h"

namespace sim {
namespace {

// `sam` is the access asked for at open. It is checked at each value call, not when the key is
// opened.
struct OpenKey {
  std::wstring path;
  std::uint32_t sam;
};

Machine g_machine;
std::map<platform::RegKey, OpenKey> g_openKeys;
// `Reset` does not rewind this, so a handle kept from before it cannot match a key opened later.
platform::RegKey g_nextHandle = 0x1000;

std::wstring Fold(const std::wstring& text) {
  std::wstring folded = text;
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return folded;
}

// "hive\sub\key" folded, without doubled or trailing separators.
std::wstring KeyPath(platform::RegKey hive, const std::wstring& subKey) {
  std::wstring path = hive == platform::kHiveLocalMachine ? L"hklm" : hive == platform::kHiveCurrentUser ? L"hkcu" : L"";
  if (path.empty()) {
    // Not a hive constant, so it must be an open key, and the sub-key is added to that key's path.
    // An unknown handle gives an empty path, which callers treat as failure.
    auto it = g_openKeys.find(hive);
    if (it == g_openKeys.end()) return L"";
    path = it->second.path;
  }
  std::wstring part;
  // The added separator closes the last part, and empty parts are dropped: `Software\\Foo\` under
  // the local machine hive becomes `hklm\software\foo`. An empty sub-key yields the starting key
  // itself.
  for (wchar_t c : subKey + L"\\") {
    if (c != L'\\') {
      part += c;
      continue;
    }
    if (!part.empty()) path += L"\\" + Fold(part);
    part.clear();
  }
  return path;
}

// The hive constants are not entered in this table, so value calls need a key that was opened or
// created first.
const OpenKey* FindOpen(platform::RegKey key) {
  auto it = g_openKeys.find(key);
  return it == g_openKeys.end() ? nullptr : &it->second;
}

platform::RegKey NewHandle(const std::wstring& path, std::uint32_t sam) {
  platform::RegKey handle = g_nextHandle;
  g_nextHandle += 4;
  g_openKeys[handle] = OpenKey{path, sam};
  return handle;
}

}  // namespace

void Machine::SetPhysicalMemory(std::uint64_t bytes) {
  extendedStatus.totalPhys = bytes;
  extendedStatus.availPhys = bytes / 4;
  extendedStatus.totalPageFile = bytes * 2;
  extendedStatus.availPageFile = bytes;
  extendedStatus.totalVirtual = 0x7FFE0000u;
  extendedStatus.availVirtual = 0x7F000000u;
  extendedStatus.memoryLoad = 75;
  // The basic status has 32-bit fields. With 8 GB, total memory is capped at 0xFFFFFFFF, while the
  // available quarter, 2 GB, still fits and stays exact.
  auto saturate = [](std::uint64_t v) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu)); };
  basicStatus.memoryLoad = 75;
  basicStatus.totalPhys = saturate(extendedStatus.totalPhys);
  basicStatus.availPhys = saturate(extendedStatus.availPhys);
  basicStatus.totalPageFile = saturate(extendedStatus.totalPageFile);
  basicStatus.availPageFile = saturate(extendedStatus.availPageFile);
  basicStatus.totalVirtual = saturate(extendedStatus.totalVirtual);
  basicStatus.availVirtual = saturate(extendedStatus.availVirtual);
}

void Machine::PutValue(platform::RegKey hive, const std::wstring& path, const std::wstring& name,
                       std::uint32_t type, std::vector<std::uint8_t> data) {
  // Creates the key if needed and replaces a value of the same folded name. It goes past
  // `registryDenied` and the counters, so setting up a test does not disturb what it measures.
  keys[KeyPath(hive, path)][Fold(name)] = RegistryValue{name, type, std::move(data)};
}

void Machine::PutDword(platform::RegKey hive, const std::wstring& path, const std::wstring& name,
                       std::uint32_t value) {
  std::vector<std::uint8_t> data(4);
  std::memcpy(data.data(), &value, 4);
  PutValue(hive, path, name, platform::kRegDword, std::move(data));
}

bool Machine::KeyExists(platform::RegKey hive, const std::wstring& path) const {
  return keys.count(KeyPath(hive, path)) != 0;
}

// The pointer leads into the machine's own map: it is good until the value or its key is deleted,
// or `Reset` runs.
const RegistryValue* Machine::FindValue(platform::RegKey hive, const std::wstring& path,
                                        const std::wstring& name) const {
  auto key = keys.find(KeyPath(hive, path));
  if (key == keys.end()) return nullptr;
  auto value = key->second.find(Fold(name));
  return value == key->second.end() ? nullptr : &value->second;
}

std::optional<std::uint32_t> Machine::Dword(platform::RegKey hive, const std::wstring& path,
                                            const std::wstring& name) const {
  const RegistryValue* value = FindValue(hive, path, name);
  if (!value || value->type != platform::kRegDword || value->data.size() != 4) return std::nullopt;
  std::uint32_t result;
  std::memcpy(&result, value->data.data(), 4);
  return result;
}

std::size_t Machine::OpenKeyCount() const { return g_openKeys.size(); }

void Machine::PutString(platform::RegKey hive, const std::wstring& path, const std::wstring& name,
                        const std::wstring& text) {
  // The terminator is part of the data: "abc" takes 4 characters, so 8 bytes where wchar_t has 2
  // and 16 where it has 4.
  std::vector<std::uint8_t> data((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(data.data(), text.c_str(), data.size());
  PutValue(hive, path, name, platform::kRegSz, std::move(data));
}

bool Machine::MutexExists(const std::string& name) const {
  auto it = mutexes.find(name);
  return it != mutexes.end() && it->second > 0;
}

void Machine::RunThreads() {
  while (!pendingThreads.empty()) {
    // Copied and removed before it runs, because the thread may start others, and adding them can
    // move the vector's storage.
    auto thread = pendingThreads.front();
    pendingThreads.erase(pendingThreads.begin());
    thread.first(thread.second);
  }
}

void Machine::MaybeFault(const char* call) const {
  if (faultingCalls.count(call)) throw platform::Fault{};
}

namespace {
// A depth and not a flag, so that an inner scope ending does not end the outer one. Each thread
// has its own count.
thread_local int t_simDepth = 0;
}  // namespace

SimScope::SimScope() { ++t_simDepth; }
SimScope::~SimScope() { --t_simDepth; }
bool InSimulation() { return t_simDepth > 0; }

Machine& TheMachine() { return g_machine; }

void Reset() {
  g_machine = Machine{};
  // A new `Machine` has no memory figures of this kind until they are set here.
  g_machine.SetPhysicalMemory(512ull << 20);
  g_openKeys.clear();
}

}  // namespace sim

namespace platform {

using sim::g_machine;

std::uint32_t OpenRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t sam, RegKey* out) {
  sim::SimScope scope;
  // Counted before anything can fail, so denied and missing keys count as opens too.
  ++g_machine.registryOpens;
  if (g_machine.registryDenied) return kErrAccessDenied;
  std::wstring path = sim::KeyPath(hive, subKey ? subKey : L"");
  if (path.empty()) return kErrInvalidHandle;
  if (!g_machine.keys.count(path)) return kErrFileNotFound;
  *out = sim::NewHandle(path, sam);
  return kOk;
}

std::uint32_t CreateRegKey(RegKey hive, const wchar_t* subKey, std::uint32_t, std::uint32_t sam, RegKey* out) {
  sim::SimScope scope;
  ++g_machine.registryOpens;
  if (g_machine.registryDenied) return kErrAccessDenied;
  std::wstring path = sim::KeyPath(hive, subKey ? subKey : L"");
  if (path.empty()) return kErrInvalidHandle;
  // Adds the key when missing and keeps the values of an existing one. Parent keys get no entry of
  // their own, so `KeyExists` stays false for them.
  g_machine.keys[path];
  *out = sim::NewHandle(path, sam);
  return kOk;
}

std::uint32_t QueryRegValue(RegKey key, const wchar_t* name, std::uint32_t* type, void* data,
                            std::uint32_t* size) {
  sim::SimScope scope;
  const sim::OpenKey* open = sim::FindOpen(key);
  if (!open) return kErrInvalidHandle;
  if (!(open->sam & kKeyQueryValue)) return kErrAccessDenied;
  auto& values = g_machine.keys[open->path];
  auto it = values.find(sim::Fold(name ? name : L""));
  if (it == values.end()) return kErrFileNotFound;
  const sim::RegistryValue& value = it->second;
  if (type) *type = value.type;
  // Without a size, only the type can be asked for; a buffer of unknown length is refused.
  if (!size) return data ? kErrInvalidHandle : kOk;
  std::uint32_t length = static_cast<std::uint32_t>(value.data.size());
  // The caller's room is read before `*size` is overwritten with the real length. With room for 4
  // bytes and a value of 10, the call copies nothing, sets `*size` to 10 and returns kErrMoreData,
  // so the caller can try again with enough.
  std::uint32_t room = *size;
  *size = length;
  if (!data) return kOk;
  if (room < length) return kErrMoreData;
  if (length) std::memcpy(data, value.data.data(), length);
  return kOk;
}

std::uint32_t SetRegValue(RegKey key, const wchar_t* name, std::uint32_t type, const void* data,
                          std::uint32_t size) {
  sim::SimScope scope;
  const sim::OpenKey* open = sim::FindOpen(key);
  if (!open) return kErrInvalidHandle;
  if (!(open->sam & kKeySetValue)) return kErrAccessDenied;
  // Comes after the handle and access checks, so refused writes are neither counted nor logged.
  ++g_machine.registryWrites;
  g_machine.registryWriteLog.push_back(name ? name : L"");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::wstring valueName = name ? name : L"";
  g_machine.keys[open->path][sim::Fold(valueName)] =
      sim::RegistryValue{valueName, type, std::vector<std::uint8_t>(bytes, bytes + size)};
  return kOk;
}

std::uint32_t DeleteRegValue(RegKey key, const wchar_t* name) {
  sim::SimScope scope;
  const sim::OpenKey* open = sim::FindOpen(key);
  if (!open) return kErrInvalidHandle;
  if (!(open->sam & kKeySetValue)) return kErrAccessDenied;
  return g_machine.keys[open->path].erase(sim::Fold(name ? name : L"")) ? kOk : kErrFileNotFound;
}

std::uint32_t DeleteRegKey(RegKey hive, const wchar_t* subKey) {
  sim::SimScope scope;
  if (g_machine.registryDenied) return kErrAccessDenied;
  const std::wstring path = sim::KeyPath(hive, subKey ? subKey : L"");
  if (path.empty() || !g_machine.keys.count(path)) return kErrFileNotFound;
  // Like RegDeleteKeyW: a key with sub-keys stays.
  auto below = g_machine.keys.lower_bound(path + L"\\");
  // Searching with the separator included passes over siblings: for `hklm\a`, the key `hklm\a b`
  // sorts before `hklm\a\` and is skipped, while `hklm\a\b` is found and blocks the deletion.
  if (below != g_machine.keys.end() && below->first.compare(0, path.size() + 1, path + L"\\") == 0)
    return kErrAccessDenied;
  g_machine.keys.erase(path);
  return kOk;
}

std::uint32_t CloseRegKey(RegKey key) {
  sim::SimScope scope;
  // The hives are not in `g_openKeys`, so closing one succeeds without a lookup. Any other key
  // closes once; a second close fails.
  if (key == kHiveLocalMachine || key == kHiveCurrentUser) return kOk;
  return sim::g_openKeys.erase(key) ? kOk : kErrInvalidHandle;
}

}  // namespace platform
