#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "ui/core/Keys.h"

// Connecting to and leaving the news server, against the scripted peer and
// small in-test servers, each on a free port of loopback.
namespace {

using namespace std::chrono_literals;
using nettest::TNntpPeer;
using nettest::TRetryBoxScript;
using newstest::TSessionApp;

bool Enabled(uint16_t Command) { return ui::TView::CommandEnabled(Command); }

// The commands that tell the session's state.
std::string CommandState() {
  std::string S;
  for (uint16_t C : {101, 102, 121, 122, 125, 126, 128}) S += std::to_string(C) + (Enabled(C) ? "+ " : "- ");
  return S;
}

constexpr const char* NotConnectedState = "101+ 102- 121- 122- 125- 126- 128- ";

TEST(SessionGreeting, DecidesConnectedAndPostingFromTheGreeting) {
  struct TCase {
    const char* Scenario;
    std::vector<uint16_t> Keys;  // answers to boxes, in order
    bool Connected;
    bool Posting;
    bool PostingBox;
  };
  const TCase Cases[] = {
      // 200: posting allowed, no box.
      {"greet200", {}, true, true, false},
      // 201: connected for reading only, after the box.
      {"greet201", {ui::kbEnter}, true, false, true},
      // 5xx: refused.
      {"greet502", {}, false, false, false},
      // Exactly "200": too short, refused.
      {"greet200bare", {}, false, false, false},
      // No greeting at all: the retry box, No, and the "." is refused.
      {"mute", {ui::KeyCodeForChar('n')}, false, false, false},
  };
  for (const TCase& C : Cases) {
    TNntpPeer Peer(C.Scenario);
    ASSERT_TRUE(Peer.Started) << C.Scenario << ": the peer could not listen";
    TSessionApp App(Peer.Server(), newstest::OwnState);
    nettest::TReadTimeout Timeout{std::string(C.Scenario) == "mute" ? 300ms : 5000ms};
    TRetryBoxScript Boxes(App.H, C.Keys);
    news::Connect(App.State);
    EXPECT_EQ(Boxes.Shown, static_cast<int>(C.Keys.size())) << C.Scenario;
    if (C.PostingBox) {
      ASSERT_FALSE(Boxes.Texts.empty());
      // The box wraps the text after "your".
      EXPECT_NE(Boxes.Texts[0].find("Posting is not allowed from your"), std::string::npos) << Boxes.Texts[0];
      EXPECT_NE(Boxes.Texts[0].find(" address "), std::string::npos) << Boxes.Texts[0];
      EXPECT_EQ(Boxes.Texts[0].find("Connecting to news server..."), std::string::npos)
          << "wait box closed first";
    }
    EXPECT_EQ(App.State.Session.Connected, C.Connected) << C.Scenario;
    EXPECT_EQ(App.State.Session.Conn->PostingAllowed, C.Posting) << C.Scenario;
    // The greeting is always in the log, right after the empty line; none
    // given up on is said so, never shown as a line the server sent.
    const std::vector<std::string> Lines = App.LogLines();
    ASSERT_GE(Lines.size(), 4u) << C.Scenario;
    EXPECT_EQ(Lines[0], "--- Attempting to resolve host name for news server...");
    EXPECT_EQ(Lines[1], "--- Attempting to connect to news server...");
    EXPECT_EQ(Lines[2], "");
    if (std::string(C.Scenario) == "mute") {
      EXPECT_EQ(Lines[3], "*** The news server sent no greeting");
      EXPECT_FALSE(App.Logged("R:\".\""));
    } else {
      EXPECT_EQ(Lines[3].substr(0, 3), "R:\"") << C.Scenario;
    }
    if (C.Connected) {
      EXPECT_TRUE(Peer.WaitForLog("C: MODE READER")) << C.Scenario << Peer.Log();
      EXPECT_EQ(CommandState(), "101- 102+ 121- 122+ 125- 126+ 128- ") << C.Scenario << ": no groups";
      EXPECT_TRUE(App.TakeNewsGroupsBroadcast()) << C.Scenario;
      EXPECT_TRUE(App.State.Session.Conn->IsOpen());
    } else {
      // A refused connection is closed at once and nothing more is sent.
      EXPECT_TRUE(Peer.WaitForLog("-- client closed")) << C.Scenario << Peer.Log();
      EXPECT_EQ(Peer.Log().find("C: "), std::string::npos) << C.Scenario << Peer.Log();
      EXPECT_EQ(CommandState(), NotConnectedState) << C.Scenario;
      EXPECT_FALSE(App.TakeNewsGroupsBroadcast()) << C.Scenario;
    }
    App.H.Run();
    EXPECT_FALSE(App.H.Shows("Connecting to news server...")) << C.Scenario << ": the wait box is gone";
  }
}

TEST(SessionGreeting, ModeReaderAnswerDecidesPostingWhenItIsPositive) {
  struct TCase {
    const char* Greeting;
    const char* ModeReply;
    bool Posting;
  };
  const TCase Cases[] = {
      // A positive answer overrides the greeting, both ways.
      {"200 transit ready", "201 reader, no posting", false},
      {"201 transit, no posting", "200 reader, posting ok", true},
      // "200" alone is positive and allows posting.
      {"201 hello", "200", true},
      // Any other answer leaves the greeting's decision.
      {"200 hello", "500 what?", true},
      {"201 hello", "503 not supported", false},
      {"200 hello", "", true},
  };
  for (const TCase& C : Cases) {
    newstest::TTwoLinePeer Peer(C.Greeting, C.ModeReply);
    ASSERT_TRUE(Peer.Listening()) << "the peer could not listen";
    TSessionApp App(Peer.Server(), newstest::OwnState);
    nettest::TReadTimeout Timeout{5000ms};
    TRetryBoxScript Boxes(App.H, C.Posting ? std::vector<uint16_t>{} : std::vector<uint16_t>{ui::kbEnter});
    news::Connect(App.State);
    EXPECT_TRUE(App.State.Session.Connected) << C.Greeting << " / " << C.ModeReply;
    EXPECT_EQ(App.State.Session.Conn->PostingAllowed, C.Posting) << C.Greeting << " / " << C.ModeReply;
    news::Disconnect(App.State);
    EXPECT_EQ(Peer.Finish(), "CAPABILITIES\r\nMODE READER\r\nQUIT\r\n") << C.Greeting;
    // The greeting alone is logged; the MODE READER answer is not (terse).
    EXPECT_TRUE(App.Logged(std::string("R:\"") + C.Greeting + "\"")) << C.Greeting;
    EXPECT_FALSE(App.Logged(std::string("R:\"") + C.ModeReply + "\"")) << C.ModeReply;
  }
}

TEST(SessionConnect, ServerSilentAfterTheGreetingAsksOnceAndConnects) {
  // As when only MODE READER went unanswered: one retry box, No, and the
  // greeting decides.
  TNntpPeer Peer("silent");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  nettest::TReadTimeout Timeout{300ms};
  TRetryBoxScript Boxes(App.H, {ui::KeyCodeForChar('n')});
  news::Connect(App.State);
  EXPECT_EQ(Boxes.Shown, 1);
  EXPECT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->PostingAllowed);
  EXPECT_FALSE(App.State.Session.Conn->Capabilities.Known);
}

TEST(SessionConnect, WithGroupsEnablesTheGroupCommands) {
  TNntpPeer Peer("greet200");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  App.Stored.Groups->Insert(std::make_unique<config::TGroupRec>("ravlok.test"));
  nettest::TReadTimeout Timeout{5000ms};
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_EQ(CommandState(), "101- 102+ 121+ 122+ 125+ 126+ 128+ ");
}

TEST(SessionConnect, FailuresToResolveOrConnectAreLoggedAndChangeNothing) {
  struct TCase {
    const char* Server;
    const char* Failure;
  };
  const TCase Cases[] = {
      // A name that cannot exist.
      {"no-such-host.invalid", "*** Unable to resolve name of news server"},
      // A loopback port that refuses (the placeholder is replaced below).
      {"refusing", "*** Unable to connect to news server"},
      // A port that is not one: Setup refuses it, a file edited by hand may
      // hold it.
      {"127.0.0.1:99999", "*** Unable to resolve name of news server"},
  };
  newstest::TRefusingPort Refusing;
  for (const TCase& C : Cases) {
    TSessionApp App(std::string(C.Server) == "refusing" ? Refusing.Server() : C.Server, newstest::OwnState);
    news::Connect(App.State);
    EXPECT_FALSE(App.State.Session.Connected) << C.Server;
    EXPECT_EQ(App.LogLines().back(), C.Failure) << C.Server;
    EXPECT_EQ(CommandState(), NotConnectedState) << C.Server;
    EXPECT_FALSE(App.TakeNewsGroupsBroadcast());
    App.H.Run();
    EXPECT_FALSE(App.H.Shows("Connecting to news server...")) << C.Server;
  }
}

TEST(SessionConnect, LocalHostNameFallsBackToTheMailHostWhenTheLocalAddressHasNoName) {
  // ::1 has no name here (no hosts entry), unlike 127.0.0.1 ("localhost").
  TNntpPeer Peer("greet200", 30, "::1");
  if (!Peer.Started) GTEST_SKIP() << "no IPv6 loopback to listen on";
  TSessionApp App(Peer.Server(), newstest::OwnState);
  std::string Name;
  net::TTcpAddress Address = 0;
  ASSERT_TRUE(net::TcpResolveName("::1", Address));
  if (net::TcpAddressToName(Address, Name)) GTEST_SKIP() << "::1 has a name here: " << Name;
  nettest::TReadTimeout Timeout{5000ms};
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_EQ(App.State.Session.LocalHostName, "mail.example.net");
}

TEST(SessionDisconnect, SendsQuitClosesDestroysWindowsInOrderAndCanConnectAgain) {
  TNntpPeer Peer("greet200");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  App.Stored.Groups->Insert(std::make_unique<config::TGroupRec>("ravlok.test"));
  std::vector<std::string> Order;
  // Registered out of order on purpose: the order is the disconnect's.
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::NewsGroups,
                            [&] { Order.push_back("news groups"); });
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::ArticleList,
                            [&] { Order.push_back("article list"); });
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::ArticleWindow,
                            [&] { Order.push_back("article window"); });
  news::SetDisconnectCloser(App.State, news::TDisconnectStep::ServerList,
                            [&] { Order.push_back("server list"); });
  nettest::TReadTimeout Timeout{5000ms};
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  const uint16_t Handle = App.State.Session.Conn->Handle();

  news::Disconnect(App.State);
  EXPECT_FALSE(App.State.Session.Connected);
  EXPECT_EQ(App.LogLines().back(), "--- Terminating session with news server...");
  EXPECT_EQ(Order,
            (std::vector<std::string>{"article window", "server list", "article list", "news groups"}));
  EXPECT_EQ(CommandState(), NotConnectedState);
  EXPECT_TRUE(Peer.WaitForLog("C: QUIT"));
  EXPECT_FALSE(net::TcpControl(Handle, 0x8000)) << "the handle is closed";

  // A second session starts afresh on a new connection.
  App.TakeNewsGroupsBroadcast();
  news::Connect(App.State);
  EXPECT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->PostingAllowed);
  EXPECT_EQ(App.LogLines().back().substr(0, 7), "R:\"200 ");
}

TEST(SessionConnect, VerboseModeShowsTheConversationQuoted) {
  TNntpPeer Peer("greet200");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  nettest::TReadTimeout Timeout{5000ms};
  App.State.Session.Hooks.Verbose = true;
  news::Connect(App.State);
  news::Disconnect(App.State);
  const std::vector<std::string> Lines = App.LogLines();
  const std::vector<std::string> Expected = {
      "--- Attempting to resolve host name for news server...",
      "--- Attempting to connect to news server...",
      "",
      "R:\"200 ravlok test peer ready - posting allowed\"",
      // An old server without the command lists no capabilities.
      "S:\"CAPABILITIES\"",
      "R:\"500 command not recognized\"",
      "S:\"MODE READER\"",
      "R:\"200 reader mode, posting allowed\"",
      "--- Terminating session with news server...",
      "S:\"QUIT\"",
  };
  EXPECT_EQ(Lines, Expected);
}

}  // namespace
