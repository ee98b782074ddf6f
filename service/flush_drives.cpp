#include "service/flush_drives.h"

#include <cstdint>

#include "platform/guard.h"
#include "platform/volumes.h"

void FlushDrives() {
  // A fault while finding or opening the volumes ends the pass; one during a
  // flush skips only that volume.
  platform::Guarded([] {
    std::uint32_t mask = platform::LogicalDriveMask();
    for (wchar_t letter = L'A'; mask != 0; ++letter, mask >>= 1) {
      if (!(mask & 1)) continue;
      const wchar_t root[] = {letter, L':', L'\\', 0};
      if (platform::DriveType(root) != platform::kDriveFixed) continue;
      const wchar_t device[] = {L'\\', L'\\', L'.', L'\\', letter, L':', 0};
      const platform::OwnedHandle volume(platform::OpenVolume(device));
      if (!volume) continue;
      platform::Guarded([&volume] { platform::FlushBuffers(volume.Get()); });
    }
  });
}
