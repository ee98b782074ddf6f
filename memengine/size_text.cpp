/*
 * Picks the largest fitting unit up to GB by dividing step by step, and formats the count in it.
 */
#include "memengine/size_text.h"

#include <cwchar>

std::wstring SizeText(bool integerMode, std::uint64_t bytes) {
  wchar_t text[64];
  if (bytes < 1024) {
    std::swprintf(text, 64, L"%d Bytes", static_cast<int>(bytes));
    return text;
  }
  // Single precision can round up into the next unit: 1073741823 bytes become 1073741824.0, so the
  // text is "1.00 GB" and not "1023 MB".
  const float kb = static_cast<float>(bytes) / 1024.0f;
  if (kb < 1024.0f) {
    if (integerMode)
      std::swprintf(text, 64, L"%d KB", static_cast<int>(bytes >> 10));
    else
      std::swprintf(text, 64, L"%0.2f KB", static_cast<double>(kb));
    return text;
  }
  const float mb = kb / 1024.0f;
  if (mb < 1024.0f) {
    if (integerMode)
      std::swprintf(text, 64, L"%d MB", static_cast<int>(bytes >> 20));
    else
      std::swprintf(text, 64, L"%0.2f MB", static_cast<double>(mb));
    return text;
  }
  std::swprintf(text, 64, L"%0.2f GB", static_cast<double>(mb / 1024.0f));
  return text;
}
