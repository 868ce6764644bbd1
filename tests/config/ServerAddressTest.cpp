#include <gtest/gtest.h>

#include "config/ServerAddress.h"

namespace {

TEST(ServerAddress, HostPortAndBracketedIpv6) {
  struct TCase {
    const char* Text;
    bool Valid;
    const char* Host;
    uint16_t Port;
  };
  const TCase Cases[] = {
      {"news.example.net", true, "news.example.net", 119},  // a plain name keeps port 119
      {"news.example.net:563", true, "news.example.net", 563},
      {"127.0.0.1:1", true, "127.0.0.1", 1},          // the lowest port
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},  // the highest port
      {"[::1]:8119", true, "::1", 8119},
      {"[::1]", true, "::1", 119},  // brackets without a port
      {"::1", true, "::1", 119},    // a bare IPv6 address is a host
      {"fe80::1:2", true, "fe80::1:2", 119},
      {"news.example.net:0", false, "", 0},      // port 0 is no port
      {"news.example.net:65536", false, "", 0},  // above the range
      {"news.example.net:", false, "", 0},       // a colon and nothing
      {"news.example.net:8x", false, "", 0},     // not a number
      {"news.example.net:-1", false, "", 0},
      {"news.example.net:0000119", false, "", 0},  // too long to be a port
      {"[::1", false, "", 0},                      // brackets that do not close
      {"[::1]8119", false, "", 0},                 // no colon after the bracket
      {"[::1]:", false, "", 0},
  };
  for (const TCase& C : Cases) {
    const auto A = config::ParseServerAddress(C.Text);
    ASSERT_EQ(A.has_value(), C.Valid) << C.Text;
    if (!A) continue;
    EXPECT_EQ(A->Host, C.Host) << C.Text;
    EXPECT_EQ(A->Port, C.Port) << C.Text;
  }
}

}  // namespace
