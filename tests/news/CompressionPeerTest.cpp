/*
 * Connects the reader to a scripted news server and compares what it lists, logs and sends with
 * compression on, off or refused. TCompressedReader starts the peer and then the application. The
 * tests drive the application with commands and keys, then check its open list through Rows, its
 * own log through Logged and LoggedCounts, and the peer's log for the commands that arrived. Rows
 * has nothing to return until a list is open, and the byte counts are logged only when a
 * compressed session ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "config/Commands.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "support/NewsConn.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TlsTestSupport.h"
#include "ui/core/Keys.h"
#include "ui/editor/Editor.h"
#include "ui/editor/Terminal.h"

// The whole reader against scripted peers that offer COMPRESS DEFLATE
// (tests/peers/nntp_peer.py, Python's zlib with raw windows): the same
// lists however the compressed replies are cut, reading and posting, a
// damaged or cut stream, refusals, TLS below it, and no compression where
// a password may still follow.
namespace {

using namespace std::chrono_literals;
using articletest::Logged;
using articletest::LoggedStarting;
using articletest::LogLines;
using articletest::TReaderApp;
using nettest::TNntpPeer;
using nettest::TPeerTls;

constexpr const char* Threads = "ravlok.peer.threads";
constexpr const char* List = "ravlok.peer.list";
constexpr const char* Big = "ravlok.peer.big";
// Settings text for the uncompressed runs. Passing no settings leaves compression on, which the
// other runs rely on.
const std::string Off = "compression = no\n";
const std::string CompressionOn = "--- Compression on (DEFLATE)";

// Joins the fields of each article into one string, so two lists compare in a single check and a
// mismatch prints readable rows. No open list and an empty list both give an empty vector, so
// callers also check the size or that it isn't empty.
std::vector<std::string> Rows(const news::TNewsState& state) {
  std::vector<std::string> rows;
  if (!state.Reading.Articles) return rows;
  for (int i = 0; i < state.Reading.Articles->Count(); ++i) {
    const news::TArticleRec* a = state.Reading.Articles->Article(i);
    rows.push_back(std::to_string(a->Number) + "|" + a->ListText + "|" + a->Author + "|" + a->MessageId);
  }
  return rows;
}

// The peer and the reader connected to it, the peer outliving the reader.
struct TCompressedReader {
  TCompressedReader(const std::string& scenario, const std::string& group, const std::string& settings = "",
                    const TPeerTls& tls = {})
      : Peer(scenario, tls),
        App((tls.Implicit ? "nntps://" : "") + Peer.Server(), {{group, {}}}, {}, settings) {}
  // Members are built in the order they are declared, and App's initializer calls Peer.Server(),
  // so Peer has to stay first.
  TNntpPeer Peer;
  TReaderApp App;
};

// The counts of "--- Compressed connection: W bytes received, I after
// inflating", as numbers; {0, 0} when that line is not there.
std::pair<long long, long long> LoggedCounts() {
  std::string line = LoggedStarting("--- Compressed connection: ");
  std::string digits[2];
  int n = 0;
  // Commas are skipped, and the first space after a digit moves on to the second number. "1,234
  // bytes received, 5,678 after inflating" gives "1234" and "5678". Spaces before the first digit
  // change nothing, and n stops at 1, inside the array.
  for (char c : line) {
    if (c >= '0' && c <= '9')
      digits[n] += c;
    else if (c == ' ' && !digits[n].empty() && n == 0)
      n = 1;
  }
  // Also covers a missing line, which comes back empty; std::stoll would throw on an empty string.
  if (digits[0].empty() || digits[1].empty()) return {0, 0};
  return {std::stoll(digits[0]), std::stoll(digits[1])};
}

// Runs each scenario twice against a fresh peer, first with compression off. The rows of that
// plain run are the expected result for the compressed one, so no list is written out here.
TEST(CompressionPeer, ListsTheSameArticlesHoweverTheCompressedRepliesAreCut) {
  nettest::TReadTimeout timeout{10s};
  struct TCase {
    const char* What;
    const char* Scenario;
    const char* Group;
  };
  const TCase cases[] = {
      {"each reply one flushed block", "compress", List},
      {"each reply two blocks, a line split between them", "compresssplit", List},
      {"each block split across many reads", "compressdribble", Threads},
      {"a reply of 5,000 overview lines in one block", "compress", Big},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> plain;
    {
      TCompressedReader r(c.Scenario, c.Group, Off);
      ASSERT_TRUE(r.App.Connected()) << r.Peer.Log();
      r.App.Open();
      plain = Rows(r.App.H.State());
      EXPECT_FALSE(Logged(CompressionOn));
      EXPECT_EQ(r.Peer.Log().find("C: COMPRESS"), std::string::npos) << "RAVLOK.INI turned it off";
    }
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(plain.empty());
    TCompressedReader r(c.Scenario, c.Group);
    ASSERT_TRUE(r.App.Connected()) << r.Peer.Log();
    EXPECT_TRUE(Logged(CompressionOn));
    EXPECT_TRUE(net::TcpIsCompressed(r.App.H.State().Session.Conn->Handle()));
    r.App.Open();
    EXPECT_EQ(Rows(r.App.H.State()), plain);
    r.App.Command(config::cmDone);
    // Disconnecting sends QUIT and makes the application log the byte counts that are read below.
    r.App.Command(config::cmDisconnect);
    EXPECT_FALSE(r.App.H.State().Session.Connected);
    // The peer took the compressed commands as the plain ones.
    EXPECT_TRUE(r.Peer.WaitForLog("C: QUIT"));
    const std::string log = r.Peer.Log();
    const size_t on = log.find("-- compression on\n");
    ASSERT_NE(on, std::string::npos) << log;
    // MODE READER has to go out before compression starts. If it was never sent, find returns
    // npos, which is larger than any offset, so the check fails then too.
    EXPECT_LT(log.find("C: MODE READER\n"), on);
    // Searching from the switch onwards shows that these commands were sent after compression
    // began.
    EXPECT_NE(log.find("C: OVER ", on), std::string::npos) << log;
    EXPECT_NE(log.find("C: QUIT", on), std::string::npos) << log;
    const auto [wire, inflated] = LoggedCounts();
    EXPECT_GT(wire, 0) << LoggedStarting("--- Compressed");
    EXPECT_LT(wire, inflated);
  }
}

TEST(CompressionPeer, AnArticleIsReadAndAFollowUpPostedOverTheCompressedConnection) {
  nettest::TReadTimeout timeout{10s};
  TCompressedReader r("compress", List);
  TReaderApp& a = r.App;
  ASSERT_TRUE(a.Connected());
  ASSERT_TRUE(Logged(CompressionOn));
  a.H.App->Desktop->Destroy(a.Recorder);
  // The fixture still holds this pointer after the object is destroyed, so it is cleared.
  a.Recorder = nullptr;
  a.Open();
  a.Key(ui::kbEnter);
  ASSERT_NE(a.H.State().Reading.CurrentArticleWindow, nullptr);
  const int32_t number = a.H.State().Reading.Articles->Article(0)->Number;
  EXPECT_TRUE(a.H.Shows("Subject: Article " + std::to_string(number)));
  EXPECT_TRUE(a.H.Shows(".A line that began with a dot.")) << a.H.Driver.ScreenText();

  a.Key(ui::kbAltF);
  ASSERT_TRUE(a.H.State().Reading.FollowUpPrepared);
  // The second line is a single dot, which would end the article early if it were sent as typed.
  a.H.Driver.PushText("A reply sent through the compressor.\r.\r");
  // Alt-O, Post in the dialog, and OK to the box that says it went.
  a.H.RunSteps({[&] { a.H.Driver.PushKey(ui::kbAltO); }, [&] { a.H.Driver.PushKey(ui::kbEnter); },
                [&] { a.H.Driver.PushKey(ui::kbEnter); }});
  ASSERT_TRUE(r.Peer.WaitForLog("S: 240 article posted ok"));
  const std::string log = r.Peer.Log();
  // If compression never started, the inner find gives npos and the outer search, starting there,
  // gives npos too, so the one assertion below catches both cases.
  const size_t post = log.find("C: POST\n", log.find("-- compression on\n"));
  ASSERT_NE(post, std::string::npos) << log;
  EXPECT_NE(log.find("C: A reply sent through the compressor.\n", post), std::string::npos) << log;
  // RFC 3977 3.1.1: the body's leading dot went doubled.
  EXPECT_NE(log.find("C: ..\n", post), std::string::npos) << log;
  EXPECT_FALSE(a.H.Shows("Posting failed"));
}

TEST(CompressionPeer, ADamagedOrCutStreamEndsTheSessionWithABox) {
  nettest::TReadTimeout timeout{5s};
  for (const char* scenario : {"compressgarbage", "compresscut"}) {
    SCOPED_TRACE(scenario);
    TCompressedReader r(scenario, List);
    ASSERT_TRUE(r.App.Connected());
    ASSERT_TRUE(Logged(CompressionOn));
    std::vector<std::string> screens;
    // The command is only queued here. RunSteps carries it out, and the step copies the screen
    // while the box is up, before Enter closes it.
    r.App.H.Driver.PushCommand(config::cmArticleList);
    r.App.H.RunSteps({[&] {
      screens.push_back(r.App.H.Driver.ScreenText());
      r.App.H.Driver.PushKey(ui::kbEnter);
    }});
    r.App.H.Run();
    ASSERT_EQ(screens.size(), 1u);
    // The box wraps its text.
    EXPECT_NE(screens[0].find("The compressed connection from the"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("news server was damaged."), std::string::npos) << screens[0];
    EXPECT_EQ(screens[0].find("Retry?"), std::string::npos) << "nothing to retry";
    EXPECT_TRUE(Logged("*** The compressed connection from the news server was damaged"));
    EXPECT_FALSE(r.App.H.State().Session.Connected) << "the session ended";
    // The byte counts are logged even when the stream broke, not just after a normal disconnect.
    EXPECT_FALSE(LoggedStarting("--- Compressed connection: ").empty());
  }
}

TEST(CompressionPeer, ARefusalLeavesTheConnectionUncompressedWithOneVerboseLine) {
  nettest::TReadTimeout timeout{5s};
  struct TCase {
    const char* Scenario;
    const char* Line;
  };
  const TCase cases[] = {
      {"compress502", "--- Compression refused by the server (502 compression not permitted)"},
      {"compress403", "--- Compression refused by the server (403 compression unavailable)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scenario);
    TCompressedReader r(c.Scenario, List, "");
    ASSERT_TRUE(r.App.Connected());
    EXPECT_FALSE(net::TcpIsCompressed(r.App.H.State().Session.Conn->Handle()));
    EXPECT_FALSE(Logged(CompressionOn));
    EXPECT_FALSE(Logged(c.Line)) << "only the verbose log says so";
    r.App.Open();
    EXPECT_EQ(Rows(r.App.H.State()).size(), 38u);
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Scenario) + " verbose");
    TCompressedReader r(c.Scenario, List, "");
    ASSERT_TRUE(r.App.Connected());
    // The first connection was made with verbose off, so the reader has to reconnect for the
    // refusal to be logged.
    r.App.H.State().Session.Hooks.Verbose = true;
    r.App.Command(config::cmDisconnect);
    r.App.Command(config::cmConnect);
    r.App.H.State().Session.Hooks.Verbose = false;
    ASSERT_TRUE(r.App.H.State().Session.Connected);
    EXPECT_TRUE(Logged(c.Line));
    // A session that was never compressed logs no byte counts when it ends.
    EXPECT_TRUE(LoggedStarting("--- Compressed connection").empty());
  }
}

TEST(CompressionPeer, RunsInsideTls) {
  if (!nettest::TTestCa::Get().Ready()) GTEST_SKIP() << "no test certificates (is openssl installed?)";
  // Has to exist before the reader is built, because the reader connects while it is being
  // constructed.
  nettest::TTrustTestCa trust;
  nettest::TReadTimeout timeout{10s};
  TCompressedReader r("compresssplit", List, "", nettest::TTestCa::Get().Peer("server", true));
  ASSERT_TRUE(r.App.Connected()) << r.Peer.Log();
  EXPECT_TRUE(r.App.H.State().Session.Conn->Encrypted());
  EXPECT_TRUE(net::TcpIsCompressed(r.App.H.State().Session.Conn->Handle()));
  const std::vector<std::string> lines = LogLines();
  // lines.size() stands for "not found". With 10 lines, TLS at 3 and no compression line, 3 < 10
  // passes and the assertion on compressed then fails at 10 < 10. A missing TLS line already fails
  // the first check.
  size_t tls = lines.size(), compressed = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("--- Connected with TLS", 0) == 0) tls = i;
    if (lines[i] == CompressionOn) compressed = i;
  }
  EXPECT_LT(tls, compressed);
  ASSERT_LT(compressed, lines.size());
  r.App.Open();
  EXPECT_EQ(Rows(r.App.H.State()).size(), 38u);
}

// Under RFC 8054 a client can no longer log in once compression is active, so the reader must
// settle the login before it sends COMPRESS. The same scenario is run with and without a stored
// login.
TEST(CompressionPeer, CompressesOnlyOnceNoPasswordCanFollow) {
  nettest::TReadTimeout timeout{5s};
  {
    // With the login at hand: AUTHINFO first, then COMPRESS.
    TNntpPeer peer("compresslogin");
    ASSERT_TRUE(peer.Started);
    testing_support::TTempDir home;
    // HOME and the .netrc in it must be ready before TReaderApp is built, since the login is
    // needed while it connects.
    testing_support::TScopedEnv homeEnv{"HOME", home.Path()};
    testing_support::WriteTestFile(home.File(".netrc"), "machine 127.0.0.1 login ravlok password sesame\n");
    chmod(home.File(".netrc").c_str(), 0600);
    TReaderApp a(peer.Server(), {{List, {}}});
    ASSERT_TRUE(a.Connected()) << peer.Log();
    EXPECT_TRUE(Logged(CompressionOn));
    const std::string log = peer.Log();
    // 281 is the server's reply accepting the login.
    const size_t accepted = log.find("S: 281 ");
    const size_t compress = log.find("C: COMPRESS DEFLATE\n");
    ASSERT_NE(accepted, std::string::npos) << log;
    EXPECT_LT(accepted, compress) << log;
    a.Open();
    EXPECT_EQ(Rows(a.H.State()).size(), 38u);
  }
  {
    // Without one, a 480 may yet ask for it: no COMPRESS.
    TNntpPeer peer("compresslogin");
    ASSERT_TRUE(peer.Started);
    testing_support::TTempDir home;
    // An empty home directory keeps a .netrc of whoever runs the tests from supplying a login.
    testing_support::TScopedEnv homeEnv{"HOME", home.Path()};
    TReaderApp a(peer.Server(), {{List, {}}});
    ASSERT_TRUE(a.Connected()) << peer.Log();
    EXPECT_FALSE(Logged(CompressionOn));
    EXPECT_EQ(peer.Log().find("C: COMPRESS"), std::string::npos) << peer.Log();
  }
}

}  // namespace
