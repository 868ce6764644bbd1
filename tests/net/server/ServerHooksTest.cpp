#include <gtest/gtest.h>
#include <signal.h>

#include "support/NetTestSupport.h"
#include "support/ServerLineFixture.h"
#include "sys/EndSignal.h"
#include "ui/core/Keys.h"

// A server conversation in the windows: the retry box when no line comes,
// the verbose log, the hang-up told, against socket pairs and the scripted
// peer.
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using nettest::THalted;
using nettest::TLoggedApp;
using nettest::TRetryBoxScript;

class ServerLine : public testing::Test, public TLoggedApp {
 protected:
  void SetUp() override {
    Hooks.LogTo = &State.Log;
    Conn.SetHooks(&Hooks);
    Use(Pair.Handle);
    Pair.Handle = 0;  // the connection closes it
  }
  void Use(uint16_t Handle) { Conn.Adopt(Handle); }
  // A line as a command reads it: the line, or "." when none came.
  std::string Read(bool AlwaysLog = false) {
    std::string_view Line;
    Outcome = Conn.ReadLine(Line, AlwaysLog).Outcome;
    return Outcome == nntp::TOutcome::Done ? std::string(Line) : std::string(".");
  }
  nettest::TReadTimeout Timeout{150ms};
  nettest::TSocketPair Pair;
  net::TServerHooks Hooks;
  nntp::TLineConnection Conn;
  nntp::TOutcome Outcome = nntp::TOutcome::Done;
};

TEST_F(ServerLine, SilentPeerRaisesTheBoxAndNoGivesUp) {
  nettest::TNntpPeer Peer("silent");
  ASSERT_NE(Peer.Port, 0) << "the scripted peer did not start";
  Use(nettest::OpenTo("127.0.0.1", Peer.Port));
  ASSERT_NE(Conn.Handle(), 0);
  EXPECT_EQ(Read().substr(0, 4), "200 ");

  {
    TRetryBoxScript Box(H, {ui::KeyCodeForChar('n')});
    EXPECT_EQ(Read(), ".");
    EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
    EXPECT_EQ(Box.Shown, 1);
    ASSERT_EQ(Box.Texts.size(), 1u);
    EXPECT_NE(Box.Texts[0].find("Error trying to read from server."), std::string::npos) << Box.Texts[0];
    EXPECT_NE(Box.Texts[0].find("Return code=19."), std::string::npos) << Box.Texts[0];
    EXPECT_NE(Box.Texts[0].find("Retry?"), std::string::npos) << Box.Texts[0];
    EXPECT_FALSE(Conn.InStep()) << "a reply given up leaves the conversation out of step";
  }
  {
    // Yes asks again, and the box comes back for as long as nothing arrives.
    TRetryBoxScript Box(H, {ui::KeyCodeForChar('y'), ui::KeyCodeForChar('y'), ui::KeyCodeForChar('n')});
    Read();
    EXPECT_EQ(Box.Shown, 3);
    EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
  }
  H.Run();
  EXPECT_FALSE(H.Shows("Retry?")) << "the box is gone";
}

TEST_F(ServerLine, YesReadsAgainAndHandsBackWhatArrivedMeanwhile) {
  TRetryBoxScript Box(H, {ui::KeyCodeForChar('y')});
  Box.OnShow = [&] { Pair.Send("211 3 1 3 ravlok.test\r\n"); };
  EXPECT_EQ(Read(), "211 3 1 3 ravlok.test");
  EXPECT_EQ(Box.Shown, 1);
  EXPECT_EQ(Outcome, nntp::TOutcome::Done);
  EXPECT_TRUE(Conn.InStep());
}

TEST_F(ServerLine, LongLinesAreJoinedUpToTheirLimit) {
  struct TCase {
    const char* What;
    std::string Sent;
    size_t Limit;
    std::vector<std::string> Lines;  // what successive reads hand back
  };
  const std::string a300(300, 'a'), b3000(3000, 'b'), c255(255, 'c'), d510(510, 'd');
  const TCase Cases[] = {
      {"short lines as they are", "one\r\ntwo\r\n", 100, {"one", "two"}},
      {"a line of 300 bytes whole", a300 + "\r\nnext\r\n", 1000, {a300, "next"}},
      {"longer than the line buffer", b3000 + "\r\n.\r\n", 5000, {b3000, "."}},
      {"exactly 255 bytes, then another line", c255 + "\r\nx\r\n", 1000, {c255, "x"}},
      {"exactly two pieces", d510 + "\n.\n", 1000, {d510, "."}},
      {"cut to the limit, the rest dropped", b3000 + "\r\nnext\r\n", 1000, {b3000.substr(0, 1000), "next"}},
  };
  for (const TCase& C : Cases) {
    ASSERT_TRUE(Pair.Send(C.Sent)) << C.What;
    for (const std::string& Want : C.Lines) {
      std::string Line;
      const nntp::TLineRead Got = Conn.ReadLongLine(Line, C.Limit);
      EXPECT_EQ(Got.Outcome, nntp::TOutcome::Done) << C.What;
      EXPECT_EQ(Got.Cut, Want.size() == C.Limit)
          << C.What << ": a line longer than the limit is said to be cut";
      EXPECT_EQ(Line, Want) << C.What;
    }
  }
}

TEST_F(ServerLine, ALongLineGivenUpInTheMiddleIsGivenUp) {
  TRetryBoxScript Box(H, {ui::KeyCodeForChar('n')});
  ASSERT_TRUE(Pair.Send(std::string(600, 'x')));
  std::string Line;
  EXPECT_EQ(Conn.ReadLongLine(Line, 4096).Outcome, nntp::TOutcome::GivenUp);
  EXPECT_EQ(Box.Shown, 1);
  EXPECT_FALSE(Conn.InStep());
}

TEST_F(ServerLine, CancelAndEscRunTheHookThenHaltWithCodeZero) {
  struct TCase {
    const char* What;
    std::vector<uint16_t> Keys;
  };
  const TCase Cases[] = {
      {"Esc", {ui::kbEsc}},
      {"Tab twice to Cancel, Enter", {ui::kbTab, ui::kbTab, ui::kbEnter}},
  };
  for (const TCase& C : Cases) {
    std::vector<std::string> Events;
    Hooks.OnCancel = [&] { Events.push_back("store saved"); };
    // Each key of the case answers one starve; the box takes them in turn.
    std::vector<uint16_t> Keys = C.Keys;
    size_t Next = 0;
    H.Driver.SetStarvedHandler([&] {
      if (Next >= Keys.size()) return false;
      H.Driver.PushKey(Keys[Next++]);
      return true;
    });
    try {
      Read(true);
      ADD_FAILURE() << C.What << ": the read returned";
    } catch (const THalted& Halted) {
      Events.push_back("halted");
      EXPECT_EQ(Halted.Code, 0) << C.What;
      EXPECT_EQ(Halted.Message, "*** Halted due to read timeout...\n") << C.What;
    }
    H.Driver.SetStarvedHandler(nullptr);
    EXPECT_EQ(Events, (std::vector<std::string>{"store saved", "halted"})) << C.What;
  }
}

// A closed or reset connection used to raise the retry box, though
// retrying could never succeed.
TEST_F(ServerLine, AClosedConnectionIsToldWithoutTheBox) {
  struct TCase {
    const char* What;
    std::string Sent;  // what came before the close
    bool Reset;
  };
  const TCase Cases[] = {
      {"closed", "", false},
      // A line cut short by the close is lost with the connection.
      {"closed mid-line", "211 3 1 3 rav", false},
      {"reset", "", true},
  };
  for (const TCase& C : Cases) {
    nettest::TLoopbackListener Listener;
    Use(nettest::OpenTo("127.0.0.1", Listener.Port));
    ASSERT_NE(Conn.Handle(), 0);
    const int Server = Listener.Accept();
    ASSERT_GE(Server, 0);
    if (!C.Sent.empty()) send(Server, C.Sent.data(), C.Sent.size(), MSG_NOSIGNAL);
    if (C.Reset) {
      linger Abort{1, 0};
      setsockopt(Server, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
    }
    close(Server);
    Listener.Accepted.clear();
    int Told = 0;
    Hooks.OnClosed = [&] { ++Told; };
    TRetryBoxScript Box(H, {});
    Read();
    EXPECT_EQ(Outcome, nntp::TOutcome::Closed) << C.What;
    EXPECT_EQ(Box.Shown, 0) << C.What;
    EXPECT_EQ(Told, 1) << C.What;
    EXPECT_TRUE(Conn.ClosedByServer()) << C.What;
    EXPECT_EQ(LogLines().back(), "*** The server closed the connection") << C.What;
    Hooks.OnClosed = nullptr;
  }
}

TEST_F(ServerLine, EscDuringTheWaitGivesUpAsNoWithoutTheBox) {
  nettest::TReadTimeout Long{30s};
  int Calls = 0;
  net::SetTcpWaitHook([&] { return ++Calls == 3; });
  TRetryBoxScript Box(H, {});
  const auto Start = std::chrono::steady_clock::now();
  Read();
  EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 1s);
  net::SetTcpWaitHook(nullptr);
  EXPECT_EQ(Box.Shown, 0);
}

TEST_F(ServerLine, AnEndSignalWhileTheBoxIsUpGivesUpInsteadOfHalting) {
  sys::CatchEndSignals();
  bool Saved = false;
  Hooks.OnCancel = [&] { Saved = true; };
  // The signal comes while the box waits for an answer; the box ends as
  // cancelled, which must not halt the program.
  H.Driver.SetStarvedHandler([&] {
    if (sys::EndSignalReceived()) return false;
    raise(SIGTERM);
    return true;
  });
  Read();
  EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
  H.Driver.SetStarvedHandler(nullptr);
  sys::ClearEndSignal();
  signal(SIGTERM, SIG_DFL);
  EXPECT_FALSE(Saved);
}

TEST_F(ServerLine, LogsTrafficQuotedOnlyWhenVerboseOrAsked) {
  struct TCase {
    const char* What;
    bool Verbose;
    bool AlwaysLog;
    std::vector<std::string> Logged;
  };
  const TCase Cases[] = {
      // Terse: nothing of the conversation shows.
      {"terse", false, false, {}},
      // Terse, but the caller asks for the line (the greeting).
      {"terse, always", false, true, {"R:\"200 hello world\""}},
      // Verbose: what was sent and what came back, each in double quotes.
      {"verbose", true, false, {"S:\"MODE READER\"", "R:\"200 hello world\""}},
  };
  for (const TCase& C : Cases) {
    const int Before = Terminal->LineCount();
    Hooks.Verbose = C.Verbose;
    Conn.WriteLine("MODE READER");
    EXPECT_EQ(Pair.Received(50ms), "MODE READER\r\n") << C.What;
    Pair.Send("200 hello world\r\n");
    EXPECT_EQ(Read(C.AlwaysLog), "200 hello world") << C.What;
    std::vector<std::string> Logged;
    for (int I = Before; I < Terminal->LineCount(); ++I) Logged.push_back(Terminal->Line(I));
    EXPECT_EQ(Logged, C.Logged) << C.What;
  }
}

TEST_F(ServerLine, ALineGivenUpLogsNoLineTheServerNeverSent) {
  Hooks.Verbose = true;
  TRetryBoxScript Box(H, {ui::kbAltN});
  Read();
  EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

// A greeting given up on was logged as R:".", a line the server never sent.
TEST_F(ServerLine, ALineLoggedAlwaysIsNotLoggedWhenNoneCame) {
  TRetryBoxScript Box(H, {ui::kbAltN});
  EXPECT_EQ(Read(true), ".");
  EXPECT_EQ(Outcome, nntp::TOutcome::GivenUp);
  EXPECT_EQ(LogLines(), std::vector<std::string>{});
}

TEST_F(ServerLine, WriteSendsOneLineOnlyAndNotesACut) {
  struct TCase {
    const char* What;
    std::string Text;
    std::string Sent;
    bool Cut;
  };
  const TCase Cases[] = {
      // An ordinary command goes as it is, with CR LF.
      {"plain", "GROUP ravlok.test", "GROUP ravlok.test\r\n", false},
      // An empty line is only the line end.
      {"empty", "", "\r\n", false},
      // A second command behind CR LF is never sent.
      {"CR LF inside", "GROUP a\r\nQUIT", "GROUP a\r\n", true},
      // A bare CR or LF counts as a line end too.
      {"bare CR", "XHDR subject\rPOST", "XHDR subject\r\n", true},
      {"bare LF", "ARTICLE 1\nQUIT", "ARTICLE 1\r\n", true},
      // A line end right at the start leaves an empty line.
      {"leading LF", "\nQUIT", "\r\n", true},
  };
  Hooks.Verbose = true;
  for (const TCase& C : Cases) {
    const int Before = Terminal->LineCount();
    Conn.WriteLine(C.Text);
    EXPECT_EQ(Pair.Received(50ms), C.Sent) << C.What;
    std::vector<std::string> Logged;
    for (int I = Before; I < Terminal->LineCount(); ++I) Logged.push_back(Terminal->Line(I));
    const std::string Quoted = "S:\"" + C.Sent.substr(0, C.Sent.size() - 2) + "\"";
    if (C.Cut) {
      ASSERT_EQ(Logged.size(), 2u) << C.What;
      EXPECT_EQ(Logged[0].substr(0, 4), "*** ") << C.What;
      EXPECT_EQ(Logged[1], Quoted) << C.What;
    } else {
      EXPECT_EQ(Logged, std::vector<std::string>{Quoted}) << C.What;
    }
  }
}

// Every cell of the screen is a printable glyph: no C0 control, DEL or C1
// control code point reaches the terminal.
std::string RawControlCells(const testing_support::TUiHarness& H) {
  std::string Found;
  const ui::TPoint Size = H.Driver.Size();
  for (int Y = 0; Y < Size.y; ++Y)
    for (int X = 0; X < Size.x; ++X) {
      const char32_t Ch = H.Driver.CellAt(X, Y).Ch;
      if (Ch < 32 || Ch == 127 || (Ch >= 0x80 && Ch <= 0x9F))
        Found += "(" + std::to_string(X) + "," + std::to_string(Y) + ")=" + std::to_string(Ch) + " ";
    }
  return Found;
}

TEST_F(ServerLine, ControlAndHighBytesFromAServerShowAsGlyphsInTheLog) {
  struct TCase {
    const char* Scenario;
    std::string GreetingBytes;  // what the greeting must hold, byte for byte
  };
  const TCase Cases[] = {
      // NUL, BEL, BS, ESC sequences, SO, DEL.
      {"control",
       "\x00nul \x01soh \x07"
       "bel \x08"
       "bs \x1b[2J\x1b]0;pwned\x07 \x0e\x7f del"s},
      // Code page 437 art, UTF-8 and C1 bytes.
      {"highbytes", "caf\xe9 \xc3\xa9t\xc3\xa9 \x80\x9b\xff ready"s},
  };
  Hooks.Verbose = true;
  for (const TCase& C : Cases) {
    nettest::TNntpPeer Peer(C.Scenario);
    ASSERT_NE(Peer.Port, 0) << C.Scenario;
    nettest::TReadTimeout Slow{5s};
    Use(nettest::OpenTo("127.0.0.1", Peer.Port));
    ASSERT_NE(Conn.Handle(), 0) << C.Scenario;
    Read(true);
    Conn.WriteLine("MODE READER");
    Read();
    Conn.Close();

    // The log keeps the server's bytes as they came ...
    EXPECT_TRUE(Logged("R:\"200 " + C.GreetingBytes + "\"")) << C.Scenario;
    // ... and the screen shows each as a glyph, with the log window whole.
    H.Run();
    EXPECT_EQ(RawControlCells(H), "") << C.Scenario;
    EXPECT_TRUE(H.Shows("Connection Log")) << C.Scenario;
    EXPECT_TRUE(H.Shows("R:\"200 ")) << C.Scenario;
  }
}

}  // namespace
