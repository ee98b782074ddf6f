/*
 * Builds the address for the update request and holds it in one shared string, which the tag from
 * the registry can lengthen; an unreadable or unsuitable value gives an empty tag.
 */
#include "panel/update_endpoint.h"

#include <cstdint>

#include "panel/update_settings.h"
#include "platform/registry.h"

// The server setting is read on the first call alone, and callers get a reference, so whatever one
// of them appends stays for later ones.
std::wstring& UpdateEndpoint() {
  static std::wstring endpoint = ReadUpdateServer() + L"/tidewarden/update.asp?pt=";
  return endpoint;
}

namespace {
// A 256-byte buffer on Windows: 128 UTF-16 characters.
constexpr std::size_t kBufferChars = 128;
constexpr std::size_t kTagChars = 128;
}  // namespace

std::wstring ReadProductTag() {
  platform::OwnedRegKey key;
  if (platform::OpenRegKey(platform::kHiveLocalMachine, L"Software\\Quenvolt\\Tidewarden", platform::kKeyRead,
                           key.Receive()) != platform::kOk)
    return std::wstring();
  wchar_t buffer[kBufferChars + 1] = {};
  std::uint32_t type = 0;
  std::uint32_t size = static_cast<std::uint32_t>(kBufferChars * sizeof(wchar_t));
  const std::uint32_t status = platform::QueryRegValue(key.Get(), L"PT", &type, buffer, &size);
  if (status != platform::kOk || type != platform::kRegSz) return std::wstring();
  // The stored text need not end with a terminator; the extra element holds one.
  std::wstring tag(buffer, size / sizeof(wchar_t));
  // The reported size counts a stored terminator: "AB" with one arrives as 6 bytes, 3 characters,
  // and is cut back to 2.
  const std::size_t end = tag.find(L'\0');
  if (end != std::wstring::npos) tag.resize(end);
  if (tag.size() > kTagChars) tag.resize(kTagChars);
  return tag;
}

void AppendProductTag(std::wstring& endpoint, const std::wstring& tag) {
  if (!tag.empty()) endpoint += tag;
}
