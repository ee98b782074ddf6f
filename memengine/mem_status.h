// CMemStatus: a snapshot of physical memory, page file and memory load.
// KB is 1024 bytes and MB 1024 KB; every conversion truncates.
#pragma once
#include <cstdint>

class CMemStatus {
 public:
  // Starts with the extended status call when the system offers it.
  CMemStatus();

  // Decides once, at start-up, which status call is used: the extended one from
  // Windows 2000 (major version 5) on, when kernel32 exports it.
  void ChooseStatusCall(std::uint32_t osMajor);

  // Fills every field. A failed extended call, or one that reports no memory,
  // falls back to the basic call; one that faults also stops using it.
  void Refresh();

  bool UseEx = false;
  std::uint32_t MemoryLoad = 0;
  std::uint64_t TotalBytes = 0;
  std::uint64_t AvailBytes = 0;
  std::uint64_t UsedBytes = 0;
  std::uint32_t TotalKB = 0;
  std::uint32_t TotalMB = 0;
  std::uint32_t AvailKB = 0;
  std::uint32_t UsedKB = 0;
  std::uint32_t TotalPageFileKB = 0;
  std::uint32_t AvailPageFileKB = 0;
  std::uint32_t TotalVirtualKB = 0;
  std::uint32_t AvailVirtualKB = 0;

 private:
  bool RefreshExtended();
  void RefreshBasic();
};
