// The administrative-rights test shared by the three programs.
#pragma once

namespace platform {

// True when the calling process runs with administrative rights: elevated where
// the system has user account control, otherwise a member of the administrators
// group. False whenever the answer cannot be found. Asked afresh on every call.
bool IsAdministrator();

}  // namespace platform
