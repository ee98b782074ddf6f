// Logical drives and volume flushing.
#pragma once
#include <cstdint>

#include "platform/handles.h"

namespace platform {

constexpr std::uint32_t kDriveRemovable = 2;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kDriveRemote = 4;
constexpr std::uint32_t kDriveCdrom = 5;
constexpr std::uint32_t kDriveRamdisk = 6;

// GetLogicalDrives: bit 0 is drive A.
std::uint32_t LogicalDriveMask();
// GetDriveTypeW on a root path such as L"C:\\".
std::uint32_t DriveType(const wchar_t* rootPath);
// CreateFileW on a volume device path such as L"\\\\.\\C:" for reading and
// writing, shared for reading and writing, existing only; 0 when it cannot be opened.
Handle OpenVolume(const wchar_t* devicePath);
// FlushFileBuffers: writes the volume's modified cached data.
bool FlushBuffers(Handle volume);

}  // namespace platform
