// Data Safe: writes the modified cached data of every fixed volume to disk.
#pragma once

// Flushes each fixed drive's volume; removable, network, optical and RAM drives
// are left alone, and a volume that cannot be opened is skipped.
void FlushDrives();
