// The limits of the update library's transfers, apart from its WinINet code so
// that the host tests see them: the size cap of each file, the "maxbytes"
// option that lowers it, and which answers are redirections to follow.
#pragma once
#include <cstdint>

// No file larger than this is fetched unless "maxbytes" lowers the cap.
constexpr std::uint64_t kDefaultMaxFileBytes = 256ull * 1024 * 1024;

// Redirections followed for one file before the transfer gives up.
constexpr int kMaxRedirects = 5;

// The "maxbytes" option: a decimal number of bytes from 1 up to the default
// cap, nothing else (no sign, blank or other character). Any other value,
// including a missing one, gives the default cap.
std::uint64_t MaxFileBytesOption(const char* value);

// True when a file of `bytes` (announced or received so far) stays within `cap`.
constexpr bool WithinCap(std::uint64_t bytes, std::uint64_t cap) { return bytes <= cap; }

// True for the HTTP answers that name another address to fetch from: 301, 302,
// 303, 307 and 308.
bool IsRedirectStatus(std::uint32_t status);
