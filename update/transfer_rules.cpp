/*
 * Turns the size option's text into a byte cap and picks out redirect status codes.
 */
#include "update/transfer_rules.h"

std::uint64_t MaxFileBytesOption(const char* value) {
  if (!value || !*value) return kDefaultMaxFileBytes;
  std::uint64_t bytes = 0;
  for (const char* c = value; *c; ++c) {
    if (*c < '0' || *c > '9') return kDefaultMaxFileBytes;
    bytes = bytes * 10 + static_cast<std::uint64_t>(*c - '0');
    // Checked after every digit, so bytes cannot overflow however long the text is.
    if (bytes > kDefaultMaxFileBytes) return kDefaultMaxFileBytes;
  }
  return bytes == 0 ? kDefaultMaxFileBytes : bytes;
}

bool IsRedirectStatus(std::uint32_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
