/*
 * Checks where a session gets its login from and what the wire, the log and the screen show of it.
 * A session test starts a peer, points an app at it and scripts the answers to boxes before the
 * call that may raise them, since Connect and NewsCommand return only after the boxes have been
 * answered. Shown() then tells how many answers were used, and 0 means that nobody was asked. The
 * two Netrc tests need no peer: they write small files and hand them straight to LookupNetrc.
 */
#include <gtest/gtest.h>

#include "SessionFixture.h"
#include "edit/EditorDialogs.h"
#include "news/Login.h"
#include "news/Netrc.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "support/NewsConn.h"
#include "support/TlsTestSupport.h"

// Logging in to the news server: from ~/.netrc, from the Server Login
// dialog, after a 480 in the middle of a session, and what a refused or
// cancelled login does. Against the scripted peer, whose user "ravlok" has
// the password "open sesame".
namespace {

using namespace std::chrono_literals;
using nettest::TNntpPeer;
using nettest::TTestCa;
using newstest::TScreenAnswers;
using newstest::TSessionApp;

// Eleven characters with a blank among them, so ~/.netrc has to quote it and the dialog shows
// eleven asterisks for it.
constexpr const char* Secret = "open sesame";
// The entry names the bare host, without the port the peer listens on, and is found for it all the
// same.
const std::string GoodNetrc = "machine 127.0.0.1 login ravlok password \"open sesame\"\n";

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t N = 0;
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

// Each line gets its own line end, so a search text that ends in "\n" matches only where a log
// line ends, not in the middle of a longer one.
std::string Joined(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& Line : Lines) Text += Line + "\n";
  return Text;
}

struct LoginTest : testing::Test {
  // Applies to the tests that talk to a peer; the Netrc tests below use plain TEST and do without
  // it.
  nettest::TReadTimeout Timeout{5s};
};

TEST_F(LoginTest, NetrcLoginAtConnectNeedsNoDialogAndNeverShowsThePassword) {
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  App.WriteNetrc(GoodNetrc);
  App.State.Session.Hooks.Verbose = true;
  TScreenAnswers None(App.H, {});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
  EXPECT_EQ(None.Shown(), 0u) << "no dialog, no box";
  const std::string Log = Joined(App.LogLines());
  EXPECT_TRUE(Contains(Log, "S:\"AUTHINFO USER ravlok\"\n")) << Log;
  // Eight asterisks stand for a password of eleven characters, so the log does not give its length
  // away either.
  EXPECT_TRUE(Contains(Log, "S:\"AUTHINFO PASS ********\"\n")) << Log;
  EXPECT_TRUE(Contains(Log, "--- Logged in as ravlok\n")) << Log;
  EXPECT_FALSE(Contains(Log, Secret)) << Log;
  // Logged in before anything a reader does: GROUP goes through at once.
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "211 3 1 3 ravlok.test");
  // The capabilities after the login: AUTHINFO no longer listed.
  EXPECT_FALSE(App.State.Session.Conn->Capabilities.Has("AUTHINFO"));
  // On a plain connection the password did go over the wire in the clear:
  // the capture sees it (compare the TLS test below).
  EXPECT_TRUE(Contains(Peer.Captured(), std::string("AUTHINFO PASS ") + Secret + "\r\n"));
  news::Disconnect(App.State);
  // Conn is still read after Disconnect: the object has to outlive the connection, with the login
  // taken out of it.
  EXPECT_TRUE(App.State.Session.Conn->LoginUser.empty());
  EXPECT_TRUE(App.State.Session.Conn->LoginPassword.Empty()) << "wiped on disconnect";
}

TEST_F(LoginTest, Reply480LogsInWithTheDialogAndRepeatsTheCommand) {
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_FALSE(App.State.Session.Conn->LoggedIn) << "no login known: none at connect";

  std::string Reply;
  // Types into the dialog, then looks at it before Ok.
  std::string Typed;
  // The first step types but does not press Enter, so the dialog is still open when the second
  // step copies the screen. Only then does Enter accept the login, which lets NewsCommand go on
  // and repeat the GROUP.
  TScreenAnswers Steps(App.H, {[&](ui::TMemoryDriver& D) {
                                 D.PushText("ravlok");
                                 D.PushKey(ui::kbTab);
                                 D.PushText(Secret);
                               },
                               [&](ui::TMemoryDriver& D) {
                                 Typed = D.ScreenText();
                                 D.PushKey(ui::kbEnter);
                               }});
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "211 3 1 3 ravlok.test");
  // Two steps for a single dialog: Shown() counts the answers played, not the boxes.
  ASSERT_EQ(Steps.Shown(), 2u);
  EXPECT_TRUE(Contains(Steps.Screens[0], "Server Login")) << Steps.Screens[0];
  EXPECT_TRUE(Contains(Steps.Screens[0], "Log in to 127.0.0.1")) << Steps.Screens[0];
  EXPECT_TRUE(Contains(Typed, "ravlok")) << Typed;
  EXPECT_TRUE(Contains(Typed, "***********")) << Typed;
  EXPECT_FALSE(Contains(Typed, Secret)) << Typed;
  EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
  EXPECT_TRUE(App.Logged("--- Logged in as ravlok"));
  const std::string Log = Peer.Log();
  const size_t First = Log.find("C: GROUP ravlok.test\nS: 480");
  ASSERT_NE(First, std::string::npos) << Log;
  // Searching from First onwards proves the order: the refused GROUP, then the login, then the
  // GROUP that is answered 211.
  EXPECT_NE(Log.find("C: AUTHINFO USER ravlok", First), std::string::npos) << Log;
  EXPECT_NE(Log.find("C: GROUP ravlok.test\nS: 211", First + 1), std::string::npos) << Log;
}

TEST_F(LoginTest, LoginIn480MiddleOfAFetchRepeatsOnlyTheRefusedCommand) {
  TNntpPeer Peer("midfetch");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  // Written only after Connect, so the login must look the file up when the 480 arrives; entries
  // read at connect time would not hold it.
  App.WriteNetrc(GoodNetrc);
  TScreenAnswers None(App.H, {});
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "211 3 1 3 ravlok.test");
  Reply = testing_support::NewsCommand(App.State, "XHDR Subject 1-3");
  EXPECT_EQ(Reply, "221 Header follows");
  const std::vector<std::string> Subjects = testing_support::NewsBlock(App.State);
  EXPECT_EQ(Subjects, (std::vector<std::string>{"1 First subject", "2 Second subject", "3 Third subject"}));
  EXPECT_EQ(None.Shown(), 0u) << "the login came from ~/.netrc";
  const std::string Log = Peer.Log();
  // GROUP once, XHDR twice: refused, then repeated after the login.
  EXPECT_EQ(Log.find("C: GROUP"), Log.rfind("C: GROUP")) << Log;
  EXPECT_NE(Log.find("C: XHDR Subject 1-3\nS: 480"), std::string::npos) << Log;
  // The capabilities are asked for again right after the login, since a server may offer others
  // once the user is known.
  EXPECT_NE(Log.find("S: 281 Authentication accepted\nC: CAPABILITIES"), std::string::npos) << Log;
  EXPECT_NE(Log.find("C: XHDR Subject 1-3\nS: 221"), std::string::npos) << Log;
}

// ARTICLE answered 480: the login comes from ~/.netrc and the article is
// asked for again and read whole.
TEST_F(LoginTest, ArticleAnswered480IsReadAfterTheLogin) {
  TNntpPeer Peer("articlelogin");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  App.WriteNetrc(GoodNetrc);
  TScreenAnswers None(App.H, {});
  edit::TEditState editing;
  ASSERT_TRUE(news::LoadArticle(App.State, 57, " 57 Article 57", editing));
  ASSERT_NE(App.State.Reading.CurrentArticleWindow, nullptr);
  App.H.Run();
  EXPECT_TRUE(App.H.Shows("First body line of article 57.")) << App.H.Driver.ScreenText();
  EXPECT_EQ(None.Shown(), 0u) << "the login came from ~/.netrc";
  const std::string Log = Peer.Log();
  EXPECT_NE(Log.find("C: ARTICLE 57\nS: 480"), std::string::npos) << Log;
  EXPECT_NE(Log.find("C: ARTICLE 57\nS: 220"), std::string::npos) << Log;
}

TEST_F(LoginTest, RefusedPasswordSaysSoAndOffersTheDialogAgain) {
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  App.WriteNetrc("machine 127.0.0.1 login ravlok password wrong\n");
  // Both steps are played inside Connect: Enter closes the message about the refusal, then the
  // dialog needs only the password because the user is already filled in.
  TScreenAnswers Steps(App.H, {TScreenAnswers::Press(ui::kbEnter), TScreenAnswers::PasswordOnly(Secret)});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
  ASSERT_EQ(Steps.Shown(), 2u);
  EXPECT_TRUE(Contains(Steps.Screens[0], "The news server refused the")) << Steps.Screens[0];
  EXPECT_TRUE(Contains(Steps.Screens[0], "481 Authentication failed")) << Steps.Screens[0];
  // The dialog comes back with the user filled in and the focus on Password.
  EXPECT_TRUE(Contains(Steps.Screens[1], "Server Login")) << Steps.Screens[1];
  EXPECT_TRUE(Contains(Steps.Screens[1], "ravlok")) << Steps.Screens[1];
  EXPECT_TRUE(App.Logged("*** Login to news server refused: 481 Authentication failed"));
  EXPECT_TRUE(App.Logged("--- Logged in as ravlok"));
  // The bad password is itself the word searched for, so no message logged on this path may use
  // that word.
  EXPECT_FALSE(Contains(Joined(App.LogLines()), "wrong"));
}

TEST_F(LoginTest, CancelEndsTheConnection) {
  // At connect: MODE READER wants a login; Cancel drops the connection.
  {
    // This half has a scope of its own, so its peer and app are gone before the second half sets
    // up new ones.
    TNntpPeer Peer("loginfirst");
    ASSERT_TRUE(Peer.Started);
    TSessionApp App(Peer.Server(), newstest::OwnState);
    TScreenAnswers Steps(App.H, {TScreenAnswers::Press(ui::kbEsc)});
    news::Connect(App.State);
    EXPECT_FALSE(App.State.Session.Connected);
    EXPECT_FALSE(App.State.Session.Conn->IsOpen());
    EXPECT_EQ(Steps.Shown(), 1u);
    // Waiting for the close makes the next check final: once the client has gone, no AUTHINFO can
    // still arrive in the peer's log.
    EXPECT_TRUE(Peer.WaitForLog("-- client closed"));
    EXPECT_EQ(Peer.Log().find("C: AUTHINFO"), std::string::npos) << Peer.Log();
    EXPECT_TRUE(App.Logged("*** Login to news server cancelled"));
  }
  // In a session: the command fails at once, later 480s ask nothing more,
  // and the session ends once the command is done.
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  // Connect leaves a broadcast behind; it is taken away here so that the pending event looked at
  // below is the one the cancelled login caused.
  App.TakeNewsGroupsBroadcast();
  TScreenAnswers Steps(App.H, {TScreenAnswers::Press(ui::kbEsc)});
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "480 Authentication required");
  Reply = testing_support::NewsCommand(App.State, "ARTICLE 1");
  EXPECT_EQ(Reply, "480 Authentication required");
  EXPECT_EQ(Steps.Shown(), 1u);
  // The end of the session is queued as a command, not carried out inside NewsCommand, so the
  // second command above could still be sent and get its own 480.
  ASSERT_TRUE(App.H.App->HasPendingEvent());
  ui::TEvent Event;
  App.H.App->GetProgramEvent(Event);
  EXPECT_EQ(Event.What, ui::evCommand);
  EXPECT_EQ(Event.Message.Command, config::cmDisconnect);
}

TEST_F(LoginTest, NetrcReadableByOthersIsRefusedWithAMessage) {
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  // The same text that logs in elsewhere, so the file mode alone can be the reason for the
  // refusal.
  App.WriteNetrc(GoodNetrc, 0644);
  // The steps are used at different times: Enter closes the warning during Connect, and the login
  // waits for the dialog that GROUP brings up.
  TScreenAnswers Steps(App.H, {TScreenAnswers::Press(ui::kbEnter), TScreenAnswers::Login("ravlok", Secret)});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  // An unusable file does not stop the connect; the session just starts without a login.
  EXPECT_FALSE(App.State.Session.Conn->LoggedIn) << "its password was not used";
  ASSERT_EQ(Steps.Shown(), 1u);
  EXPECT_TRUE(Contains(Steps.Screens[0], "Your ~/.netrc can be read by")) << Steps.Screens[0];
  EXPECT_TRUE(App.Logged("*** ~/.netrc can be read by other users; its passwords are not used"));
  // The dialog stands in for it; the message is not shown twice in a run.
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "211 3 1 3 ravlok.test");
  ASSERT_EQ(Steps.Shown(), 2u);
  EXPECT_TRUE(Contains(Steps.Screens[1], "Server Login"));
}

// A Yes used to cover every later server of the run, and ~/.netrc's
// password for the next one went out in the clear without a question.
TEST_F(LoginTest, PasswordInTheClearIsAskedForEachServerAndEachSession) {
  TNntpPeer First("login"), Second("login");
  ASSERT_TRUE(First.Started && Second.Started);
  // One app serves all the steps, so an answer remembered from one session would show up as a
  // missing question in the next.
  TSessionApp App(First.Server(), newstest::OwnState);
  App.WriteNetrc(GoodNetrc);
  // The peers are on loopback, where a password is sent without a question, as the first test
  // shows; this makes them count as remote so that the question comes up.
  App.State.Session.LoopbackCountsAsRemote = true;
  struct TStep {
    const char* What;
    TNntpPeer* Peer;
    uint16_t Answer;  // to the question
    bool LoggedIn;
  };
  const TStep steps[] = {
      // No: nothing is sent and the connect is abandoned.
      {"the first server, No", &First, ui::KeyCodeForChar('n'), false},
      // Yes: the login goes ahead.
      {"the first server, Yes", &First, ui::kbEnter, true},
      // The next session with the same server asks again ...
      {"the first server again", &First, ui::kbEnter, true},
      // ... and so does one with another server; No there sends nothing.
      {"the second server, No", &Second, ui::KeyCodeForChar('n'), false},
      {"the second server, Yes", &Second, ui::kbEnter, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    App.Stored.Params.NewsServer.Set(step.Peer->Server());
    // Taken before Connect, because a peer's log grows over the steps. In both No steps it is 0
    // here and has to be 0 afterwards.
    const size_t logins = Count(step.Peer->Log(), "C: AUTHINFO PASS");
    TScreenAnswers Steps(App.H, {TScreenAnswers::Press(step.Answer)});
    news::Connect(App.State);
    ASSERT_EQ(Steps.Shown(), 1u) << "asked";
    EXPECT_TRUE(Contains(Steps.Screens[0], "not encrypted")) << Steps.Screens[0];
    EXPECT_EQ(App.State.Session.Conn->LoggedIn, step.LoggedIn);
    if (step.LoggedIn) {
      EXPECT_TRUE(step.Peer->WaitForLog("C: AUTHINFO PASS " + std::string(Secret))) << step.Peer->Log();
      news::Disconnect(App.State);
    } else {
      EXPECT_FALSE(App.State.Session.Connected);
      EXPECT_TRUE(App.Logged("*** No password sent in the clear; not logged in"));
      EXPECT_EQ(Count(step.Peer->Log(), "C: AUTHINFO PASS"), logins) << step.Peer->Log();
    }
    // Checked after both ways out: an abandoned connect and a regular Disconnect.
    EXPECT_FALSE(App.State.Session.ClearTextAgreed) << "forgotten with the session";
  }
}

// Setup may name another server while a session runs; a login asked for
// later goes by the server of the connection, never sending it the
// password ~/.netrc holds for the other.
TEST_F(LoginTest, ALoginInASessionGoesByTheServerOfItsConnection) {
  TNntpPeer Peer("login");
  ASSERT_TRUE(Peer.Started);
  TSessionApp App(Peer.Server(), newstest::OwnState);
  TScreenAnswers None(App.H, {});
  news::Connect(App.State);
  ASSERT_TRUE(App.State.Session.Connected);
  EXPECT_FALSE(App.State.Session.Conn->LoggedIn) << "no login known: none at connect";
  // Then Setup names another server, and ~/.netrc has logins for both.
  App.Stored.Params.NewsServer.Set("news.example.net");
  // Both entries have the same user, so only the password tells which of them was used; the one
  // for the other host must not turn up in the peer's log.
  App.WriteNetrc(GoodNetrc + "machine news.example.net login ravlok password elsewhere\n");
  std::string Reply;
  Reply = testing_support::NewsCommand(App.State, "GROUP ravlok.test");
  EXPECT_EQ(Reply, "211 3 1 3 ravlok.test");
  EXPECT_EQ(None.Shown(), 0u);
  EXPECT_EQ(Peer.Log().find("elsewhere"), std::string::npos) << Peer.Log();
}

TEST_F(LoginTest, OverTlsTheWireNeverHoldsThePassword) {
  if (!TTestCa::Get().Ready()) GTEST_SKIP() << "no test certificates (is openssl installed?)";
  nettest::TTrustTestCa Trust;
  // Without Implicit the connection starts in the clear and is switched over by STARTTLS; with it
  // TLS comes before the greeting.
  for (const bool Implicit : {false, true}) {
    SCOPED_TRACE(Implicit ? "nntps://" : "STARTTLS");
    TNntpPeer Peer("starttls", TTestCa::Get().Peer("server", Implicit));
    ASSERT_TRUE(Peer.Started);
    TSessionApp App((Implicit ? "nntps://" : "") + Peer.Server(), newstest::OwnState);
    App.WriteNetrc(GoodNetrc);
    App.State.Session.Hooks.Verbose = true;
    App.State.Session.LoopbackCountsAsRemote = true;  // TLS needs no question
    TScreenAnswers None(App.H, {});
    news::Connect(App.State);
    ASSERT_TRUE(App.State.Session.Connected);
    EXPECT_TRUE(App.State.Session.Conn->LoggedIn);
    EXPECT_EQ(None.Shown(), 0u);
    // The peer logs what it has decrypted. Waiting for the password there makes sure it has been
    // sent before the captured bytes are searched for it.
    EXPECT_TRUE(Peer.WaitForLog(std::string("C: AUTHINFO PASS ") + Secret)) << "the peer got it";
    const std::string Wire = Peer.Captured();
    // An empty capture would let the two checks below pass without proving anything.
    EXPECT_FALSE(Wire.empty());
    EXPECT_FALSE(Contains(Wire, Secret));
    // For STARTTLS this covers the part before the switch too: the login must not begin while the
    // connection is still in the clear.
    EXPECT_FALSE(Contains(Wire, "AUTHINFO"));
    EXPECT_FALSE(Contains(Joined(App.LogLines()), Secret));
    EXPECT_TRUE(App.Logged("S:\"AUTHINFO PASS ********\""));
  }
}

TEST(Netrc, FindsTheHostsLogin) {
  struct TCase {
    const char* What;
    std::string Text;
    const char* Host;
    news::TNetrcOutcome Outcome;
    const char* Login;
    const char* Password;
  };
  using news::TNetrcOutcome;
  // Found needs both a login and a password; with "machine h login u" the outcome is NoEntry, yet
  // Login still holds "u". A machine entry wins over default wherever it stands, and between two
  // entries for h the first gives "a" and "1". A macdef body runs up to the next blank line, so
  // the entry inside it is passed over and "u" is found after it. Within quotes a backslash keeps
  // the next quote as text.
  const TCase Cases[] = {
      {"one line", "machine news.example.net login ada password s3cret\n", "news.example.net",
       TNetrcOutcome::Found, "ada", "s3cret"},
      {"host names compare without case", "machine News.Example.NET login ada password x", "news.example.net",
       TNetrcOutcome::Found, "ada", "x"},
      {"spread over lines, with comments",
       "# logins\nmachine other login bob password b\n\nmachine news\n  login ada # me\n  password a\n",
       "news", TNetrcOutcome::Found, "ada", "a"},
      {"the first entry for a host wins", "machine h login a password 1 machine h login b password 2", "h",
       TNetrcOutcome::Found, "a", "1"},
      {"default when no machine matches", "machine other login bob password b default login any password d",
       "news", TNetrcOutcome::Found, "any", "d"},
      {"a machine beats the default", "default login any password d machine news login ada password a",
       "news", TNetrcOutcome::Found, "ada", "a"},
      {"quoted password with blanks and escapes", "machine h login u password \"a b\\\"c\"", "h",
       TNetrcOutcome::Found, "u", "a b\"c"},
      {"account is skipped", "machine h login u account acct password p", "h", TNetrcOutcome::Found, "u",
       "p"},
      {"macdef bodies are skipped",
       "macdef init\nmachine h login evil password e\n\nmachine h login u password p", "h",
       TNetrcOutcome::Found, "u", "p"},
      {"another host only", "machine other login bob password b", "news", TNetrcOutcome::NoEntry, "", ""},
      {"a login without a password", "machine h login u", "h", TNetrcOutcome::NoEntry, "u", ""},
      {"a password without a login", "machine h password p", "h", TNetrcOutcome::NoEntry, "", ""},
      {"cut short after a keyword", "machine h login", "h", TNetrcOutcome::NoEntry, "", ""},
      {"a quote that never closes", "machine h login u password \"p q", "h", TNetrcOutcome::Found, "u",
       "p q"},
      {"a macdef that never ends", "machine h login u password p macdef m\nmachine h", "h",
       TNetrcOutcome::Found, "u", "p"},
      {"empty file", "", "h", TNetrcOutcome::NoEntry, "", ""},
  };
  testing_support::TTempDir Dir;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Path = Dir.File("netrc");
    testing_support::WriteTestFile(Path, C.Text);
    // Set by hand because the mode of a new file depends on the umask, and one open to others
    // would give Unsafe in place of the outcome under test.
    chmod(Path.c_str(), 0600);
    const news::TNetrcLookup Found = news::LookupNetrc(Path, C.Host);
    EXPECT_EQ(Found.Outcome, C.Outcome) << C.Text;
    EXPECT_EQ(Found.Login, C.Login) << C.Text;
    EXPECT_EQ(Found.Password.View(), C.Password) << C.Text;
  }
}

TEST(Netrc, RefusesAFileOthersCanReadAndWhatIsNoFile) {
  struct TCase {
    const char* What;
    mode_t Mode;
    news::TNetrcOutcome Outcome;
  };
  using news::TNetrcOutcome;
  // A single permission bit for group or others is enough to refuse the file: 0601 & 077 leaves 01
  // and 0620 & 077 leaves 020, both Unsafe, while 0600 and 0400 leave 0 and are read.
  const TCase Cases[] = {
      {"private", 0600, TNetrcOutcome::Found},
      {"read-only for its owner", 0400, TNetrcOutcome::Found},
      {"readable by all", 0644, TNetrcOutcome::Unsafe},
      {"readable by the group", 0640, TNetrcOutcome::Unsafe},
      {"writable by the group only", 0620, TNetrcOutcome::Unsafe},
      {"executable by others", 0601, TNetrcOutcome::Unsafe},
  };
  testing_support::TTempDir Dir;
  const std::string Path = Dir.File("netrc");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    testing_support::WriteTestFile(Path, GoodNetrc);
    chmod(Path.c_str(), C.Mode);
    // GoodNetrc has an entry for this host, so the outcome depends on the mode alone.
    const news::TNetrcLookup Found = news::LookupNetrc(Path, "127.0.0.1");
    EXPECT_EQ(Found.Outcome, C.Outcome);
    if (C.Outcome == TNetrcOutcome::Unsafe) {
      // The lookup hands out no password along with Unsafe, so a caller that overlooks the outcome
      // has nothing to send.
      EXPECT_TRUE(Found.Password.Empty());
    }
    // The file has to go before the next round: an ordinary user could not open the 0400 one again
    // for writing.
    unlink(Path.c_str());
  }
  // A path where nothing exists differs from one that exists but cannot be read as a file, such as
  // a directory; an empty path counts as no file.
  EXPECT_EQ(news::LookupNetrc(Dir.File("missing"), "h").Outcome, TNetrcOutcome::NoFile);
  EXPECT_EQ(news::LookupNetrc(Dir.Path(), "h").Outcome, TNetrcOutcome::Unreadable) << "a directory";
  EXPECT_EQ(news::LookupNetrc("", "h").Outcome, TNetrcOutcome::NoFile) << "no HOME";
}

}  // namespace
