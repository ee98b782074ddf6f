/*
 * Fills the snapshot from one of two system calls, the extended one first where UseEx allows it.
 * Both paths write the same fields, and Refresh then derives the used amounts from them.
 */
#include "memengine/mem_status.h"

#include "platform/guard.h"
#include "platform/memory.h"

CMemStatus::CMemStatus() : UseEx(platform::MemoryStatusExtendedAvailable()) {}

void CMemStatus::ChooseStatusCall(std::uint32_t osMajor) {
  UseEx = osMajor >= 5 && platform::MemoryStatusExtendedAvailable();
}

void CMemStatus::Refresh() {
  if (!UseEx || !RefreshExtended()) RefreshBasic();
  UsedBytes = TotalBytes - AvailBytes;
  // Taken from KB values already truncated, so it can differ from UsedBytes >> 10: 3072 bytes in
  // total with 1023 available give 3 KB here, but 2049 >> 10 is 2.
  UsedKB = TotalKB - AvailKB;
}

bool CMemStatus::RefreshExtended() {
  platform::MemoryStatusExtended status;
  bool answered = false;
  if (!platform::Guarded([&] { answered = platform::GetMemoryStatusExtended(&status); })) {
    UseEx = false;  // a call that faults once is not trusted again
    return false;
  }
  // No field has been written yet and UseEx stays set, so the next Refresh tries this call again.
  if (!answered || status.totalPhys == 0) return false;
  MemoryLoad = status.memoryLoad;
  TotalBytes = status.totalPhys;
  AvailBytes = status.availPhys;
  // The shift must precede the cast: 8 GB becomes 8388608 KB, while its low 32 bits alone are 0.
  TotalKB = static_cast<std::uint32_t>(status.totalPhys >> 10);
  TotalMB = TotalKB >> 10;
  AvailKB = static_cast<std::uint32_t>(status.availPhys >> 10);
  TotalPageFileKB = static_cast<std::uint32_t>(status.totalPageFile >> 10);
  AvailPageFileKB = static_cast<std::uint32_t>(status.availPageFile >> 10);
  TotalVirtualKB = static_cast<std::uint32_t>(status.totalVirtual >> 10);
  AvailVirtualKB = static_cast<std::uint32_t>(status.availVirtual >> 10);
  return true;
}

void CMemStatus::RefreshBasic() {
  platform::MemoryStatusBasic status;
  platform::GetMemoryStatusBasic(&status);
  MemoryLoad = status.memoryLoad;
  TotalBytes = status.totalPhys;
  AvailBytes = status.availPhys;
  TotalKB = status.totalPhys >> 10;
  TotalMB = status.totalPhys >> 20;
  AvailKB = status.availPhys >> 10;
  TotalPageFileKB = status.totalPageFile >> 10;
  AvailPageFileKB = status.availPageFile >> 10;
  TotalVirtualKB = status.totalVirtual >> 10;
  AvailVirtualKB = status.availVirtual >> 10;
}
