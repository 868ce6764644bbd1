/*
 * Drives the reader against a scripted peer and checks both ends of an article fetch: the commands
 * in the peer's log, and the list, group record and boxes in the program. Each test picks a peer
 * scenario and the read ranges, opens a list or starts a scan, then compares. Where a box is
 * expected, the command is only queued and RunSteps runs the steps that look at the screen and
 * answer with a key. Sent reads the log while the reader is still alive, before its closing QUIT.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "ArticleListFixture.h"
#include "net/server/LogWindow.h"
#include "news/ArticleFetch.h"
#include "support/ServerLineFixture.h"
#include "sys/MemoryBudget.h"
#include "ui/editor/Terminal.h"

// Fetching a group's article list from the scripted news peer, through the
// whole application: the commands sent, what is listed, and each way the
// server can refuse or fail.
namespace {

using namespace std::chrono_literals;
using articletest::Logged;
using articletest::PeerList;
using articletest::TPeerReader;
using config::TReadRange;

// The peer's log lines that the reader sent, in order, after the connect's
// CAPABILITIES and MODE READER.
std::vector<std::string> Sent(const nettest::TNntpPeer& Peer) {
  std::vector<std::string> Lines;
  std::string Log = Peer.Log();
  size_t At = 0;
  while (At < Log.size()) {
    size_t End = Log.find('\n', At);
    // The last line of the log may lack its newline; it then ends at the end of the text, and the
    // step past it ends the loop.
    if (End == std::string::npos) End = Log.size();
    const std::string Line = Log.substr(At, End - At);
    // The connect's two commands are dropped by exact match, so other commands stay in the result
    // and an unexpected one makes the comparison fail.
    if (Line.rfind("C: ", 0) == 0 && Line != "C: MODE READER" && Line != "C: CAPABILITIES")
      Lines.push_back(Line.substr(3));
    At = End + 1;
  }
  return Lines;
}

// The read ranges leave 3004, 3006 to 3009, 3013 to 3016 and 3018 to 3040, as the peer has no 3005
// or 3017. Article 3013 shows the text rules: its subject is "RE: Topic 5", since 12 % 7 is 5, and
// its base subject is "Topic 5" without the reply mark.
TEST(ArticleFetch, ListsTheUnreadArticlesWithSubjectsAndAuthors) {
  const std::vector<TReadRange> Read = {{3001, 3003}, {3010, 3012}};
  TPeerReader R("articles", {{PeerList, Read}});
  ASSERT_TRUE(R.App.Connected()) << R.Peer.Log();
  R.App.Open();
  ASSERT_TRUE(R.App.H.State().Reading.ArticleListOpen);
  const std::vector<int32_t> Want = articletest::PeerNumbers(Read);
  // Numbers gives an empty vector when there is no list, and Want is not empty, so passing this
  // also proves that Articles can be dereferenced below.
  ASSERT_EQ(R.App.Numbers(), Want);
  for (int I = 0; I < R.App.H.State().Reading.Articles->Count(); ++I) {
    const news::TArticleRec* A = R.App.H.State().Reading.Articles->Article(I);
    EXPECT_EQ(A->ListText,
              std::string(" ") + std::to_string(A->Number) + " " + articletest::PeerSubject(A->Number));
    EXPECT_EQ(A->Author, articletest::PeerAuthor(A->Number)) << A->Number;
    EXPECT_EQ(A->BaseSubject, std::string("Topic ") + std::to_string((A->Number - 3001) % 7)) << A->Number;
  }
  // The short gap 3004..3009 is carried across the read range after it.
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.list", "XHDR SUBJECT 3004-3040",
                                                    "XHDR FROM 3004-3040"}));
  EXPECT_TRUE(Logged("--- GROUP ravlok.peer.list  3001->3040"));
  const config::TGroupRec* G = R.App.GroupNamed(PeerList);
  // The record takes both ends of the group from the server's reply, although 3001 to 3003 are
  // already read and not asked for.
  EXPECT_EQ(G->FirstArticle, 3001);
  EXPECT_EQ(G->LastArticle, 3040);
  EXPECT_FALSE(config::ShownWaitBox()) << "the fetch's wait box is gone";
  EXPECT_TRUE(R.App.H.State().Reading.Headers.XhdrTried && R.App.H.State().Reading.Headers.XhdrWorks);
}

TEST(ArticleFetch, MaxArticlesCutsTheListAndItsLastNumber) {
  TPeerReader R("articles", {{PeerList, {}}}, [](config::TNewsParams& P) { P.MaxArticles.Set("5"); });
  R.App.Open();
  // The first piece, 3001 to 3005, gives four articles because 3005 does not exist. A second piece
  // is needed for the fifth, 3006, and the rest of that piece is dropped.
  EXPECT_EQ(R.App.Numbers(), (std::vector<int32_t>{3001, 3002, 3003, 3004, 3006}));
  // The span is cut into pieces of five: no piece is asked after the first
  // that filled the list.
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.list", "XHDR SUBJECT 3001-3005",
                                                    "XHDR SUBJECT 3006-3010", "XHDR FROM 3001-3005",
                                                    "XHDR FROM 3006-3010"}));
  // The peer's group goes on to 3040, but the record must end at the last number listed.
  EXPECT_EQ(R.App.GroupNamed(PeerList)->LastArticle, 3006) << "the numbers above are not seen yet";
}

TEST(ArticleFetch, ANegativeLimitListsNothingAfterOneRequestEach) {
  TPeerReader R("articles", {{PeerList, {}}}, [](config::TNewsParams& P) { P.MaxArticles.Set("-3"); });
  R.App.Open();
  EXPECT_TRUE(R.App.H.State().Reading.ArticleListOpen) << "outside a scan an empty list still opens";
  EXPECT_TRUE(R.App.Numbers().empty());
  // The span is not cut by a negative limit: both requests cover all of 3001 to 3040, and none of
  // the replies is listed.
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.list", "XHDR SUBJECT 3001-3040",
                                                    "XHDR FROM 3001-3040"}));
}

TEST(ArticleFetch, WithoutXhdrTheHeadersAreAskedOneByOneForTheRestOfTheRun) {
  const std::vector<TReadRange> Read = {{3001, 3030}};
  TPeerReader R("noxhdr", {{PeerList, Read}});
  R.App.Open();
  const std::vector<int32_t> Want = articletest::PeerNumbers(Read);
  ASSERT_EQ(R.App.Numbers(), Want);
  for (int I = 0; I < R.App.H.State().Reading.Articles->Count(); ++I) {
    const news::TArticleRec* A = R.App.H.State().Reading.Articles->Article(I);
    EXPECT_EQ(A->ListText,
              std::string(" ") + std::to_string(A->Number) + " " + articletest::PeerSubject(A->Number));
    EXPECT_EQ(A->Author, articletest::PeerAuthor(A->Number));
  }
  // Both XHDR requests go out before the fetch falls back to HEAD, even though the first is
  // already of no use. One HEAD per article then supplies its subject and its author.
  std::vector<std::string> First = {"GROUP ravlok.peer.list", "XHDR SUBJECT 3031-3040",
                                    "XHDR FROM 3031-3040"};
  for (int32_t N = 3031; N <= 3040; ++N) First.push_back(std::string("HEAD ") + std::to_string(N));
  EXPECT_EQ(Sent(R.Peer), First);
  EXPECT_TRUE(R.App.H.State().Reading.Headers.XhdrTried);
  EXPECT_FALSE(R.App.H.State().Reading.Headers.XhdrWorks);

  // Closed and opened again: straight to HEAD.
  R.App.Command(config::cmDone);
  // Widening the read range to 3036 leaves four articles, so the second fetch is short and its
  // HEAD commands differ from the first ones.
  R.App.GroupNamed(PeerList)->Ranges[0] = {3001, 3036};
  R.App.Open();
  EXPECT_EQ(R.App.Numbers(), (std::vector<int32_t>{3037, 3038, 3039, 3040}));
  // The peer's log keeps growing over both fetches, so the second comparison has to begin with
  // everything the first one sent.
  std::vector<std::string> Both = First;
  Both.push_back("GROUP ravlok.peer.list");
  for (int32_t N = 3037; N <= 3040; ++N) Both.push_back(std::string("HEAD ") + std::to_string(N));
  EXPECT_EQ(Sent(R.Peer), Both);
}

// Each case starts its own peer and reader, queues the open command and answers the boxes in turn.
// Afterwards the group must be as it was, with no list, no wait box and the command ready for
// another try.
TEST(ArticleFetch, AGroupTheServerRefusesOpensNothingAndKeepsTheGroup) {
  struct TCase {
    const char* Scenario;
    const char* Name;
    bool Login;                    // the Server Login dialog comes first
    std::vector<std::string> Box;  // the message box's text, as it wraps
  };
  const TCase Cases[] = {
      // The server does not carry the group.
      {"articles", "ravlok.peer.gone", false, {"Server does not have this group!"}},
      // It wants a login first, and the user cancels it: the reply is
      // shown, not read as numbers.
      {"group480", PeerList, true, {"Server refused the group: 480", "authentication required"}},
  };
  for (const TCase& C : Cases) {
    const std::vector<TReadRange> Read = {{1, 10}};
    TPeerReader R(C.Scenario, {{C.Name, Read}});
    config::TGroupRec* G = R.App.GroupNamed(C.Name);
    // Set by hand to numbers the test can recognise, so that a refusal which overwrites them, with
    // zeros for instance, is noticed.
    G->FirstArticle = 5;
    G->LastArticle = 7;
    std::string Screen;
    // The steps run in the order the boxes appear: the login dialog, when the case has one, must
    // be cancelled before the message box can be read.
    std::vector<std::function<void()>> Steps;
    if (C.Login)
      Steps.push_back([&] {
        EXPECT_NE(R.App.H.Driver.ScreenText().find("Server Login"), std::string::npos);
        R.App.H.Driver.PushKey(ui::kbEsc);
      });
    Steps.push_back([&] {
      // The screen is copied before Enter is pushed, because the key closes the box whose text is
      // checked later.
      Screen = R.App.H.Driver.ScreenText();
      R.App.H.Driver.PushKey(ui::kbEnter);
    });
    R.App.H.Driver.PushCommand(config::cmArticleList);
    R.App.H.RunSteps(Steps);
    // The parts are looked up one at a time: a wrapped message lies on separate screen rows, so
    // its full text is not one run of characters.
    for (const std::string& Part : C.Box)
      EXPECT_NE(Screen.find(Part), std::string::npos) << Part << "\n" << Screen;
    EXPECT_FALSE(R.App.H.State().Reading.ArticleListOpen) << C.Scenario;
    EXPECT_FALSE(R.App.H.State().Reading.Articles) << C.Scenario;
    EXPECT_FALSE(config::ShownWaitBox()) << C.Scenario;
    EXPECT_EQ(G->FirstArticle, 5) << C.Scenario;
    EXPECT_EQ(G->LastArticle, 7) << C.Scenario;
    EXPECT_EQ(G->Ranges[0], (TReadRange{1, 10})) << C.Scenario;
    EXPECT_TRUE(ui::TView::CommandEnabled(config::cmArticleList)) << C.Scenario;
    // Nothing may follow GROUP: a refused group has no number span to ask headers for.
    EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{std::string("GROUP ") + C.Name})) << C.Scenario;
  }
}

// With no articles there is no span, so GROUP is the single command sent. The list still opens,
// shows its placeholder row, and turns off the commands that need an article.
TEST(ArticleFetch, AnEmptyGroupAsksNothingMoreAndOpensEmpty) {
  TPeerReader R("articles", {{"ravlok.peer.empty", {}}});
  R.App.Open();
  EXPECT_TRUE(R.App.H.State().Reading.ArticleListOpen);
  EXPECT_TRUE(R.App.Numbers().empty());
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.empty"}));
  EXPECT_EQ(R.App.ListRow(0), "<empty>");
  for (uint16_t C : {config::cmRead, config::cmSkip, config::cmReadAll, config::cmUnread})
    EXPECT_FALSE(ui::TView::CommandEnabled(C)) << C;
  // Marking everything unread concerns the group's stored ranges and not the listed articles, so
  // it stays available.
  EXPECT_TRUE(ui::TView::CommandEnabled(config::cmUnreadAll));
  // Closing it leaves the ranges alone.
  R.App.Command(config::cmDone);
  EXPECT_FALSE(R.App.H.State().Reading.ArticleListOpen);
  EXPECT_TRUE(R.App.StoredRanges("ravlok.peer.empty").empty());
}

TEST(ArticleFetch, AReplyCutShortEndsTheListWithWhatWasRead) {
  // The range 3030 to 3040 is read, so the request ends at 3029, and the stored range lets the end
  // of the test show that closing the list keeps it.
  TPeerReader R("cutlist", {{PeerList, {{3030, 3040}}}});
  // Made after the reader, so the connect has already finished without it; it lasts to the end of
  // the test.
  nettest::TReadTimeout Timeout{300ms};
  int Boxes = 0;
  std::string Screen;
  bool WaitBoxBehind = false;
  R.App.H.Driver.PushCommand(config::cmArticleList);
  R.App.H.RunSteps({[&] {
    Screen = R.App.H.Driver.ScreenText();
    // Noted inside the step, while the question is up; after RunSteps returns, the wait box would
    // no longer tell.
    WaitBoxBehind = config::ShownWaitBox() != nullptr;
    ++Boxes;
    R.App.H.Driver.PushKey(ui::KeyCodeForChar('n'));
  }});
  EXPECT_EQ(Boxes, 1) << "one give-up ends the list";
  EXPECT_NE(Screen.find("Error trying to read from server."), std::string::npos) << Screen;
  EXPECT_TRUE(WaitBoxBehind) << "the fetch's box stays behind the question";
  EXPECT_EQ(R.App.Numbers(), (std::vector<int32_t>{3001, 3002, 3003}));
  EXPECT_TRUE(R.App.H.State().Reading.ArticleListOpen);
  // The end moves down to the last article that arrived, which keeps a later Read All from
  // covering 3004 to 3029.
  EXPECT_EQ(R.App.GroupNamed(PeerList)->LastArticle, 3003);
  // No XHDR FROM follows, since giving up on the subjects ends the whole fetch.
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.list", "XHDR SUBJECT 3001-3029"}));

  // Read All and close: only what was listed becomes read; the read range
  // above stays.
  R.App.Command(config::cmReadAll);
  R.App.Command(config::cmDone);
  EXPECT_EQ(R.App.StoredRanges(PeerList), (std::vector<TReadRange>{{3001, 3003}, {3030, 3040}}));
}

TEST(ArticleFetch, LowMemoryEndsTheListWithAMessageAndNoAuthors) {
  TPeerReader R("articles", {{"ravlok.peer.many", {}}});
  // Kept to be put back right after the run, before the checks, so that they and the tests after
  // this one work with the normal budget.
  const size_t Saved = sys::MemoryBudget();
  // Some room above what the fetch keeps free: a part of the 2,000 fits.
  sys::SetMemoryBudget(sys::MemoryInUse() + 2 * sys::LowMemoryReserve + 64 * 1024);
  std::string Screen;
  R.App.H.Driver.PushCommand(config::cmArticleList);
  R.App.H.RunSteps({[&] {
    Screen = R.App.H.Driver.ScreenText();
    R.App.H.Driver.PushKey(ui::kbEnter);
  }});
  sys::SetMemoryBudget(Saved);
  EXPECT_NE(Screen.find("Out of Memory!"), std::string::npos) << Screen;
  EXPECT_NE(Screen.find("not be complete."), std::string::npos) << Screen;
  // The count depends on how much memory each article takes, so it is only bounded: some articles,
  // but fewer than the group's 2,000. The checks below work from this count.
  const std::vector<int32_t> Listed = R.App.Numbers();
  EXPECT_GT(Listed.size(), 0u);
  EXPECT_LT(Listed.size(), 2000u);
  // The subject pass creates the records with "?" as author, and a later pass would replace it.
  // Finding it in each record shows that the second pass did not run.
  for (int I = 0; I < R.App.H.State().Reading.Articles->Count(); ++I)
    EXPECT_EQ(R.App.H.State().Reading.Articles->Article(I)->Author, "?")
        << "no author pass after the message";
  EXPECT_EQ(Sent(R.Peer), (std::vector<std::string>{"GROUP ravlok.peer.many", "XHDR SUBJECT 1-2000"}));
  EXPECT_EQ(R.App.GroupNamed("ravlok.peer.many")->LastArticle, Listed.back()) << "the rest stays unread";
  // The fetch works with a changed threshold, and it must be restored on this early way out too.
  EXPECT_EQ(sys::LowMemoryThreshold(), sys::LowMemoryReserve) << "the reserve is back";
  // The log and the window's title say how much is missing.
  const std::string Of = std::to_string(Listed.size()) + " of 2000";
  // The whole line is compared, so 700 articles listed would have to read "--- Listed 700 of 2000
  // unread articles: memory ran short".
  EXPECT_EQ(articletest::LoggedStarting("--- Listed "),
            "--- Listed " + Of + " unread articles: memory ran short");
  ASSERT_NE(R.App.H.State().Reading.ArticleListDialog, nullptr);
  EXPECT_EQ(R.App.H.State().Reading.ArticleListDialog->Title, "ravlok.peer.many (" + Of + " listed)");
}

// The empty group is passed without a box, the missing one stops the scan for a message, and after
// Enter the scan goes on to the third group, where 3039 and 3040 are unread.
TEST(ArticleFetch, TheScanPassesOverMissingAndEmptyGroups) {
  TPeerReader R("articles",
                {{"ravlok.peer.empty", {}}, {"ravlok.peer.gone", {}}, {PeerList, {{3001, 3038}}}});
  std::string Screen;
  std::string BoxBehind;
  R.App.H.Driver.PushCommand(config::cmScanGroups);
  R.App.H.RunSteps({[&] {
    Screen = R.App.H.Driver.ScreenText();
    // The row is copied only while a wait box exists, so BoxBehind stays empty, and the check
    // below fails, if the scan took its box down for the message.
    if (config::ShownWaitBox()) BoxBehind = R.App.H.Driver.RowText(11);
    R.App.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_NE(Screen.find("Server does not have this group!"), std::string::npos) << Screen;
  EXPECT_FALSE(BoxBehind.empty()) << "the scan's wait box stays up behind the message";
  ASSERT_TRUE(R.App.H.State().Reading.ArticleListOpen);
  EXPECT_EQ(R.App.H.State().Reading.ArticleListGroup, R.App.GroupNamed(PeerList));
  EXPECT_EQ(R.App.Numbers(), (std::vector<int32_t>{3039, 3040}));
  EXPECT_FALSE(config::ShownWaitBox());
  EXPECT_FALSE(R.App.H.State().Reading.ScanningGroups);
  EXPECT_NE(R.App.H.Row(2).find(PeerList), std::string::npos) << R.App.H.Row(2);
}

// One group has no articles and the other has them all read. No box needs an answer, so the plain
// Command is enough. The focus ends on index 1, the second of the two groups.
TEST(ArticleFetch, TheScanFindsNothingWhenEveryGroupIsRead) {
  TPeerReader R("articles", {{"ravlok.peer.empty", {}}, {"ravlok.peer.read", {{10, 12}}}});
  R.App.Command(config::cmScanGroups);
  EXPECT_FALSE(R.App.H.State().Reading.ArticleListOpen);
  EXPECT_FALSE(R.App.H.State().Reading.Articles);
  EXPECT_FALSE(config::ShownWaitBox());
  EXPECT_EQ(R.App.H.State().NewsGroupsList->Focused, 1) << "the scan stops at the last group";
}

}  // namespace
