// The two settings of the update check, beside "PT" under
// HKLM\Software\Quenvolt\Tidewarden. Only administrators can change them, so a
// user cannot point the check at another server or make it trust another key.
#pragma once
#include <string>

// "UpdateServer" (REG_SZ): scheme, host and optional port of the server that
// answers the update script, e.g. "https://www.quenvolt.com". The update
// library fetches only from https addresses or from this machine itself.
constexpr wchar_t kUpdateServerValue[] = L"UpdateServer";
constexpr wchar_t kDefaultUpdateServer[] = L"https://www.quenvolt.com";

// "UpdatePublicKey" (REG_SZ): the publisher's RSA public key, as the base64
// text of its DER SubjectPublicKeyInfo (a PEM body without its armour lines).
// A downloaded setup program runs only when its signature verifies with it.
constexpr wchar_t kUpdatePublicKeyValue[] = L"UpdatePublicKey";
extern const wchar_t kDefaultUpdatePublicKey[];

// The server setting with white space and trailing slashes removed; the
// default when the value is missing, empty, not REG_SZ or unreadable. The
// update server policy (settings/policy.h), where set, wins over the setting.
std::wstring ReadUpdateServer();

// Whether the update check may run: false only where the update check policy
// turns it off (the organisation then brings the updates itself).
bool UpdateCheckAllowed();

// The public key setting with white space removed; the default when the value
// is missing, empty, not REG_SZ or unreadable.
std::wstring ReadUpdatePublicKey();
