/*
 * Holds short NNTP conversations with a live server, one new connection for each test. The fixture
 * opens the connection and closes it, and its helpers send a command and read one reply line. The
 * greeting arrives unasked, so a test that sends commands must read it first, or each reply would
 * be taken for the one before.
 */
#include <gtest/gtest.h>

#include "support/DemoInn.h"
#include "support/NetTestSupport.h"

// The transport against the real news server that scripts/inn.sh starts on
// 127.0.0.1:119. Skipped when it is not running, or when another server holds
// the port.
namespace {

using namespace std::chrono_literals;

class InnServer : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs, with Handle at 0.
    if (const std::string Missing = nettest::DemoInnMissing(); !Missing.empty()) GTEST_SKIP() << Missing;
    const auto Saved = net::TcpConnectTimeout();
    net::SetTcpConnectTimeout(2s);
    Handle = nettest::OpenTo(nettest::DemoInnHost, nettest::DemoInnPort);
    // Put back before the assertion, so a failed open does not leave the short limit to later
    // tests.
    net::SetTcpConnectTimeout(Saved);
    ASSERT_NE(Handle, 0) << "INN answered the probe but not the transport";
  }
  void TearDown() override {
    if (Handle != 0) net::TcpClose(Handle);
  }

  // A failed read is recorded and gives an empty line; ASSERT cannot be used in a function that
  // returns a value.
  std::string Read() {
    std::string Line;
    EXPECT_EQ(Reader.Read(Handle, Line), 0) << "no line from INN";
    return Line;
  }
  // Takes only the first reply line; after a multi-line reply the caller must read on to the "."
  // line.
  std::string Command(const std::string& Text) {
    EXPECT_EQ(net::TcpWriteLine(Handle, Text, 16), 0);
    return Read();
  }

  nettest::TReadTimeout Timeout{10s};
  uint16_t Handle = 0;
  nettest::TLineReader Reader;
};

TEST_F(InnServer, GreetsTakesModeReaderAndQuits) {
  const std::string Greeting = Read();
  EXPECT_TRUE(Greeting.rfind("200 ", 0) == 0 || Greeting.rfind("201 ", 0) == 0) << Greeting;
  const std::string Mode = Command("MODE READER");
  EXPECT_EQ(Mode.substr(0, 4), "200 ") << "local readers may post: " << Mode;
  EXPECT_EQ(Command("QUIT").substr(0, 3), "205");
}

TEST_F(InnServer, LocalAddressHasAName) {
  net::TTcpAddress Local = 0;
  ASSERT_TRUE(net::TcpGetLocalAddress(Handle, Local));
  std::string Name;
  ASSERT_TRUE(net::TcpAddressToName(Local, Name));
  EXPECT_FALSE(Name.empty());
}

TEST_F(InnServer, ListsTheDemoGroupsInAMultiLineReply) {
  Read();
  Command("MODE READER");
  // Named one by one: the server also holds the groups other tests make
  // under ravlok.test.*.
  ASSERT_EQ(Command("LIST ACTIVE ravlok.demo,ravlok.talk,ravlok.test").substr(0, 3), "215");
  std::vector<std::string> Groups;
  // HasFailure ends the loop when a read fails, since the empty line returned would never equal
  // ".".
  for (std::string Line = Read(); Line != "." && !HasFailure(); Line = Read())
    Groups.push_back(Line.substr(0, Line.find(' ')));
  std::sort(Groups.begin(), Groups.end());
  EXPECT_EQ(Groups, (std::vector<std::string>{"ravlok.demo", "ravlok.talk", "ravlok.test"}));
  // A 211 here also shows that the list was read to its end.
  const std::string Group = Command("GROUP ravlok.talk");
  EXPECT_EQ(Group.substr(0, 4), "211 ") << Group;
  EXPECT_EQ(Command("QUIT").substr(0, 3), "205");
}

}  // namespace
