/*
 * Connects to and leaves a live INN server and judges the session mainly by the lines it writes to
 * its log. One test reads the terse log, the other turns on Verbose before Connect and finds the
 * commands and replies there as well. Both check fixed positions in the log, so a log line added
 * to or dropped from Connect or Disconnect shifts the indexes here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SessionFixture.h"
#include "support/DemoInn.h"
#include "support/NewsConn.h"

// Connect and disconnect against the real news server that scripts/inn.sh
// starts on 127.0.0.1:119. Skipped when it is not running, or when another
// server holds the port.
namespace {

using namespace std::chrono_literals;

class SessionInn : public testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test body from running, so Connect is not tried without the
    // server; App has been built by then all the same.
    if (const std::string Missing = nettest::DemoInnMissing(); !Missing.empty()) GTEST_SKIP() << Missing;
  }

  newstest::TSessionApp App{"127.0.0.1", newstest::OwnState};
  nettest::TReadTimeout Timeout{10s};
};

TEST_F(SessionInn, ConnectLogsEachStepTakesReaderModeAndDisconnectQuits) {
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->PostingAllowed) << "local readers may post";
  EXPECT_FALSE(App.State.Session.LocalHostName.empty());
  EXPECT_NE(App.State.Session.LocalHostName, "mail.example.net") << "127.0.0.1 has a name";
  EXPECT_TRUE(App.TakeNewsGroupsBroadcast());
  std::vector<std::string> Lines = App.LogLines();
  ASSERT_EQ(Lines.size(), 5u);
  EXPECT_EQ(Lines[0], "--- Attempting to resolve host name for news server...");
  EXPECT_EQ(Lines[1], "--- Attempting to connect to news server...");
  EXPECT_EQ(Lines[2], "");
  EXPECT_EQ(Lines[3].substr(0, 7), "R:\"200 ") << Lines[3];
  // INN offers COMPRESS DEFLATE, and no login can follow.
  EXPECT_EQ(Lines[4], "--- Compression on (DEFLATE)");

  // Reader mode is on: INN's reader server answers GROUP.
  testing_support::NewsConn(App.State).WriteLine("GROUP ravlok.test");
  std::string Reply;
  Reply = testing_support::NewsLine(App.State);
  EXPECT_EQ(Reply.substr(0, 4), "211 ") << Reply;

  // Taken while the connection is open, because the last check asks about this number after
  // Disconnect has closed it.
  const uint16_t Handle = App.State.Session.Conn->Handle();
  news::Disconnect(App.State);
  EXPECT_FALSE(App.State.Session.Connected);
  Lines = App.LogLines();
  ASSERT_GE(Lines.size(), 2u);
  // Counted from the end: the tally comes last and this line right before it. The verbose test
  // finds the QUIT command between the two.
  EXPECT_EQ(Lines[Lines.size() - 2], "--- Terminating session with news server...");
  // The GROUP reply, on the wire and inflated.
  EXPECT_EQ(Lines.back().rfind("--- Compressed connection: ", 0), 0u) << Lines.back();
  EXPECT_NE(Lines.back().find(" bytes received, "), std::string::npos) << Lines.back();
  EXPECT_FALSE(net::TcpControl(Handle, 0x8000)) << "the connection is closed";
}

TEST_F(SessionInn, VerboseModeShowsEveryLineQuoted) {
  App.State.Session.Hooks.Verbose = true;
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  news::Disconnect(App.State);
  const std::vector<std::string> Lines = App.LogLines();
  // Covers the fixed indexes up to 6 used below; the exact length is checked later, once Mode is
  // known.
  ASSERT_GE(Lines.size(), 14u);
  std::string Joined;
  for (const std::string& Line : Lines) Joined += Line + "\n";
  EXPECT_EQ(Lines[3].substr(0, 7), "R:\"200 ") << Joined;
  EXPECT_EQ(Lines[4], "S:\"CAPABILITIES\"") << Joined;
  EXPECT_EQ(Lines[5], "R:\"101 Capability list:\"") << Joined;
  EXPECT_EQ(Lines[6], "R:\"VERSION 2\"") << Joined;
  // INN lists STARTTLS even without a certificate and then answers 580; on
  // this machine the session goes on as before.
  const auto At = [&](const std::string& Line) {
    // A line that is not there gives Lines.size(), one past the last index.
    return std::find(Lines.begin(), Lines.end(), Line) - Lines.begin();
  };
  const auto End = At("R:\".\"");
  const auto StartTls = At("S:\"STARTTLS\"");
  const auto Mode = At("S:\"MODE READER\"");
  ASSERT_LT(End, Mode) << Joined;
  if (App.State.Session.Conn->Capabilities.Has("STARTTLS")) {
    ASSERT_EQ(StartTls, End + 1) << Joined;
    EXPECT_EQ(Lines[StartTls + 1].substr(0, 7), "R:\"580 ") << Joined;
  }
  EXPECT_EQ(Lines[Mode + 1].substr(0, 7), "R:\"200 ") << Joined;
  EXPECT_EQ(Lines[Mode + 2], "S:\"COMPRESS DEFLATE\"") << Joined;
  EXPECT_EQ(Lines[Mode + 3].substr(0, 7), "R:\"206 ") << Joined;
  EXPECT_EQ(Lines[Mode + 4], "--- Compression on (DEFLATE)") << Joined;
  EXPECT_EQ(Lines[Mode + 5], "--- Terminating session with news server...") << Joined;
  EXPECT_EQ(Lines[Mode + 6], "S:\"QUIT\"") << Joined;
  // No command is sent between the start of compression and the QUIT, so both counts are 0.
  EXPECT_EQ(Lines[Mode + 7], "--- Compressed connection: 0 bytes received, 0 after inflating") << Joined;
  // Nothing may follow the tally: with MODE READER at index 12, say, the tally is at 19 and the
  // size is 20.
  EXPECT_EQ(Lines.size(), static_cast<size_t>(Mode + 8)) << Joined;
  for (const std::string& Line : Lines) {
    if (Line.rfind("R:", 0) == 0) {
      EXPECT_EQ(Line.back(), '"') << Line;
    }
  }
}

}  // namespace
