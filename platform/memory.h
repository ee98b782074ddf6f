// Global memory status, as the system reports it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// What GlobalMemoryStatus reports: 32-bit counts in bytes (capped by the system).
struct MemoryStatusBasic {
  std::uint32_t memoryLoad = 0;
  std::uint32_t totalPhys = 0;
  std::uint32_t availPhys = 0;
  std::uint32_t totalPageFile = 0;
  std::uint32_t availPageFile = 0;
  std::uint32_t totalVirtual = 0;
  std::uint32_t availVirtual = 0;
};

// What GlobalMemoryStatusEx reports: 64-bit counts in bytes.
struct MemoryStatusExtended {
  std::uint32_t memoryLoad = 0;
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t totalPageFile = 0;
  std::uint64_t availPageFile = 0;
  std::uint64_t totalVirtual = 0;
  std::uint64_t availVirtual = 0;
};

void GetMemoryStatusBasic(MemoryStatusBasic* out);
// True when the system offers the extended call (looked up by name in kernel32).
bool MemoryStatusExtendedAvailable();
// False when the call is missing or fails; *out is then unspecified.
bool GetMemoryStatusExtended(MemoryStatusExtended* out);

}  // namespace platform

namespace platform {

// VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); null on failure.
void* CommitMemory(std::size_t bytes);
// VirtualFree(block, 0, MEM_RELEASE); null is refused harmlessly.
bool ReleaseMemory(void* block);

}  // namespace platform
