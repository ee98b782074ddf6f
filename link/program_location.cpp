/*
 * Judges who could replace a program by reading the owner and access list of its file and then of
 * the folder that holds it. CheckProgramLocation splits off the folder, uses one Trust for both
 * looks and returns the file's result at once unless it is AdministratorsOnly, so the folder is
 * read only when the file passes. LocationProblem turns a refusal into words.
 */
#include "link/program_location.h"

#include <cwctype>

#include "platform/files.h"
#include "platform/rights.h"

namespace {

constexpr std::uint32_t kChangingRights = platform::kFileWriteData | platform::kFileAppendData |
                                          platform::kFileDeleteChild | platform::kRightDelete |
                                          platform::kRightWriteDac | platform::kRightWriteOwner |
                                          platform::kGenericAll | platform::kGenericWrite;

bool SameSid(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

class Trust {
 public:
  // Without administrative rights m_self stays empty, so an ordinary user's own SID gains no trust
  // from running the check.
  Trust() : m_self(platform::IsAdministrator() ? platform::CurrentUserSid() : std::wstring()) {}

  bool Trusted(const std::wstring& sid) const {
    if (sid.empty()) return false;
    // Power Users may change everything under Program Files on Windows 2000 and
    // XP, and can make themselves administrators there anyway: refusing them
    // would refuse the system's own program folder.
    return SameSid(sid, platform::kSidAdministrators) || SameSid(sid, platform::kSidLocalSystem) ||
           SameSid(sid, platform::kSidTrustedInstaller) || SameSid(sid, platform::kSidPowerUsers) ||
           (!m_self.empty() && SameSid(sid, m_self));
  }

  ProgramLocation Check(const std::wstring& path) const {
    platform::FileSecurity security;
    if (!platform::ReadFileSecurity(path.c_str(), &security)) return ProgramLocation::Unreadable;
    // A missing access list has to be caught here: the loop below may find no entry to object to
    // and would let the file pass.
    if (!security.hasAccessList || !Trusted(security.owner)) return ProgramLocation::OthersCanChange;
    for (const platform::AccessEntry& entry : security.entries) {
      // Deny entries are skipped, not weighed against the allow entries: one allow entry for an
      // untrusted SID refuses the path even where a deny entry would cancel it.
      if (!entry.allows || (entry.flags & platform::kEntryInheritOnly)) continue;
      if ((entry.mask & kChangingRights) && !Trusted(entry.sid)) return ProgramLocation::OthersCanChange;
    }
    return ProgramLocation::AdministratorsOnly;
  }

 private:
  std::wstring m_self;
};

}  // namespace

const wchar_t kSafeFolderAdvice[] = L"Install Tidewarden in a folder only administrators can change, such as Program Files";

const wchar_t* LocationProblem(ProgramLocation location) {
  switch (location) {
    case ProgramLocation::OthersCanChange:
      return L"users other than administrators can change it or its folder";
    case ProgramLocation::Unreadable:
      return L"who can change it or its folder cannot be read";
    default:
      return nullptr;
  }
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  // Both "file" and "\file" give an empty folder, which CheckProgramLocation reports as
  // Unreadable.
  if (slash == std::wstring::npos || slash == 0) return std::wstring();
  // "C:\file": the root keeps its backslash ("C:" alone is the drive's current folder).
  if (slash == 2 && path[1] == L':') return path.substr(0, 3);
  return path.substr(0, slash);
}

ProgramLocation CheckProgramLocation(const wchar_t* path) {
  const std::wstring file = path ? path : L"";
  const std::wstring folder = FolderOf(file);
  if (folder.empty()) return ProgramLocation::Unreadable;
  const Trust trust;
  const ProgramLocation ofFile = trust.Check(file);
  if (ofFile != ProgramLocation::AdministratorsOnly) return ofFile;
  return trust.Check(folder);
}
