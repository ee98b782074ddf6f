/*
 * Works out where the update check goes, whether it may run and which key it uses; nothing is
 * cached here. The server is looked up in the policy, then the registry, then the built-in
 * default, while the key goes straight from the registry to its default. Text is cleaned before
 * the test for emptiness, so a blank value falls through like a missing one.
 */
#include "panel/update_settings.h"

#include <cstdint>
#include <vector>

#include "platform/registry.h"
#include "settings/policy.h"

// Quenvolt's release key (RSA, 3072 bits).
const wchar_t kDefaultUpdatePublicKey[] =
    L"MIIBojANBgkqhkiG9w0BAQEFAAOCAY8AMIIBigKCAYEAoCUO1mnD5Yv3VzUz0/NGU2rvIgoBrfx+GAUw4DGOqbA6Z+xLrr14vlkl"
    L"tPBZGP3diD1AfQOKqcvOGjJg5f8qtyHns/Sfdzmjz+7MYEA3A9i8VMR3yt+QrlAE33TmQN1lTn197f7d/Aq+Yp183O8btLOvEHi/"
    L"inzubaftbaDt5wgJfAZN0pAIamfkMqUaLzwzcSBUkxwqQGAgGxJJ4u5+esLfW3GUOcYX9Jp9EfVpyzLCHTf0xJl95fz6KbEhRxzP"
    L"9oJOyJj9E+5fWPCcjDKSMaS1rogLUcbIxZbiOeKKBPxINyU2AbP8GjWfifvHW1NkXxORYNoaHXQvxw12tqxxiuYLOAzW4Olrrw2G"
    L"aW7HEzDfnggDz5vFIqj/Ru71DapjeJeH1IqdK5PraVzsJPC6wRUbMLFgm0tzcXEpxJz0Q/8JX9XdpZCBWrZg6kg9GAf1sFf6Bi4V"
    L"zSYwpMjWbBBJddDxA+cV/LsR6LjEGE9wlkCtyweBdYUtFsqkm2SYiUgzAgMBAAE=";

namespace {

constexpr wchar_t kSettingsPath[] = L"Software\\Quenvolt\\Tidewarden";
// Enough for the base64 text of a 16384-bit key.
constexpr std::size_t kMaxChars = 4096;

// The REG_SZ value `name` of the settings key; false when it cannot be read.
bool ReadText(const wchar_t* name, std::wstring* out) {
  platform::OwnedRegKey key;
  if (platform::OpenRegKey(platform::kHiveLocalMachine, kSettingsPath, platform::kKeyRead, key.Receive()) !=
      platform::kOk)
    return false;
  std::vector<wchar_t> buffer(kMaxChars + 1, L'\0');
  std::uint32_t type = 0;
  // The size counts bytes: 4096 two-byte characters make 8192. A longer value fails the query and
  // counts as unreadable instead of being cut short.
  std::uint32_t size = static_cast<std::uint32_t>(kMaxChars * sizeof(wchar_t));
  const std::uint32_t status = platform::QueryRegValue(key.Get(), name, &type, buffer.data(), &size);
  if (status != platform::kOk || type != platform::kRegSz) return false;
  std::wstring text(buffer.data(), size / sizeof(wchar_t));
  // A REG_SZ value may be stored with or without its terminator: "abc" with one is 8 bytes, so 4
  // characters, cut here to 3.
  const std::size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  *out = text;
  return true;
}

bool IsWhiteSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// The address without white space around it and without trailing slashes.
std::wstring TrimmedServer(const std::wstring& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && (IsWhiteSpace(text[end - 1]) || text[end - 1] == L'/')) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

std::wstring ReadUpdateServer() {
  std::wstring text;
  if (PolicyText(SettingId::UpdateServer, &text)) {
    const std::wstring pinned = TrimmedServer(text);
    if (!pinned.empty()) return pinned;
  }
  if (!ReadText(kUpdateServerValue, &text)) return kDefaultUpdateServer;
  const std::wstring stored = TrimmedServer(text);
  return stored.empty() ? std::wstring(kDefaultUpdateServer) : stored;
}

bool UpdateCheckAllowed() {
  // Preset to allowed because the call's result is ignored: the check stays on unless a 0 is
  // written here.
  std::uint32_t allowed = 1;
  PolicyDword(SettingId::UpdateCheck, &allowed);
  return allowed != 0;
}

std::wstring ReadUpdatePublicKey() {
  std::wstring text;
  if (!ReadText(kUpdatePublicKeyValue, &text)) return kDefaultUpdatePublicKey;
  // White space inside the text goes too, so a key stored in several lines still works. Other
  // characters are not checked here.
  std::wstring compact;
  for (wchar_t c : text)
    if (!IsWhiteSpace(c)) compact += c;
  return compact.empty() ? std::wstring(kDefaultUpdatePublicKey) : compact;
}
