#include <gtest/gtest.h>

#include <sstream>

#include "MailFixture.h"
#include "compose/MailArticle.h"
#include "ui/core/Keys.h"

// The SMTP dialogue over the scripted peer, and every way a mailing ends
// before it: what the user is told, what went over the wire, that the mail
// connection is closed, and that the news session carries on as before.
namespace {

using namespace std::chrono_literals;
using compose::SendMail;
using compose::TMailText;
using mailtest::ClientLinesOf;
using mailtest::TMailSession;
using mailtest::TSmtpPeer;
using nettest::TNntpPeer;
using nettest::TRetryBoxScript;

const uint16_t No = ui::KeyCodeForChar('n');
const uint16_t Ok = ui::kbEnter;

// A plain message: the dialogue sends it as it stands.
const TMailText Plain{{"Subject: plain"}, {"one", "", "..dot"}};

// The client's side of a whole dialogue with the peer for Plain.
std::vector<std::string> WholeDialogue(const news::TNewsState& state) {
  return {"HELO " + state.Session.LocalHostName,
          "MAIL FROM:<ada@example.net>",
          std::string("RCPT TO:<bob@") + mailtest::PeerAddress + ">",
          "DATA",
          "Subject: plain",
          "",
          "one",
          "",
          "..dot",
          ".",
          "QUIT"};
}

std::vector<std::string> FirstOf(std::vector<std::string> lines, size_t n) {
  lines.resize(std::min(n, lines.size()));
  return lines;
}

// Every word of text is on the screen (a message box wraps long lines).
bool BoxShows(const std::string& screen, const std::string& text) {
  std::istringstream words(text);
  for (std::string word; words >> word;)
    if (screen.find(word) == std::string::npos) return false;
  return true;
}

TEST(SmtpDialogue, EachScriptedCaseEndsAsTheUserIsTold) {
  struct TCase {
    const char* Scenario;
    std::vector<uint16_t> Keys;  // answers to the boxes, in order
    std::string Message;         // the error box; "" when the mail went
    size_t Sent;                 // lines of WholeDialogue the client sent
  };
  const TCase cases[] = {
      // Single-line replies all the way: sent, and QUIT after ".".
      {"accept", {}, "", 11},
      // A greeting of three lines and replies of two and three lines.
      {"multiline", {}, "", 11},
      // 251 at RCPT, user not local, will forward: sent.
      {"rcpt251", {}, "", 11},
      // A reply is judged by its last line, not its first.
      {"lastlinerefuses", {Ok}, "Error 550 5.7.1 but it is not", 2},
      // The recipient refused: nothing after RCPT TO.
      {"rcpt550", {Ok}, "Error 550 5.1.1 No such user here", 3},
      // The text refused at its end: no QUIT.
      {"data554", {Ok}, "Error 554 5.7.1 Message rejected", 10},
      // A greeting that is not 220: nothing sent at all.
      {"greet421", {Ok}, "Error 421 4.3.2 Service not available, closing channel", 0},
      // DATA refused: no text.
      {"data503", {Ok}, "Error 503 5.5.1 Bad sequence of commands", 4},
      // Silence after HELO, No in the retry box.
      {"silenthelo", {No, Ok}, "Error 999 Timeout on read.", 1},
      // Silence after the final ".": given up is not sent.
      {"silentend", {No, Ok}, "Error 999 Timeout on read.", 10},
      // No greeting at all: the "." handed back is the line shown.
      {"mute", {No, Ok}, "Error .", 0},
      // A line after the QUIT reply stays with the mail connection.
      {"straylines", {}, "", 11},
      // A reply that never ends is cut short and fails.
      {"endless", {Ok}, "Error 250-more", 1},
      // A host that hangs up says so, never "Error .": at the greeting,
      // in the middle, and instead of taking the text.
      {"hangupgreeting", {Ok}, compose::HostClosedText, 0},
      {"hangupmail", {Ok}, compose::HostClosedText, 2},
      {"hangupend", {Ok}, compose::HostClosedText, 10},
  };
  TNntpPeer news("greet200");
  ASSERT_TRUE(news.Started) << "the news peer could not listen";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scenario);
    TSmtpPeer peer(c.Scenario, mailtest::PeerAddress);
    if (!peer.Ready) GTEST_SKIP() << peer.Why;
    TMailSession app(news.Server());
    ASSERT_TRUE(app.Connect());
    const uint16_t newsConn = app.State.Session.Conn->Handle();
    const std::vector<std::string> logBefore = app.LogLines();
    const bool silent = c.Keys.size() > 1;
    nettest::TReadTimeout timeout{silent ? 300ms : 5000ms};
    TRetryBoxScript boxes(app.H, c.Keys);

    const compose::TMailResult result = SendMail(app.State, "bob", mailtest::PeerAddress, Plain);

    EXPECT_EQ(result.Sent, c.Message.empty());
    EXPECT_EQ(result.Message, c.Message);
    ASSERT_EQ(boxes.Shown, static_cast<int>(c.Keys.size()));
    if (!c.Message.empty()) {
      EXPECT_TRUE(BoxShows(boxes.Texts.back(), c.Message)) << boxes.Texts.back();
      EXPECT_FALSE(BoxShows(boxes.Texts.back(), compose::SendingText)) << "the wait box goes first";
    }
    if (silent) {
      EXPECT_TRUE(BoxShows(boxes.Texts.front(), "Error trying to read from server.")) << boxes.Texts.front();
    }
    // The mail connection is closed on every path, by the client unless
    // the host hung up first.
    const bool hungUp = c.Message == compose::HostClosedText;
    EXPECT_TRUE(peer.WaitForLog(hungUp ? "-- peer closed" : "-- client closed")) << peer.Log();
    EXPECT_EQ(peer.ClientLines(), FirstOf(WholeDialogue(app.State), c.Sent)) << peer.Log();
    // Back on the news connection, which answers as before.
    EXPECT_EQ(app.State.Session.Conn->Handle(), newsConn);
    EXPECT_EQ(app.NewsAnswer().substr(0, 4), "200 ");
    // Nothing of the dialogue went to the news server.
    for (const std::string& line : ClientLinesOf(news.Log()))
      EXPECT_TRUE(line == "CAPABILITIES" || line == "MODE READER" || line == "QUIT") << line;
    // Terse log: mailing writes nothing to it but a hang-up.
    std::vector<std::string> logAfter = logBefore;
    if (hungUp) logAfter.push_back("*** The server closed the connection");
    EXPECT_EQ(app.LogLines(), logAfter);
    app.H.Run();
    EXPECT_FALSE(app.H.Shows(compose::SendingText));
  }
}

TEST(SmtpDialogue, VerboseLogShowsTheStepsAndEveryLineOfEachReply) {
  TNntpPeer news("greet200");
  ASSERT_TRUE(news.Started) << "the news peer could not listen";
  TSmtpPeer peer("multiline", mailtest::VerboseAddress);
  if (!peer.Ready) GTEST_SKIP() << peer.Why;
  TMailSession app(news.Server());
  ASSERT_TRUE(app.Connect());
  const size_t before = app.LogLines().size();
  app.State.Session.Hooks.Verbose = true;
  nettest::TReadTimeout timeout{5000ms};

  ASSERT_TRUE(SendMail(app.State, "bob", mailtest::VerboseAddress, Plain).Sent);

  std::vector<std::string> log = app.LogLines();
  log.erase(log.begin(), log.begin() + static_cast<long>(before));
  const std::string helo = "HELO " + app.State.Session.LocalHostName;
  const std::vector<std::string> expected = {
      compose::ResolvingLogLine,
      compose::ConnectingLogLine,
      "R:\"220-ravlok smtp peer ESMTP\"",
      "R:\"220-no UCE\"",
      "R:\"220 ready\"",
      "S:\"" + helo + "\"",
      "R:\"250-ravlok smtp peer\"",
      "R:\"250-SIZE 10240000\"",
      "R:\"250 HELP\"",
      "S:\"MAIL FROM:<ada@example.net>\"",
      "R:\"250-2.1.0 Sender\"",
      "R:\"250 2.1.0 ok\"",
      std::string("S:\"RCPT TO:<bob@") + mailtest::VerboseAddress + ">\"",
      "R:\"250 2.1.5 Recipient ok\"",
      "S:\"DATA\"",
      "R:\"354 End data with <CR><LF>.<CR><LF>\"",
      "S:\"Subject: plain\"",
      "S:\"\"",
      "S:\"one\"",
      "S:\"\"",
      "S:\"..dot\"",
      "S:\".\"",
      "R:\"250-2.0.0 Queued\"",
      "R:\"250 2.0.0 as 17\"",
      "S:\"QUIT\"",
      "R:\"221 2.0.0 Bye\"",
  };
  EXPECT_EQ(log, expected);
}

TEST(SmtpDialogue, NothingIsSentForAnAddressThatCannotBeUsed) {
  struct TCase {
    std::string User;
    std::string Host;
    std::string Message;
    size_t Logged;  // progress lines in the verbose log
  };
  const TCase cases[] = {
      // Either part empty.
      {"", "example.net", compose::NeedAddressText, 0},
      {"bob", "", compose::NeedAddressText, 0},
      {"", "", compose::NeedAddressText, 0},
      // A blank, an angle bracket, a line end or another control
      // character would end the SMTP command it goes into.
      {"bob smith", "example.net", compose::BadAddressText, 0},
      {"bob>", "example.net", compose::BadAddressText, 0},
      {"bob", "<example.net", compose::BadAddressText, 0},
      {"bob", "example.net>\r\nRCPT TO:<eve@example.org", compose::BadAddressText, 0},
      {"bob\nDATA", "example.net", compose::BadAddressText, 0},
      {"bob", "example\t.net", compose::BadAddressText, 0},
      // RFC 6761: .invalid never resolves.
      {"bob", "no-such-host.invalid", compose::ResolveFailedText, 1},
  };
  TNntpPeer news("greet200");
  ASSERT_TRUE(news.Started) << "the news peer could not listen";
  TMailSession app(news.Server());
  ASSERT_TRUE(app.Connect());
  const uint16_t newsConn = app.State.Session.Conn->Handle();
  app.State.Session.Hooks.Verbose = true;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.User + " @ " + c.Host);
    const size_t before = app.LogLines().size();
    TRetryBoxScript boxes(app.H, {Ok});
    const compose::TMailResult result = SendMail(app.State, c.User, c.Host, Plain);
    EXPECT_FALSE(result.Sent);
    EXPECT_EQ(result.Message, c.Message);
    ASSERT_EQ(boxes.Shown, 1);
    EXPECT_TRUE(BoxShows(boxes.Texts[0], c.Message)) << boxes.Texts[0];
    const std::vector<std::string> log = app.LogLines();
    ASSERT_EQ(log.size(), before + c.Logged);
    if (c.Logged) {
      EXPECT_EQ(log[before], compose::ResolvingLogLine);
    }
    EXPECT_EQ(app.State.Session.Conn->Handle(), newsConn);
  }
  app.State.Session.Hooks.Verbose = false;
  // The news server heard nothing of it.
  EXPECT_EQ(app.NewsAnswer().substr(0, 4), "200 ");
  EXPECT_EQ(ClientLinesOf(news.Log()),
            (std::vector<std::string>{"CAPABILITIES", "MODE READER", "MODE READER"}))
      << news.Log();
}

TEST(SmtpDialogue, AHostThatRefusesTheConnection) {
  mailtest::TRefusingPort25 refusing(mailtest::RefuseAddress);
  if (!refusing.Why.empty()) GTEST_SKIP() << refusing.Why;
  TNntpPeer news("greet200");
  ASSERT_TRUE(news.Started) << "the news peer could not listen";
  TMailSession app(news.Server());
  ASSERT_TRUE(app.Connect());
  const uint16_t newsConn = app.State.Session.Conn->Handle();
  app.State.Session.Hooks.Verbose = true;
  const size_t before = app.LogLines().size();
  TRetryBoxScript boxes(app.H, {Ok});

  const compose::TMailResult result = SendMail(app.State, "bob", mailtest::RefuseAddress, Plain);

  EXPECT_EQ(result.Message, compose::ConnectFailedText);
  ASSERT_EQ(boxes.Shown, 1);
  EXPECT_TRUE(BoxShows(boxes.Texts[0], compose::ConnectFailedText)) << boxes.Texts[0];
  const std::vector<std::string> log = app.LogLines();
  ASSERT_EQ(log.size(), before + 2);
  EXPECT_EQ(log[before], compose::ResolvingLogLine);
  EXPECT_EQ(log[before + 1], compose::ConnectingLogLine);
  EXPECT_EQ(app.State.Session.Conn->Handle(), newsConn);
  EXPECT_EQ(app.NewsAnswer().substr(0, 4), "200 ");
}

}  // namespace
