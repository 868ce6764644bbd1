/*
 * Checks how a session starts TLS and what it does when that fails, with a scripted peer in place
 * of a news server. Each test starts a peer for a named scenario, points a session at it and
 * connects. The outcome is then judged from both ends: the session's state, log and boxes on one
 * side, the peer's log and captured bytes on the other. The peer's side is what proves that a
 * command was not sent, or not sent readably.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "support/TlsTestSupport.h"

// Connecting over TLS: nntps:// from the first byte and STARTTLS on a plain
// connection, against the scripted peer with the throw-away authority.
namespace {

using namespace std::chrono_literals;
using nettest::TNntpPeer;
using nettest::TTestCa;
using newstest::TScreenAnswers;
using newstest::TSessionApp;

// The certificates are made once and shared through TTestCa::Get(); without them every test here
// skips. The read timeout and the trust in the test authority are members, so they last for the
// whole test body.
class SessionTls : public testing::Test {
 protected:
  void SetUp() override {
    if (!TTestCa::Get().Ready()) GTEST_SKIP() << "no test certificates (is openssl installed?)";
  }
  nettest::TReadTimeout Timeout{5s};
  nettest::TTrustTestCa Trust;
};

std::string Nntps(const TNntpPeer& Peer) { return "nntps://" + Peer.Server(); }

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// looked through.
bool StartsWith(const std::string& Text, const std::string& Prefix) { return Text.rfind(Prefix, 0) == 0; }

TEST_F(SessionTls, NntpsConnectsWithTlsFromTheFirstByte) {
  // The second argument of Peer is true where the peer speaks TLS from the first byte and false
  // where the connection starts plain and STARTTLS comes later.
  TNntpPeer Peer("capsonly", TTestCa::Get().Peer("server", true));
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Nntps(Peer), newstest::OwnState);
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->Encrypted());
  EXPECT_TRUE(App.State.Session.Conn->Capabilities.Known);
  EXPECT_TRUE(App.State.Session.Conn->PostingAllowed);
  const std::vector<std::string> Lines = App.LogLines();
  // The exact count shows that no further line was logged, and it guards the indexes below.
  ASSERT_EQ(Lines.size(), 5u);
  EXPECT_EQ(Lines[1], "--- Attempting to connect to news server...");
  // Only the start and the closing bracket are compared, as the cipher between them depends on
  // what the two TLS libraries agree on.
  EXPECT_TRUE(StartsWith(Lines[2], "--- Connected with TLS 1.3 (TLS_")) << Lines[2];
  EXPECT_EQ(Lines[2].back(), ')');
  EXPECT_EQ(Lines[3], "");
  EXPECT_EQ(Lines[4], "R:\"200 ravlok test peer ready\"");
  EXPECT_TRUE(Peer.WaitForLog("C: CAPABILITIES\nS: 101"));
  EXPECT_TRUE(Peer.WaitForLog("C: MODE READER\n"));
}

TEST_F(SessionTls, RefusedCertificateEndsTheConnectWithABoxSayingWhy) {
  struct TCase {
    const char* Certificate;
    const char* Why;  // in the box and, after "*** ", in the log
  };
  const TCase Cases[] = {
      {"expired", "The news server's certificate has expired."},
      {"othername", "The news server's certificate is for another name than 127.0.0.1."},
      {"rogue", "The news server's certificate comes from an unknown issuer."},
  };
  // Each round has its own peer and session, so a refused certificate can't affect the next case.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Certificate);
    TNntpPeer Peer("greet200", TTestCa::Get().Peer(C.Certificate, true));
    ASSERT_TRUE(Peer.Started);
    TSessionApp App(Nntps(Peer), newstest::OwnState);
    TScreenAnswers Boxes(App.H, {TScreenAnswers::Press(ui::kbEnter)});
    news::Connect(App.State);
    EXPECT_FALSE(App.State.Session.Connected);
    ASSERT_EQ(Boxes.Shown(), 1u);
    // The box wraps its text; its first words and "closed" show.
    EXPECT_NE(Boxes.Screens[0].find("The news server's"), std::string::npos) << Boxes.Screens[0];
    EXPECT_NE(Boxes.Screens[0].find("closed."), std::string::npos) << Boxes.Screens[0];
    EXPECT_EQ(Boxes.Screens[0].find("Connecting to news server..."), std::string::npos) << "wait box gone";
    EXPECT_TRUE(App.Logged(std::string("*** ") + C.Why));
    // The connection object is still there after the failed connect; only the connection in it is
    // closed.
    EXPECT_FALSE(App.State.Session.Conn->IsOpen());
    // Waiting for this entry first matters for the next check: a command that is absent from the
    // log proves something only once the peer has seen the handshake fail.
    EXPECT_TRUE(Peer.WaitForLog("-- tls failed"));
    EXPECT_EQ(Peer.Log().find("C: "), std::string::npos) << "nothing was sent: " << Peer.Log();
  }
}

TEST_F(SessionTls, EscDuringTheHandshakeGivesUpWithoutABox) {
  TNntpPeer Peer("mute");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App("nntps://" + Peer.Server(), newstest::OwnState);
  // Longer than the fixture's 5 seconds, so that the hook ends the wait and not the read timeout.
  nettest::TReadTimeout Long{30s};
  int Calls = 0;
  // Stands for the user pressing Esc: the first two calls return false and the wait goes on, the
  // third returns true and gives up.
  net::SetTcpWaitHook([&Calls] { return ++Calls >= 3; });
  TScreenAnswers None(App.H, {});
  news::Connect(App.State);
  // The hook refers to the local Calls, so it must be gone before the test returns.
  net::SetTcpWaitHook(nullptr);
  EXPECT_FALSE(App.State.Session.Connected);
  EXPECT_FALSE(App.State.Session.Conn->IsOpen());
  EXPECT_EQ(None.Shown(), 0u);
  EXPECT_TRUE(App.Logged("*** TLS with news server given up"));
}

// The order matters because a capability list read in the clear can't be relied on after the
// upgrade (RFC 4642), so the client has to ask again inside TLS, and before it sends MODE READER.
TEST_F(SessionTls, StartTlsUpgradesBeforeReaderModeAndAsksTheCapabilitiesAgain) {
  TNntpPeer Peer("starttls", TTestCa::Get().Peer("server", false));
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  // Makes the session log the commands it sends; the check for S:"STARTTLS" below needs it.
  App.State.Session.Hooks.Verbose = true;
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->Encrypted());
  // The list of the TLS session: AUTHINFO now, STARTTLS no more.
  EXPECT_TRUE(App.State.Session.Conn->Capabilities.HasArgument("AUTHINFO", "USER"));
  EXPECT_FALSE(App.State.Session.Conn->Capabilities.Has("STARTTLS"));
  const std::string Log = Peer.Log();
  const size_t StartTls = Log.find("C: STARTTLS\n");
  const size_t Started = Log.find("-- tls started\n");
  // The search starts at the upgrade, so it finds the second CAPABILITIES and not the first.
  const size_t Again = Log.find("C: CAPABILITIES\n", Started);
  const size_t Mode = Log.find("C: MODE READER\n");
  ASSERT_NE(StartTls, std::string::npos) << Log;
  EXPECT_LT(Log.find("C: CAPABILITIES\n"), StartTls) << Log;
  EXPECT_LT(StartTls, Started) << Log;
  EXPECT_LT(Started, Again) << Log;
  EXPECT_LT(Again, Mode) << Log;
  // A line that was not found gives npos, the largest value, so the comparison before this one
  // would also hold without any MODE READER.
  EXPECT_NE(Mode, std::string::npos) << Log;
  EXPECT_TRUE(App.Logged("S:\"STARTTLS\""));
  bool TlsLine = false;
  for (const std::string& Line : App.LogLines()) TlsLine |= StartsWith(Line, "--- Connected with TLS 1.3 (");
  EXPECT_TRUE(TlsLine);
  // The capture saw the upgrade in the clear and nothing readable after it.
  const std::string Wire = Peer.Captured();
  const size_t Clear = Wire.find("STARTTLS\r\n");
  ASSERT_NE(Clear, std::string::npos);
  EXPECT_EQ(Wire.find("MODE READER", Clear), std::string::npos);
}

// Whether a plain connection is acceptable depends on how the upgrade fails and where the server
// is. A 580 leaves the connection usable, and the session goes on only with a server on this
// machine. After a 382 the handshake has begun, and its failure ends the connection everywhere.
TEST_F(SessionTls, FailedUpgradeNeverGoesOnInTheClear) {
  struct TCase {
    const char* Scenario;
    bool Local;  // the peer counts as this machine
    bool Connected;
    const char* Why;  // the log line after "*** "; none when connected
  };
  const TCase Cases[] = {
      // 580 from a server elsewhere: refused.
      {"starttls580", false, false,
       "The news server offers STARTTLS but refused it (580 Can not initiate TLS negotiation)."},
      // 580 from this machine (INN without a certificate): as before.
      {"starttls580", true, true, nullptr},
      // 382 and then a handshake cut off: refused, even on this machine.
      {"starttlscut", true, false, "The TLS handshake with the news server failed: "},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Scenario) + (C.Local ? " local" : " remote"));
    TNntpPeer Peer(C.Scenario, TTestCa::Get().Peer("server", false));
    ASSERT_TRUE(Peer.Started);
    TSessionApp App(Peer.Server(), newstest::OwnState);
    // The peer always runs on this machine; the flag makes the session treat it as a server
    // elsewhere.
    App.State.Session.LoopbackCountsAsRemote = !C.Local;
    TScreenAnswers Boxes(App.H, {TScreenAnswers::Press(ui::kbEnter)});
    news::Connect(App.State);
    EXPECT_EQ(App.State.Session.Connected, C.Connected);
    // Why is null in this case, so the round must end here, before the text is put together from
    // it.
    if (C.Connected) {
      EXPECT_EQ(Boxes.Shown(), 0u);
      EXPECT_FALSE(App.State.Session.Conn->Encrypted());
      EXPECT_TRUE(Peer.WaitForLog("C: MODE READER\n"));
      continue;
    }
    ASSERT_EQ(Boxes.Shown(), 1u);
    EXPECT_NE(Boxes.Screens[0].find("closed."), std::string::npos) << Boxes.Screens[0];
    bool Logged = false;
    // Compared by its start, since the handshake message goes on with a reason that is not fixed
    // here.
    for (const std::string& Line : App.LogLines()) Logged |= StartsWith(Line, std::string("*** ") + C.Why);
    EXPECT_TRUE(Logged) << C.Why;
    EXPECT_TRUE(Peer.WaitForLog("-- "));
    EXPECT_EQ(Peer.Log().find("C: MODE READER"), std::string::npos) << Peer.Log();
  }
}

}  // namespace
