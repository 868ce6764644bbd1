// The NNTP library against the scripted peer, with nothing of the windows
// linked: each command, the login on 480, bounded replies, cut lines, and
// every way a command can end.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "nntp/Commands.h"
#include "nntp/Connection.h"
#include "nntp/ReplyCodes.h"
#include "support/NetTestSupport.h"
#include "support/TlsTestSupport.h"

namespace {

using nntp::TOutcome;
using namespace std::chrono_literals;

// Keeps the log and says how often the server was found gone.
class TRecordingHooks : public nntp::TConnectionHooks {
 public:
  void Log(std::string_view line) override { Lines.emplace_back(line); }
  // Counted rather than kept as a flag, so a test can tell one report from several: after a
  // hang-up the count must stay at 1 even when another command is tried.
  void Closed() override { ++ClosedCalls; }
  void LostStep() override { ++LostStepCalls; }
  std::string Joined() const {
    std::string all;
    for (const std::string& line : Lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> Lines;
  int ClosedCalls = 0;
  int LostStepCalls = 0;
};

// Hands out the logins of its table one after another, then none.
class TTableLogins : public nntp::TLoginProvider {
 public:
  explicit TTableLogins(std::vector<std::pair<std::string, std::string>> logins)
      : Logins(std::move(logins)) {}
  // A null refusal, which comes with the first request for a login, is noted as 0, and a later
  // request notes the code that turned the previous login down. Asked moves on only when a login
  // is handed out, but Refusals grows on every call, so its size is the number of times the
  // provider was asked, even with an empty table.
  std::optional<nntp::TLogin> Login(nntp::TNntpConnection&, const nntp::TReply* refusal) override {
    Refusals.push_back(refusal ? refusal->Code : 0);
    if (Asked >= Logins.size()) return std::nullopt;
    const auto& [user, password] = Logins[Asked++];
    return nntp::TLogin{user, sys::TSecret(password)};
  }
  void LoggedIn(nntp::TNntpConnection&, const std::string& user) override { Accepted = user; }
  std::vector<std::pair<std::string, std::string>> Logins;
  size_t Asked = 0;
  std::vector<int> Refusals;
  std::string Accepted;
};

// Counts the lines and the cut ones a sink was given.
class TCollect : public nntp::TLineSink {
 public:
  // The answer says whether more lines are wanted. The line that reaches the limit is still
  // stored: with StopAfter at 2 the first call returns true (1 < 2) and the second returns false
  // (2 < 2), leaving two lines kept. The text is copied because the view belongs to the caller.
  bool Line(std::string_view line, bool cut) override {
    Lines.emplace_back(line);
    Cuts.push_back(cut);
    return Lines.size() < StopAfter;
  }
  std::vector<std::string> Lines;
  std::vector<bool> Cuts;
  // The default can't be reached, so a sink takes everything unless a test lowers it.
  size_t StopAfter = SIZE_MAX;
};

// Each test gets its own peer, hooks and connection. Connect starts the named scenario and reads
// the greeting; the test then runs commands on Conn and compares their replies with what Sent says
// reached the peer.
class NntpConnection : public testing::Test {
 protected:
  // Returns void because the ASSERT macros leave the function with a bare return. It may be called
  // again within a test once Conn is closed and the old peer dropped.
  void Connect(const std::string& scenario, std::chrono::milliseconds timeout = 5000ms) {
    // The assignment builds the new time-out before it destroys the one held. A test that wants
    // the two not to overlap empties the pointer between its cases.
    Timeout = std::make_unique<nettest::TReadTimeout>(timeout);
    Peer = std::make_unique<nettest::TNntpPeer>(scenario);
    ASSERT_TRUE(Peer->Started);
    const uint16_t handle = nettest::OpenTo("127.0.0.1", Peer->Port);
    ASSERT_NE(handle, 0);
    Conn.Adopt(handle);
    Conn.SetHooks(&Hooks);
    // Switched on before the greeting is read, so that the S: and R: lines the tests search for
    // are logged from the first exchange.
    Hooks.Verbose = true;
    // The server speaks first, so its greeting has to be read off before any command; otherwise
    // the first command would get the greeting as its reply.
    const nntp::TReply greeting = nntp::ReadGreeting(Conn);
    ASSERT_TRUE(greeting.Done()) << greeting.Status;
  }
  // The lines the client sent, as the peer logged them.
  std::vector<std::string> Sent() const {
    // Reads the peer's log afresh on each call, so the result covers what was logged up to now.
    // Only lines that begin with "C: " count, and the three characters are dropped: "C: DATE"
    // gives "DATE". The peer must still exist.
    std::vector<std::string> sent;
    std::istringstream log(Peer->Log());
    for (std::string line; std::getline(log, line);)
      if (line.rfind("C: ", 0) == 0) sent.push_back(line.substr(3));
    return sent;
  }

  std::unique_ptr<nettest::TReadTimeout> Timeout;
  std::unique_ptr<nettest::TNntpPeer> Peer;
  // Declared before Conn, which holds a pointer to it: members are destroyed in reverse order, so
  // the connection goes first and its hooks outlive it.
  TRecordingHooks Hooks;
  nntp::TNntpConnection Conn;
};

// The cases share one connection and run in table order, so a reply that was not read to its end
// would spoil the case after it. GROUP stands before the commands that take article ranges,
// because those refer to the selected group.
TEST_F(NntpConnection, EachCommandGetsItsReply) {
  Connect("library");
  EXPECT_TRUE(Conn.PostingAllowed) << "the greeting's 200";
  struct TCase {
    const char* Name;
    std::function<nntp::TReply()> Run;
    int Code;
    std::vector<std::string> Lines;
  };
  // No sink is set, so the text lines of a reply are gathered in its Lines, which the table
  // compares.
  const nntp::TReadOptions collect;
  const std::vector<TCase> cases = {
      {"CAPABILITIES", [&] { return nntp::AskCapabilities(Conn); }, 101, {}},
      {"MODE READER", [&] { return nntp::ModeReader(Conn); }, 200, {}},
      {"GROUP", [&] { return nntp::Group(Conn, "ravlok.test"); }, 211, {}},
      {"LIST ACTIVE",
       [&] { return nntp::List(Conn, "ACTIVE ravlok.*", collect); },
       215,
       {"ravlok.test 3 1 y", "ravlok.other 0 1 n"}},
      {"XHDR",
       [&] { return nntp::Xhdr(Conn, "SUBJECT", "1-2", collect); },
       221,
       {"1 First subject", "2 Second subject"}},
      {"HDR",
       [&] { return nntp::Hdr(Conn, "SUBJECT", "1-2", collect); },
       225,
       {"1 First subject", "2 Second subject"}},
      {"HEAD",
       [&] { return nntp::Head(Conn, "1", collect); },
       221,
       {"From: a@example.net", "Subject: Long lines", "Message-ID: <1@peer>"}},
      {"OVER",
       [&] { return nntp::Over(Conn, "1-2", false, collect); },
       224,
       {"1\tFirst subject\ta@example.net\tdate\t<1@peer>\t\t10\t2"}},
      {"XOVER",
       [&] { return nntp::Over(Conn, "1-2", true, collect); },
       224,
       {"2\tSecond subject\tb@example.net\tdate\t<2@peer>\t\t10\t2"}},
      {"STAT", [&] { return nntp::Stat(Conn, "<1@peer>"); }, 223, {}},
      {"DATE", [&] { return nntp::Date(Conn); }, 111, {}},
  };
  for (const TCase& c : cases) {
    const nntp::TReply reply = c.Run();
    EXPECT_EQ(reply.Outcome, TOutcome::Done) << c.Name << ": " << reply.Status;
    EXPECT_EQ(reply.Code, c.Code) << c.Name;
    // CAPABILITIES expects no lines here although the server sends a list: that list is put in
    // Conn.Capabilities, which is checked after the loop.
    EXPECT_EQ(reply.Lines, c.Lines) << c.Name;
    EXPECT_TRUE(Conn.InStep()) << c.Name;
  }
  EXPECT_TRUE(Conn.Capabilities.Known);
  EXPECT_TRUE(Conn.Capabilities.Has("OVER"));
  EXPECT_TRUE(Conn.Capabilities.HasArgument("AUTHINFO", "USER"));
  // Asked once more because the table's functions return a plain TReply, which drops the Count,
  // Low and High of a group reply.
  const nntp::TGroupReply group = nntp::Group(Conn, "ravlok.test");
  EXPECT_EQ(group.Count, 3);
  EXPECT_EQ(group.Low, 1);
  EXPECT_EQ(group.High, 3);
  EXPECT_NE(Hooks.Joined().find("S:\"GROUP ravlok.test\""), std::string::npos) << "verbose log";
  EXPECT_NE(Hooks.Joined().find("R:\"211 3 1 3 ravlok.test\""), std::string::npos);
}

// Callers have to look at the outcome and not only at the code: the unreadable group answers 211,
// a success code, and still counts as refused. In every case the connection can go straight on to
// the next command.
TEST_F(NntpConnection, RefusalsAreRefusedWithTheirStatus) {
  Connect("library");
  struct TCase {
    const char* Name;
    std::function<nntp::TReply()> Run;
    int Code;
  };
  const std::vector<TCase> cases = {
      // No such group.
      {"GROUP gone", [&] { return nntp::Group(Conn, "gone.group"); }, 411},
      // A 211 whose numbers cannot be read selects nothing usable.
      {"GROUP unreadable", [&] { return nntp::Group(Conn, "bad.group"); }, 211},
      // No such article.
      {"STAT", [&] { return nntp::Stat(Conn, "<none@peer>"); }, 430},
      // The peer knows no STARTTLS.
      {"STARTTLS",
       [&] {
         net::TTlsResult tls;
         return nntp::StartTls(Conn, "127.0.0.1", tls);
       },
       500},
  };
  for (const TCase& c : cases) {
    const nntp::TReply reply = c.Run();
    EXPECT_EQ(reply.Outcome, TOutcome::Refused) << c.Name << ": " << reply.Status;
    EXPECT_EQ(reply.Code, c.Code) << c.Name;
    EXPECT_TRUE(Conn.InStep()) << c.Name << ": a refusal is a whole reply";
  }
}

TEST_F(NntpConnection, ArticleGoesToTheSinkDotsUndoneLongLinesCut) {
  Connect("library");
  // Pieces as the line reader hands them: the 600-byte line in three.
  TCollect pieces;
  nntp::TReadOptions options;
  options.Sink = &pieces;
  ASSERT_TRUE(nntp::Article(Conn, "<1@peer>", options).Done());
  // The line reader hands over at most 255 bytes at a time, so 600 bytes arrive as 255 + 255 + 90.
  // The dot that was doubled for the wire is already taken off the last lines.
  const std::vector<std::string> expected = {"From: a@example.net",
                                             "Subject: Long lines",
                                             "Message-ID: <1@peer>",
                                             "",
                                             std::string(255, 'L'),
                                             std::string(255, 'L'),
                                             std::string(90, 'L'),
                                             ".dotted",
                                             "..double",
                                             "last"};
  EXPECT_EQ(pieces.Lines, expected);
  // The flag means that the line goes on in the next piece. It is therefore set for the two
  // 255-byte pieces and not for the 90 bytes that end the line.
  EXPECT_EQ(pieces.Cuts,
            (std::vector<bool>{false, false, false, false, true, true, false, false, false, false}));

  // Joined up to 100 bytes: one line, said to be cut.
  TCollect joined;
  options.Sink = &joined;
  // Joining changes both the count and the meaning of the flag: the ten pieces become eight lines,
  // the long one keeps its first 100 bytes, and its flag now says that the other 500 were dropped.
  // The line after it must arrive untouched.
  options.JoinUpTo = 100;
  const nntp::TReply reply = nntp::Article(Conn, "<1@peer>", options);
  ASSERT_TRUE(reply.Done());
  EXPECT_EQ(reply.LineCount, 8u);
  ASSERT_EQ(joined.Lines.size(), 8u);
  EXPECT_EQ(joined.Lines[4], std::string(100, 'L'));
  EXPECT_TRUE(joined.Cuts[4]);
  EXPECT_FALSE(joined.Cuts[5]);
  EXPECT_EQ(joined.Lines[5], ".dotted");

  // A sink that takes no more: the rest is read off, the conversation stays in step.
  TCollect two;
  // The joining limit set above still applies here, but only the first two header lines are taken,
  // and they are short. Done is still expected, since a sink that stops is not an error.
  two.StopAfter = 2;
  options.Sink = &two;
  EXPECT_TRUE(nntp::Article(Conn, "<1@peer>", options).Done());
  EXPECT_EQ(two.Lines.size(), 2u);
  EXPECT_TRUE(Conn.InStep());
  // A real command proves the point: had any of the article been left unread, it would be taken
  // for the answer to STAT.
  EXPECT_TRUE(nntp::Stat(Conn, "<1@peer>").Done());
}

TEST_F(NntpConnection, PostSendsTheArticleAsItGoesOnTheWire) {
  Connect("library");
  // The empty string at the end is the blank line that parts the header from the body; the test
  // supplies it itself.
  std::vector<std::string> header = {"Newsgroups: ravlok.test", "Subject: Hello", ""};
  std::vector<std::string> body;
  // The body is stuffed before it goes into the source: ".leading dot" becomes "..leading dot" and
  // "." becomes "..". Without this the second line would end the article early.
  for (const char* line : {".leading dot", "."}) body.push_back(nntp::DotStuffed(line));
  nntp::TListSource article({header, body});
  const nntp::TReply reply = nntp::Post(Conn, article);
  EXPECT_EQ(reply.Outcome, TOutcome::Done) << reply.Status;
  EXPECT_EQ(reply.Code, nntp::reply::ArticlePosted);
  const std::vector<std::string> sent = Sent();
  // Seven lines are the whole exchange: POST, three header lines, two body lines and the single
  // dot, which Post adds. As they are the last ones logged, nothing may follow the dot.
  const std::vector<std::string> tail(sent.end() - 7, sent.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"POST", "Newsgroups: ravlok.test", "Subject: Hello", "",
                                            "..leading dot", "..", "."}));
}

TEST_F(NntpConnection, A480LogsInAndRepeatsTheCommandOnce) {
  Connect("librarylogin");
  // The first login is refused; the provider hears why and gives the right one.
  TTableLogins logins({{"ravlok", "wrong"}, {"ravlok", "open sesame"}});
  Conn.SetLoginProvider(&logins);
  // The whole login happens inside this one call. The caller sees neither the 480 nor the refused
  // password, only the reply to the repeated GROUP.
  const nntp::TGroupReply group = nntp::Group(Conn, "ravlok.test");
  EXPECT_EQ(group.Outcome, TOutcome::Done) << group.Status;
  // The first request comes from the 480, before any login was tried, and so has no refusal to
  // pass on; the second carries the code that the wrong password got.
  EXPECT_EQ(logins.Refusals, (std::vector<int>{0, nntp::reply::AuthRejected}));
  EXPECT_EQ(logins.Accepted, "ravlok");
  EXPECT_TRUE(Conn.LoggedIn);
  EXPECT_EQ(Conn.LoginUser, "ravlok");
  const std::vector<std::string> sent = Sent();
  // CAPABILITIES is asked again between the login and the repeated command, because a server may
  // offer other commands once the user is known. GROUP appears exactly twice.
  EXPECT_EQ(std::vector<std::string>(sent.end() - 7, sent.end()),
            (std::vector<std::string>{"GROUP ravlok.test", "AUTHINFO USER ravlok", "AUTHINFO PASS wrong",
                                      "AUTHINFO USER ravlok", "AUTHINFO PASS open sesame", "CAPABILITIES",
                                      "GROUP ravlok.test"}));
  // Both halves are needed: the password must be absent, and the masked line must be there, which
  // shows that the command was logged and not just left out.
  EXPECT_EQ(Hooks.Joined().find("open sesame"), std::string::npos) << "the password never reaches the log";
  EXPECT_NE(Hooks.Joined().find("S:\"AUTHINFO PASS ********\""), std::string::npos);
}

TEST_F(NntpConnection, ALoginTurnedDownFailsThe480AndEveryLaterOne) {
  Connect("librarylogin");
  // With an empty table the provider returns no login at its first request, which is how a user's
  // refusal to log in looks to the connection.
  TTableLogins none({});
  Conn.SetLoginProvider(&none);
  nntp::TReply reply = nntp::Stat(Conn, "<1@peer>");
  EXPECT_EQ(reply.Outcome, TOutcome::Refused);
  // With no login to try, the 480 itself becomes the reply of the command.
  EXPECT_EQ(reply.Code, nntp::reply::AuthRequired);
  EXPECT_TRUE(Conn.LoginDeclined);
  reply = nntp::Stat(Conn, "<1@peer>");
  EXPECT_EQ(reply.Code, nntp::reply::AuthRequired);
  EXPECT_EQ(none.Refusals.size(), 1u) << "asked once, not once per 480";
  EXPECT_TRUE(Conn.InStep());
}

TEST_F(NntpConnection, AReplyPastItsBoundsIsOutOfStepUntilDateBringsItBack) {
  struct TCase {
    const char* Name;
    nntp::TBounds Bounds;
  };
  // The server's list has 3,046 lines of about 25 bytes.
  const std::vector<TCase> cases = {{"lines", {100, size_t{1} << 30}}, {"bytes", {1'000'000, 4096}}};
  for (const TCase& c : cases) {
    Connect("library");
    TCollect lines;
    nntp::TReadOptions options;
    options.Sink = &lines;
    options.Bounds = c.Bounds;
    const nntp::TReply reply = nntp::List(Conn, "", options);
    EXPECT_EQ(reply.Outcome, TOutcome::OutOfStep) << c.Name;
    EXPECT_LT(lines.Lines.size(), 200u) << c.Name;
    // The rest of the list is still on its way. Unlike a sink that stops, a bound that is passed
    // leaves the remainder unread, and the next command has to clear it first.
    EXPECT_FALSE(Conn.InStep()) << c.Name;
    // The next command is answered with its own reply, not a line of the list.
    const nntp::TReply stat = nntp::Stat(Conn, "<1@peer>");
    EXPECT_EQ(stat.Outcome, TOutcome::Done) << c.Name << ": " << stat.Status;
    EXPECT_EQ(stat.Status, "223 0 <1@peer>") << c.Name;
    EXPECT_TRUE(Conn.InStep()) << c.Name;
    // DATE is sent ahead of STAT by the connection itself. Its answer marks the end of the
    // leftover lines, so whatever comes before it can be thrown away.
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(std::vector<std::string>(sent.end() - 2, sent.end()),
              (std::vector<std::string>{"DATE", "STAT <1@peer>"}))
        << c.Name;
    // The next round adopts a new connection and starts a new peer, whose log begins empty, so the
    // checks on what was sent see that round alone.
    Conn.Close();
    Peer.reset();
  }
}

TEST_F(NntpConnection, ALateReplyIsNeverTakenForTheNextCommands) {
  Connect("library", 500ms);
  // GROUP's answer comes 1.5 s late: the wait is given up.
  const nntp::TGroupReply late = nntp::Group(Conn, "late.group");
  EXPECT_EQ(late.Outcome, TOutcome::GivenUp);
  EXPECT_FALSE(Conn.InStep());
  // The late 211 is due 1.5 s after GROUP, of which 500 ms have passed. Three seconds leave room
  // for it and for the answers that follow it.
  net::SetTcpReadTimeout(3000ms);
  // An article that does not exist is asked for on purpose: its 430 can't be mistaken for the 211
  // still to come.
  const nntp::TReply stat = nntp::Stat(Conn, "<none@peer>");
  EXPECT_EQ(stat.Outcome, TOutcome::Refused);
  EXPECT_EQ(stat.Code, nntp::reply::NoSuchArticle) << "not the late 211";
  // A second GROUP shows that later commands are matched with their own replies too, and its
  // status names the group just asked for.
  const nntp::TGroupReply group = nntp::Group(Conn, "ravlok.test");
  EXPECT_EQ(group.Status, "211 3 1 3 ravlok.test");
}

TEST_F(NntpConnection, AServerThatHangsUpClosesTheConversation) {
  Connect("library");
  TCollect lines;
  nntp::TReadOptions options;
  options.Sink = &lines;
  const nntp::TReply reply = nntp::Article(Conn, "<close@peer>", options);
  EXPECT_EQ(reply.Outcome, TOutcome::Closed);
  // Lines passed on before the hang-up stay with the sink, so a caller must go by the outcome to
  // know that the article is incomplete.
  EXPECT_EQ(lines.Lines, std::vector<std::string>{"From: x@example.net"});
  EXPECT_TRUE(Conn.ClosedByServer());
  EXPECT_EQ(Hooks.ClosedCalls, 1);
  // Nothing more is sent to a closed connection.
  EXPECT_EQ(nntp::Stat(Conn, "<1@peer>").Outcome, TOutcome::Closed);
  // The second command fails at once on a connection already known to be closed, and the hook is
  // not called again for it.
  EXPECT_EQ(Hooks.ClosedCalls, 1);
  EXPECT_EQ(Sent().back(), "ARTICLE <close@peer>");
}

TEST_F(NntpConnection, AServerThatStopsAnsweringStaysOutOfStep) {
  Connect("library", 300ms);
  // Shortens the wait for DATE's answer, which this peer won't give, so the test takes little more
  // than the 300 ms and this one second.
  Conn.ResyncTime = 1000ms;
  nntp::TReadOptions options;
  EXPECT_EQ(nntp::Article(Conn, "<silent@peer>", options).Outcome, TOutcome::GivenUp);
  // DATE goes unanswered: the command is not sent, and the caller hears why.
  const nntp::TReply reply = nntp::Stat(Conn, "<1@peer>");
  // GivenUp is for a command whose own reply was not waited for; OutOfStep here means that STAT
  // was held back and never sent.
  EXPECT_EQ(reply.Outcome, TOutcome::OutOfStep);
  EXPECT_EQ(Sent().back(), "DATE");
  EXPECT_NE(Hooks.Joined().find("stopped answering in order"), std::string::npos);
  // For good: nothing more is sent, and the owner heard of it once.
  EXPECT_TRUE(Conn.LostStep());
  EXPECT_EQ(nntp::Group(Conn, "ravlok.test").Outcome, TOutcome::OutOfStep);
  EXPECT_EQ(Sent().back(), "DATE");
  EXPECT_EQ(Hooks.LostStepCalls, 1);
}

// The read time-out is the user's to answer; the way back in step waits
// its own time, so an answer later than the time-out is still read off.
TEST_F(NntpConnection, TheWayBackInStepWaitsLongerThanTheReadTimeOut) {
  struct TCase {
    const char* What;
    const char* Scenario;
    // Takes the connection as a parameter, so the table's lambdas need no captures.
    std::function<TOutcome(nntp::TNntpConnection&)> GiveUp;
    std::vector<std::string> Then;  // what is sent next
  } cases[] = {
      // GROUP's answer comes 1.5 s late.
      {"a late GROUP",
       "library",
       [](nntp::TNntpConnection& c) { return nntp::Group(c, "late.group").Outcome; },
       {"GROUP late.group", "DATE", "STAT <none@peer>"}},
      // A line of the late reply goes on, past the line reader's 255
      // bytes, with what looks like DATE's answer: only a line's start is
      // taken for it.
      {"a forged answer inside a long line",
       "lateforged",
       [](nntp::TNntpConnection& c) { return nntp::Xhdr(c, "SUBJECT", "3001-3002", {}).Outcome; },
       {"XHDR SUBJECT 3001-3002", "DATE", "STAT <none@peer>"}},
      // POST's 340 comes late, and the server then takes lines as the
      // article: "." ends it before DATE is asked.
      {"a late 340",
       "late340",
       [](nntp::TNntpConnection& c) { return nntp::BeginPost(c).Outcome; },
       {"POST", ".", "DATE", "STAT <none@peer>"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The time-out of 300 ms is well under the 1.5 s delay, so the first command is given up,
    // while ResyncTime keeps its default and outlasts the delay.
    Connect(c.Scenario, 300ms);
    EXPECT_EQ(c.GiveUp(Conn), TOutcome::GivenUp);
    const nntp::TReply stat = nntp::Stat(Conn, "<none@peer>");
    EXPECT_EQ(stat.Code, nntp::reply::NoSuchArticle) << stat.Status;
    EXPECT_TRUE(Conn.InStep());
    const std::vector<std::string> sent = Sent();
    // Must stop the test when it fails: the subtraction below would otherwise step in front of the
    // start of the list.
    ASSERT_GE(sent.size(), c.Then.size());
    // Only the end of the log is compared, in order, so the table need not list what was sent
    // before the command that was given up.
    EXPECT_EQ(std::vector<std::string>(sent.end() - c.Then.size(), sent.end()), c.Then);
    Conn.Close();
    Peer.reset();
    // The next case's time-out is set afresh.
    Timeout.reset();
  }
}

// Lines that come without a pause never make a read wait; the keyboard
// (the transport's wait hook) is looked at between them all the same.
TEST_F(NntpConnection, AReplyThatNeverPausesIsLeftFromTheWaitHook) {
  Connect("library");
  int looks = 0;
  // The hook answers false twice and true at the third look, and true gives up the reply. It is
  // set for the transport as a whole, not for this connection.
  net::SetTcpWaitHook([&looks] { return ++looks == 3; });
  TCollect lines;
  nntp::TReadOptions options;
  options.Sink = &lines;
  const auto start = std::chrono::steady_clock::now();
  const nntp::TReply reply = nntp::List(Conn, "ACTIVE endless.*", options);
  const auto took = std::chrono::steady_clock::now() - start;
  // Taken out straight after the command, since it refers to a local variable and would be called
  // by later reads as well.
  net::SetTcpWaitHook(nullptr);
  EXPECT_EQ(reply.Outcome, TOutcome::GivenUp);
  // Exactly three: looks were taken although data kept coming, and none followed the one that said
  // stop.
  EXPECT_EQ(looks, 3);
  EXPECT_GT(lines.Lines.size(), 0u);
  EXPECT_LT(took, 1s) << "three looks a slice apart";
  EXPECT_FALSE(Conn.InStep());
}

TEST_F(NntpConnection, AReplyThatNeverPausesIsLeftWhenTheCallerCancels) {
  Connect("library");
  class TCancelSoon : public nntp::TProgress {
   public:
    void Advance(size_t lines) override { Seen = lines; }
    // Asks to stop at the third question. It takes the same way out as the wait hook, but through
    // the options of this one command, so nothing has to be undone afterwards.
    bool Cancelled() override { return ++Asked == 3; }
    size_t Seen = 0;
    int Asked = 0;
  } progress;
  TCollect lines;
  nntp::TReadOptions options;
  options.Sink = &lines;
  options.Progress = &progress;
  const auto start = std::chrono::steady_clock::now();
  const nntp::TReply reply = nntp::List(Conn, "ACTIVE endless.*", options);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(reply.Outcome, TOutcome::GivenUp);
  EXPECT_EQ(progress.Asked, 3);
  EXPECT_GT(progress.Seen, 0u) << "the count went to the caller";
  EXPECT_LT(took, 1s) << "three looks a slice apart";
  EXPECT_FALSE(Conn.InStep());
}

TEST_F(NntpConnection, StartTlsRunsTheHandshakeAndAsksTheCapabilitiesAgain) {
  const nettest::TTestCa& ca = nettest::TTestCa::Get();
  if (!ca.Ready()) GTEST_SKIP() << "no test authority";
  // Has to stay in scope until the handshake is over, as the peer's certificate comes from the
  // test authority.
  nettest::TTrustTestCa trust;
  Timeout = std::make_unique<nettest::TReadTimeout>(5000ms);
  // Connect takes no certificate, so its steps are repeated here with one for the server.
  Peer = std::make_unique<nettest::TNntpPeer>("starttls", ca.Peer("server", false));
  ASSERT_TRUE(Peer->Started);
  Conn.Adopt(nettest::OpenTo("127.0.0.1", Peer->Port));
  Conn.SetHooks(&Hooks);
  ASSERT_TRUE(nntp::ReadGreeting(Conn).Done());
  // Fetches the list in the clear first, so that there is an old one with STARTTLS in it for the
  // handshake to replace.
  ASSERT_TRUE(nntp::AskCapabilities(Conn).Done());
  EXPECT_TRUE(Conn.Capabilities.Has("STARTTLS"));
  net::TTlsResult tls;
  const nntp::TReply reply = nntp::StartTls(Conn, "localhost", tls);
  EXPECT_EQ(reply.Outcome, TOutcome::Done) << tls.Detail;
  EXPECT_TRUE(Conn.Encrypted());
  // What was listed before the handshake no longer counts. The test does not ask again itself, so
  // the new list must have been fetched within StartTls.
  EXPECT_FALSE(Conn.Capabilities.Has("STARTTLS")) << "the list over TLS";
  EXPECT_TRUE(Conn.Capabilities.HasArgument("AUTHINFO", "USER"));
}

TEST(NntpStatusCode, ReadsThreeDigitsBeforeABlank) {
  // Zero stands for no code. "48" is too short, "4800 x" has a fourth digit where a blank or the
  // end must be, and "x11 a" does not start with a digit. "480" alone is enough, and digits after
  // the blank, as in "111 20270102", are left out.
  const std::vector<std::pair<std::string, int>> cases = {{"211 3 1 3 g", 211}, {"480", 480}, {"48", 0},
                                                          {"4800 x", 0},        {"x11 a", 0}, {"", 0},
                                                          {"111 20270102", 111}};
  for (const auto& [line, code] : cases) EXPECT_EQ(nntp::StatusCode(line), code) << line;
}

}  // namespace
