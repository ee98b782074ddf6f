// Which addresses the update library transfers from. Updates travel over
// https; plain http is allowed only to this machine itself (the loopback
// addresses), where nobody on the network can change what is sent.
#pragma once
#include <string>

// The parts of an absolute web address that the policy looks at.
struct WebAddress {
  std::string scheme;  // lower case: "http", "https"
  std::string host;    // lower case; an IPv6 literal without its brackets
  int port = 0;        // 0 when the address names none
};

// Splits "scheme://host[:port][/path][?query][#fragment]". False (and `out`
// unchanged) for anything else: no scheme, an empty host, a bad port, a user
// name before the host (it can make "http://127.0.0.1@example.com/" look like
// a loopback address), or a character that has no place in an address
// (control characters, blanks, backslashes, bytes above 127).
bool ParseWebAddress(const std::string& url, WebAddress* out);

// True for "localhost", any 127.x.y.z and the IPv6 loopback ::1.
bool IsLoopbackHost(const std::string& host);

// True when the library may fetch from this address: https to any host, http
// only to a loopback host, nothing else.
bool IsAllowedTransferAddress(const std::string& url);
