/*
 * Reads memory figures from Windows and allocates pages directly from it. The extended status call
 * is found by name at run time, and both the availability test and the reading go through that one
 * lookup.
 */
#include "platform/memory.h"

#include <windows.h>

namespace platform {
namespace {

using GlobalMemoryStatusExFn = BOOL(WINAPI*)(LPMEMORYSTATUSEX);

// The lookup runs once, on first use, and its result is kept, null included. Finding the call by
// name lets the program start on a system without it.
GlobalMemoryStatusExFn ExtendedEntry() {
  static const GlobalMemoryStatusExFn entry = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<GlobalMemoryStatusExFn>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "GlobalMemoryStatusEx")))
                  : nullptr;
  }();
  return entry;
}

}  // namespace

void GetMemoryStatusBasic(MemoryStatusBasic* out) {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof ms;  // 32
  GlobalMemoryStatus(&ms);
  out->memoryLoad = ms.dwMemoryLoad;
  // In a 64-bit build the source fields are 64 bits wide and these casts keep the low 32.
  out->totalPhys = static_cast<std::uint32_t>(ms.dwTotalPhys);
  out->availPhys = static_cast<std::uint32_t>(ms.dwAvailPhys);
  out->totalPageFile = static_cast<std::uint32_t>(ms.dwTotalPageFile);
  out->availPageFile = static_cast<std::uint32_t>(ms.dwAvailPageFile);
  out->totalVirtual = static_cast<std::uint32_t>(ms.dwTotalVirtual);
  out->availVirtual = static_cast<std::uint32_t>(ms.dwAvailVirtual);
}

bool MemoryStatusExtendedAvailable() { return ExtendedEntry() != nullptr; }

bool GetMemoryStatusExtended(MemoryStatusExtended* out) {
  GlobalMemoryStatusExFn entry = ExtendedEntry();
  if (!entry) return false;
  MEMORYSTATUSEX ms{};
  // The system checks this size, so it must be set before the call.
  ms.dwLength = sizeof ms;  // 64
  if (!entry(&ms)) return false;
  out->memoryLoad = ms.dwMemoryLoad;
  out->totalPhys = ms.ullTotalPhys;
  out->availPhys = ms.ullAvailPhys;
  out->totalPageFile = ms.ullTotalPageFile;
  out->availPageFile = ms.ullAvailPageFile;
  out->totalVirtual = ms.ullTotalVirtual;
  out->availVirtual = ms.ullAvailVirtual;
  return true;
}

}  // namespace platform

namespace platform {

// The pages come zero-filled and in whole pages; null means failure.
void* CommitMemory(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// MEM_RELEASE requires size 0 and the exact address CommitMemory returned, and gives back the
// whole block.
bool ReleaseMemory(void* block) { return block && VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace platform
