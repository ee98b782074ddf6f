// The simulated machine behind the platform seam in host builds. Tests set its
// state (registry, memory, rights) and read back what the code under test did.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/registry.h"

namespace sim {

struct RegistryValue {
  std::wstring name;  // as first written; lookups ignore case
  std::uint32_t type = platform::kRegNone;
  std::vector<std::uint8_t> data;

  bool operator==(const RegistryValue& other) const {
    return name == other.name && type == other.type && data == other.data;
  }
};

struct Machine {
  // Registry: keys by "hive\path" folded to lower case, values by folded name.
  std::map<std::wstring, std::map<std::wstring, RegistryValue>> keys;
  bool registryDenied = false;  // every open and create fails with access denied

  bool administrator = true;

  platform::MemoryStatusBasic basicStatus;
  platform::MemoryStatusExtended extendedStatus;
  bool extendedAvailable = true;
  bool extendedFails = false;

  // Calls seen, for tests that count work.
  std::uint32_t registryOpens = 0;
  std::uint32_t registryWrites = 0;

  // Sets total physical memory for both status calls (the basic one saturates at
  // 32 bits) with a quarter of it available and a load to match.
  void SetPhysicalMemory(std::uint64_t bytes);

  void PutValue(platform::RegKey hive, const std::wstring& path, const std::wstring& name, std::uint32_t type,
                std::vector<std::uint8_t> data);
  void PutDword(platform::RegKey hive, const std::wstring& path, const std::wstring& name, std::uint32_t value);
  bool KeyExists(platform::RegKey hive, const std::wstring& path) const;
  const RegistryValue* FindValue(platform::RegKey hive, const std::wstring& path, const std::wstring& name) const;
  // The value when it is a 4-byte REG_DWORD.
  std::optional<std::uint32_t> Dword(platform::RegKey hive, const std::wstring& path,
                                     const std::wstring& name) const;
  std::size_t OpenKeyCount() const;
};

// The one machine of the test process.
Machine& TheMachine();
// A clean machine: empty registry, 512 MB of memory, administrator.
void Reset();

}  // namespace sim
