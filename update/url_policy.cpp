/*
 * Splits a web address into scheme, host and port, and decides from these whether a transfer may
 * go there. The decision parses first, so an address that does not parse is refused whatever its
 * scheme. After that https passes for any host, and http only for a loopback one. No name is
 * looked up: the text alone decides.
 */
#include "update/url_policy.h"

#include <cstdlib>

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Dotted decimal IPv4 address: four numbers of 0 to 255.
bool ParseIpv4(const std::string& host, int parts[4]) {
  std::size_t start = 0;
  for (int index = 0; index < 4; ++index) {
    std::size_t dot = host.find('.', start);
    // The first three numbers need a dot after them and the fourth must have none: 127.0.1 fails
    // at index 2, 127.0.0.1.5 at index 3.
    if ((dot == std::string::npos) != (index == 3)) return false;
    std::string part = host.substr(start, (dot == std::string::npos ? host.size() : dot) - start);
    if (!IsDigits(part) || part.size() > 3) return false;
    parts[index] = std::atoi(part.c_str());
    if (parts[index] > 255) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

bool ParseWebAddress(const std::string& url, WebAddress* out) {
  // Some URL parsers read a backslash as a slash and would find a different host than this one.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F || c == '\\') return false;
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  WebAddress address;
  address.scheme = Lower(url.substr(0, colon));
  for (char c : address.scheme)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;

  const std::size_t begin = colon + 3;
  std::size_t end = url.find_first_of("/?#", begin);
  if (end == std::string::npos) end = url.size();
  const std::string authority = url.substr(begin, end - begin);
  // In localhost@other the host is other, so a user part could disguise the real destination.
  if (authority.find('@') != std::string::npos) return false;

  std::string port;
  // Brackets keep the colons of an IPv6 host apart from the port's: [::1]:8080 gives host ::1 and
  // port 8080.
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    address.host = authority.substr(1, close - 1);
    const std::string rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    const std::size_t portColon = authority.find(':');
    address.host = authority.substr(0, portColon);
    if (portColon != std::string::npos) {
      port = authority.substr(portColon + 1);
      if (port.empty()) return false;
    }
  }
  if (address.host.empty()) return false;
  address.host = Lower(address.host);
  if (!port.empty()) {
    // Five digits at most keep atoi within int before the range check.
    if (!IsDigits(port) || port.size() > 5) return false;
    address.port = std::atoi(port.c_str());
    if (address.port < 1 || address.port > 65535) return false;
  }
  *out = address;
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  const std::string name = Lower(host);
  if (name == "localhost" || name == "::1") return true;
  int parts[4];
  return ParseIpv4(name, parts) && parts[0] == 127;
}

bool IsAllowedTransferAddress(const std::string& url) {
  WebAddress address;
  if (!ParseWebAddress(url, &address)) return false;
  if (address.scheme == "https") return true;
  return address.scheme == "http" && IsLoopbackHost(address.host);
}
