// Size text: a byte count as the programs show it ("512 MB", "1.50 MB").
#pragma once
#include <cstdint>
#include <string>

// Below 1024 bytes "%d Bytes"; then KB while the KB value (single precision) is
// below 1024, then MB likewise, both whole ("%d", from the shifted count) in
// integer mode or "%0.2f" otherwise; from there on "%0.2f GB" in both modes.
std::wstring SizeText(bool integerMode, std::uint64_t bytes);
