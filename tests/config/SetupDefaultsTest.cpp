#include <gtest/gtest.h>

#include "config/SetupDefaults.h"
#include "support/ScopedEnv.h"

using namespace config;
using testing_support::TScopedEnv;

namespace {

TEST(SetupDefaults, NntpServerAndNntpPortMakeOneServer) {
  struct TCase {
    const char* Server;
    const char* Port;
    std::string Expected;
  };
  const TCase cases[] = {
      {"news.example.net", nullptr, "news.example.net"},
      {"news.example.net", "1190", "news.example.net:1190"},
      // A port in NNTPSERVER stays; so does a URL's.
      {"news.example.net:563", "1190", "news.example.net:563"},
      {"nntps://news.example.net", "1190", "nntps://news.example.net"},
      {"2001:db8::1", "1190", "[2001:db8::1]:1190"},
      {"[2001:db8::1]:119", "1190", "[2001:db8::1]:119"},
      // A port that is not one is passed over, a server that is not one too.
      {"news.example.net", "nope", "news.example.net"},
      {"news.example.net:0", nullptr, ""},
      {"", "1190", ""},
      {nullptr, "1190", ""},
      // A trailing newline from a file read into the variable is not part of it.
      {"news.example.net\n", nullptr, "news.example.net"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(EnvironmentServer(c.Server, c.Port), c.Expected)
        << (c.Server ? c.Server : "(unset)") << " " << (c.Port ? c.Port : "(unset)");
}

TEST(SetupDefaults, TheMailHostIsTheMailNameOrTheMachinesDomain) {
  EXPECT_EQ(MailDomain("mail.example.org\n", "vm.example.net"), "mail.example.org");
  EXPECT_EQ(MailDomain("", "vm.example.net"), "example.net");
  EXPECT_EQ(MailDomain("", "vm"), "vm");
  EXPECT_EQ(MailDomain("", ""), "");
}

TEST(SetupDefaults, ValuesThatDoNotFitAreNotOffered) {
  TScopedEnv name("NAME", std::string(41, 'n'));
  TScopedEnv organization("ORGANIZATION", "Tabs\tand escapes\x1b");
  TScopedEnv user("USER", std::nullopt);
  TScopedEnv logname("LOGNAME", "ann");
  TScopedEnv server("NNTPSERVER", "news.example.net");
  TSetupDefaults d = EnvironmentSetupDefaults(false);
  EXPECT_EQ(d.UserName, "");
  EXPECT_EQ(d.Organization, "");
  EXPECT_EQ(d.MailUser, "ann");
  // Not a first Setup: NNTPSERVER is not offered.
  EXPECT_EQ(d.NewsServer, "");
  EXPECT_EQ(EnvironmentSetupDefaults(true).NewsServer, "news.example.net");
}

}  // namespace
