// The address the update check fetches its version description from. The
// product tag (value "PT" of the settings key, written by the installer) is
// appended once, when the application object is constructed.
#pragma once
#include <string>

// The maker's update script on the server of the "UpdateServer" setting
// (panel/update_settings.h); the query ends with "pt=" so the tag can follow.
// Made on first use, so that it is ready whichever global object asks first.
std::wstring& UpdateEndpoint();

// Reads "PT" (REG_SZ) under HKLM\Software\Quenvolt\Tidewarden into a buffer
// of 128 characters (256 bytes). Returns the text, at most its first 128
// characters; empty when the value is missing, too long for the buffer, of
// another type or unreadable.
std::wstring ReadProductTag();

// Appends a non-empty tag to the endpoint; an empty one leaves it unchanged.
void AppendProductTag(std::wstring& endpoint, const std::wstring& tag);
