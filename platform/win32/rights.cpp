#include "platform/rights.h"

#include <windows.h>

namespace platform {
namespace {

// Elevation where the system knows it (Vista and later). Returns false when the
// token cannot answer, so that the caller falls back to group membership.
bool QueryElevation(HANDLE token, bool* elevated) {
  TOKEN_ELEVATION elevation{};
  DWORD length = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length)) return false;
  *elevated = elevation.TokenIsElevated != 0;
  return true;
}

bool IsAdministratorsMember() {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &administrators))
    return false;
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, administrators, &member)) member = FALSE;
  FreeSid(administrators);
  return member != FALSE;
}

}  // namespace

bool IsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  bool elevated = false;
  bool known = QueryElevation(token, &elevated);
  CloseHandle(token);
  if (known) return elevated;
  return IsAdministratorsMember();
}

}  // namespace platform
