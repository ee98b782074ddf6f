// Which addresses the update library fetches from: https anywhere, plain http
// only to this machine itself.
#include <gtest/gtest.h>

#include <string>

#include "update/url_policy.h"

namespace {

// Feeds addresses to the three checks of url_policy.h and compares the answers with what each
// table or list expects. IsAllowedTransferAddress gives the final yes or no on a whole address,
// ParseWebAddress splits one into scheme, host and port, and IsLoopbackHost judges a bare host
// without brackets or port. The tests share no state, so they can run in any order.
struct AddressCase {
  const char* url;
  bool allowed;
};

TEST(UpdateAddressPolicy, HttpsAnywhereHttpOnlyToLoopback) {
  const AddressCase cases[] = {
      {"https://www.quenvolt.com/tidewarden/update.asp?pt=OEM-7", true},
      {"HTTPS://Downloads.Quenvolt.com:8443/setup.exe", true},
      {"https://www.quenvolt.com", true},
      {"http://127.0.0.1:8123/tidewarden/update.asp?pt=", true},
      {"http://127.4.5.6/x", true},
      {"http://127.000.000.001/x", true},
      {"http://localhost/x", true},
      {"http://LocalHost:80", true},
      {"http://[::1]:8080/x", true},
      {"http://[::1]/x", true},
      // Plain http anywhere else could be changed on the way.
      {"http://www.quenvolt.com/tidewarden/update.asp?pt=", false},
      {"http://128.0.0.1/x", false},
      {"http://10.0.0.1/x", false},
      {"http://[::2]/x", false},
      {"http://127.0.0.1.example.com/x", false},
      {"http://localhost.example.com/x", false},
      {"http://0177.0.0.1/x", false},
      {"http://0x7f.0.0.1/x", false},
      {"http://127.0.0/x", false},
      {"http://127.0.0.1.1/x", false},
      {"http://127.0.0.256/x", false},
      // A user name before the host hides where the request goes.
      {"http://127.0.0.1@example.com/x", false},
      {"http://example.com@127.0.0.1/x", false},
      {"https://user:pw@www.quenvolt.com/x", false},
      {"http://127.0.0.1\\@example.com/x", false},
      // Other schemes and broken addresses.
      {"ftp://127.0.0.1/x", false},
      {"file:///C:/setup.exe", false},
      {"C:\\setup.exe", false},
      {"127.0.0.1/x", false},
      {"://127.0.0.1/x", false},
      {"https:///x", false},
      {"https://:443/x", false},
      {"http://127.0.0.1:/x", false},
      {"http://127.0.0.1:0/x", false},
      {"http://127.0.0.1:65536/x", false},
      {"http://127.0.0.1:8o/x", false},
      {"http://[::1/x", false},
      {"http://[::1]x/x", false},
      {"https://www.quenvolt.com/setup.exe\n", false},
      {"https://www.quenvolt.com/set up.exe", false},
      {"https://www.quenvolt.com/setup\x7f.exe", false},
      {"https://www.quenvolt.com/s\xe9tup.exe", false},
      {"", false},
  };
  for (const AddressCase& c : cases) EXPECT_EQ(IsAllowedTransferAddress(c.url), c.allowed) << "'" << c.url << "'";
}

TEST(UpdateAddressPolicy, ParsedPartsInLowerCase) {
  WebAddress address;
  ASSERT_TRUE(ParseWebAddress("HTTPS://WWW.Quenvolt.COM:8443/Path?Q=1#F", &address));
  EXPECT_EQ(address.scheme, "https");
  EXPECT_EQ(address.host, "www.quenvolt.com");
  EXPECT_EQ(address.port, 8443);

  // The same object is parsed into again, so the 8443 from above must be replaced: port 0 stands
  // for an address that names none. A '?' or '#' ends the host just as '/' does, and the brackets
  // of an IPv6 host are dropped.
  ASSERT_TRUE(ParseWebAddress("http://[::1]?x", &address));
  EXPECT_EQ(address.host, "::1");
  EXPECT_EQ(address.port, 0);

  ASSERT_TRUE(ParseWebAddress("http://h#frag", &address));
  EXPECT_EQ(address.host, "h");

  WebAddress untouched;
  untouched.host = "kept";
  EXPECT_FALSE(ParseWebAddress("http://", &untouched));
  EXPECT_EQ(untouched.host, "kept") << "a failed parse leaves its output as it was";
}

TEST(UpdateAddressPolicy, LoopbackHosts) {
  for (const char* host : {"localhost", "LOCALHOST", "127.0.0.1", "127.255.255.255", "::1"})
    EXPECT_TRUE(IsLoopbackHost(host)) << host;
  // The last entry is ::2 written out in full, one above the loopback address.
  for (const char* host : {"", "local", "126.0.0.1", "127.0.0", "127.0.0.-1", "127..0.1", "0:0:0:0:0:0:0:2"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
