#include <gtest/gtest.h>

#include "config/ServerAddress.h"

namespace {

TEST(ServerAddress, HostPortBracketedIpv6AndUrlForms) {
  struct TCase {
    const char* Text;
    bool Valid;
    const char* Host;
    uint16_t Port;
    bool Tls;
  };
  const TCase cases[] = {
      {"news.example.net", true, "news.example.net", 119, false},      // a plain name keeps port 119
      {"news.example.net:563", true, "news.example.net", 563, false},  // a port alone is no TLS
      {"127.0.0.1:1", true, "127.0.0.1", 1, false},                    // the lowest port
      {"127.0.0.1:65535", true, "127.0.0.1", 65535, false},            // the highest port
      {"[::1]:8119", true, "::1", 8119, false},
      {"[::1]", true, "::1", 119, false},  // brackets without a port
      {"::1", true, "::1", 119, false},    // a bare IPv6 address is a host
      {"fe80::1:2", true, "fe80::1:2", 119, false},
      {"news.example.net:0", false, "", 0, false},      // port 0 is no port
      {"news.example.net:65536", false, "", 0, false},  // above the range
      {"news.example.net:", false, "", 0, false},       // a colon and nothing
      {"news.example.net:8x", false, "", 0, false},     // not a number
      {"news.example.net:-1", false, "", 0, false},
      {"news.example.net:0000119", false, "", 0, false},  // too long to be a port
      {"[::1", false, "", 0, false},                      // brackets that do not close
      {"[::1]8119", false, "", 0, false},                 // no colon after the bracket
      {"[::1]:", false, "", 0, false},
      {"nntps://news.example.net", true, "news.example.net", 563, true},  // TLS on its own port
      {"nntps://news.example.net:10563", true, "news.example.net", 10563, true},
      {"NNTPS://News.Example.Net", true, "News.Example.Net", 563, true},  // the scheme in any case
      {"nntps://[::1]:8563", true, "::1", 8563, true},
      {"nntps://[::1]", true, "::1", 563, true},
      {"nntps://127.0.0.1/", true, "127.0.0.1", 563, true},               // one trailing slash, as copied
      {"nntp://news.example.net", true, "news.example.net", 119, false},  // plain, as a bare host
      {"nntp://news.example.net:8119", true, "news.example.net", 8119, false},
      {"nntps://", false, "", 0, false},                        // no host
      {"nntps://:563", false, "", 0, false},                    // a port but no host
      {"nntps://news.example.net:0", false, "", 0, false},      // the same port rules
      {"nntps://user@news.example.net", false, "", 0, false},   // no credentials in the record
      {"nntps://news.example.net/group", false, "", 0, false},  // no path
      {"nntps://news.example.net//", false, "", 0, false},
      {"snews://news.example.net", false, "", 0, false},  // another scheme reads as a bad port
  };
  for (const TCase& c : cases) {
    const auto a = config::ParseServerAddress(c.Text);
    ASSERT_EQ(a.has_value(), c.Valid) << c.Text;
    if (!a) continue;
    EXPECT_EQ(a->Host, c.Host) << c.Text;
    EXPECT_EQ(a->Port, c.Port) << c.Text;
    EXPECT_EQ(a->Tls, c.Tls) << c.Text;
  }
}

}  // namespace
