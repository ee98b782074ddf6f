/*
 * Turns a file's owner and access list into text SIDs and rights masks, and gives the current
 * user's SID in the same text form so that they can be compared. ReadFileSecurity fetches one
 * descriptor and passes each access entry through Entry, which uses SidText for the holder. A SID
 * that cannot be turned into text becomes an empty string.
 */
#include "platform/files.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace platform {
namespace {

std::wstring SidText(PSID sid) {
  LPWSTR text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return std::wstring();
  std::wstring result = text;
  // The system allocates the text, so it is copied first and then freed here.
  LocalFree(text);
  return result;
}

// The entry's rights and who holds them. Object entries (which files do not
// carry) are kept with no SID: nobody the check trusts.
AccessEntry Entry(const ACE_HEADER* header) {
  AccessEntry entry;
  entry.flags = header->AceFlags;
  switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
      const auto* ace = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      entry.mask = ace->Mask;
      // The SID lies inside the entry itself, starting at SidStart, so that field's address is the
      // SID's address.
      entry.sid = SidText(const_cast<DWORD*>(&ace->SidStart));
      break;
    }
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
      entry.mask = reinterpret_cast<const ACCESS_ALLOWED_OBJECT_ACE*>(header)->Mask;
      break;
    default:  // deny, audit and alarm entries grant nothing
      entry.allows = false;
      entry.mask = reinterpret_cast<const ACCESS_DENIED_ACE*>(header)->Mask;
      break;
  }
  return entry;
}

}  // namespace

bool ReadFileSecurity(const wchar_t* path, FileSecurity* out) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  FileSecurity security;
  security.owner = SidText(owner);
  // A missing list grants everyone full access, while a list with no entries grants nobody any.
  // Both leave entries empty, so this flag is what tells them apart.
  security.hasAccessList = dacl != nullptr;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (GetAce(dacl, i, &ace)) security.entries.push_back(Entry(static_cast<const ACE_HEADER*>(ace)));
  }
  // owner and dacl point into this one block, so it is freed only after their contents have been
  // copied.
  LocalFree(descriptor);
  *out = std::move(security);
  return true;
}

std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  // The system writes the SID behind the TOKEN_USER that points to it, so the buffer has room for
  // the longest SID, and the union keeps it aligned.
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } buffer;
  DWORD length = 0;
  std::wstring sid;
  if (GetTokenInformation(token, TokenUser, &buffer, sizeof buffer, &length)) sid = SidText(buffer.user.User.Sid);
  CloseHandle(token);
  return sid;
}

}  // namespace platform
