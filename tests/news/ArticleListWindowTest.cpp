/*
 * Queues keys, clicks and commands, runs the application until they are used up, then compares
 * screen rows, marks and read ranges. The window tests build a TPeerReader with the ranges that
 * count as read and open the list, so index 0 is the first unread article. While the list is open
 * a mark lives in the first character of an article's ListText; closing the list, disconnecting or
 * halting merges the marks into the group's stored ranges. TStandInReader takes the place of a
 * second window whose closing acts back on the list. The line text test needs no application, just
 * a state and a record.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ArticleListFixture.h"
#include "news/ArticleFetch.h"
#include "news/Session.h"
#include "support/NewsConn.h"
#include "support/StateFixture.h"
#include "ui/core/Window.h"

// The article list window in the whole application on the in-memory
// screen, over the scripted peer's group: what it shows, its keys, buttons
// and commands, and what closing it leaves in RAVLOK.GRP.
namespace {

using articletest::PeerList;
using articletest::TPeerReader;
using config::TReadRange;

// Command states are kept for the whole program, not per view, so this can be asked with the list
// open or closed.
bool Enabled(uint16_t C) { return ui::TView::CommandEnabled(C); }

// One character per article in list order, so a position in the string is a list index: "**  *"
// means that articles 0, 1 and 4 of five are marked. It reads the records, not the screen, and so
// also covers rows scrolled out of view. The list must be open, as Articles is null after closing.
std::string Marks(const articletest::TReaderApp& A) {
  std::string S;
  for (int I = 0; I < A.State().Reading.Articles->Count(); ++I)
    S += A.State().Reading.Articles->Article(I)->ListText[0];
  return S;
}

// Screen positions: the window's frame is screen row 2, its first list line
// row 3; its buttons stand on row 19.
constexpr int ButtonRow = 19;
const ui::TPoint ReadButton{14, ButtonRow}, SkipButton{29, ButtonRow}, UnreadButton{44, ButtonRow},
    DoneButton{59, ButtonRow}, CloseBox{4, 2};

TEST(ArticleListWindow, ShowsTheGroupsArticlesAndOwnsTheCommands) {
  TPeerReader R("articles", {{PeerList, {{3001, 3030}}}, {"ravlok.peer.read", {}}});
  auto& A = R.App;
  A.Open();
  ASSERT_TRUE(A.State().Reading.ArticleListOpen);
  EXPECT_NE(A.H.Row(2).find(" ravlok.peer.list "), std::string::npos) << A.H.Row(2);
  // The peer's topics repeat every seven numbers from 3001, so 3031 is 30 on and 30 mod 7 gives
  // Topic 2. With 3001 to 3030 read, ten articles are left, and row 10 stays blank.
  EXPECT_EQ(A.ListRow(0), " 3031 RE: Topic 2");
  EXPECT_EQ(A.ListRow(9), " 3040 RE: Topic 4");
  EXPECT_EQ(A.ListRow(10), "");
  for (const char* Button : {"Read", "Skip", "UnRead", "Done"})
    EXPECT_NE(A.H.Row(ButtonRow).find(Button), std::string::npos) << Button << ": " << A.H.Row(ButtonRow);
  EXPECT_NE(A.H.StatusRow().find("F6 Next Unread"), std::string::npos) << A.H.StatusRow();
  EXPECT_EQ(A.Focused(), 0);
  for (uint16_t C : {config::cmRead, config::cmSkip, config::cmReadAll, config::cmUnread, config::cmCompose,
                     config::cmUnreadAll})
    EXPECT_TRUE(Enabled(C)) << C;
  // These commands work on the groups window, which is disabled while the list is open. Closing
  // the list must turn both sets of commands round again.
  for (uint16_t C : {config::cmSubscribe, config::cmUnsubscribe, config::cmListAll, config::cmCatchUp,
                     config::cmArticleList})
    EXPECT_FALSE(Enabled(C)) << C;
  EXPECT_TRUE(A.State().NewsGroupsWindow->GetState(ui::sfDisabled));
  ASSERT_NE(news::FocusedArticle(A.State()), nullptr);
  EXPECT_EQ(news::FocusedArticle(A.State())->Number, 3031);

  // Select again only brings the window forward.
  A.Command(config::cmArticleList);
  EXPECT_EQ(A.Numbers().size(), 10u);
}

TEST(ArticleListWindow, SpaceEnterDoubleClickAndTheReadButtonReadTheFocusedArticle) {
  TPeerReader R("articles", {{PeerList, {}}});
  auto& A = R.App;
  A.Open();
  A.Key(' ');
  A.Key(ui::kbDown);
  A.Key(ui::kbEnter);
  // Row 3 is list index 0, so row 3 + 4 is index 4. The double click both moves the focus there
  // from 1 and reads, which is why the Down that follows leads to index 5.
  A.H.Driver.PushClick({10, 3 + 4}, true);
  A.H.Run();
  A.Key(ui::kbDown);
  A.H.Driver.PushClick(ReadButton);
  A.H.Run();
  EXPECT_EQ(A.Recorder->Reads, (std::vector<int>{0, 1, 4, 5}));
  EXPECT_EQ(Marks(A).find('*'), std::string::npos) << "reading alone marks nothing";
}

TEST(ArticleListWindow, SkipUnreadAndReadAllSetTheMarks) {
  TPeerReader R("articles", {{PeerList, {{3001, 3035}}}});
  auto& A = R.App;
  A.Open();
  ASSERT_EQ(A.Numbers(), (std::vector<int32_t>{3036, 3037, 3038, 3039, 3040}));
  A.Command(config::cmSkip);
  EXPECT_EQ(Marks(A), "*    ");
  EXPECT_EQ(A.Focused(), 1);
  EXPECT_EQ(A.ListRow(0), "*3036 Re: Topic 0");
  A.H.Driver.PushClick(SkipButton);  // the button sends the same command
  A.H.Run();
  EXPECT_EQ(Marks(A), "**   ");
  // Jumps to the last article, index 4, where Skip and UnRead have no next article to move to.
  A.Key(ui::kbCtrlPgDn);
  A.Command(config::cmSkip);
  EXPECT_EQ(Marks(A), "**  *");
  EXPECT_EQ(A.Focused(), 4) << "Skip on the last article stays there";
  A.Command(config::cmUnread);
  EXPECT_EQ(Marks(A), "**   ");
  EXPECT_EQ(A.Focused(), 4) << "UnRead on the last article stays there";
  A.Key(ui::kbCtrlPgUp);
  // UnRead clears the mark at index 0 and then moves the focus on by one, just as Skip does, so
  // "**   " becomes " *   ".
  A.H.Driver.PushClick(UnreadButton);
  A.H.Run();
  EXPECT_EQ(Marks(A), " *   ");
  EXPECT_EQ(A.Focused(), 1);
  A.Command(config::cmReadAll);
  EXPECT_EQ(Marks(A), "*****");
  EXPECT_EQ(A.ListRow(4), "*3040 RE: Topic 4");
}

TEST(ArticleListWindow, DoneAndTheCloseBoxMergeTheMarksIntoTheStore) {
  struct TCase {
    const char* How;
    std::function<void(articletest::TReaderApp&)> Close;
  };
  const TCase Cases[] = {
      {"Done button", [](articletest::TReaderApp& A) { A.H.Driver.PushClick(DoneButton), A.H.Run(); }},
      {"close box", [](articletest::TReaderApp& A) { A.H.Driver.PushClick(CloseBox), A.H.Run(); }},
      {"command 199", [](articletest::TReaderApp& A) { A.Command(config::cmDone); }},
  };
  // Each way of closing gets an application of its own, since closing changes the stored ranges
  // and the next case has to start from 3001 to 3010 again.
  for (const TCase& C : Cases) {
    TPeerReader R("articles", {{PeerList, {{3001, 3010}}}, {"ravlok.peer.read", {}}});
    auto& A = R.App;
    A.Open();
    A.Command(config::cmSkip);  // 3011
    A.Command(config::cmSkip);  // 3012
    // Passes over 3013 without marking it. That leaves a gap, so the merge has to produce separate
    // ranges: 3011 and 3012 extend 3001-3010 to 3001-3012, while 3014 stands alone.
    A.Key(ui::kbDown);
    A.Command(config::cmSkip);  // 3014
    C.Close(A);
    EXPECT_FALSE(A.State().Reading.ArticleListOpen) << C.How;
    EXPECT_EQ(A.State().Reading.ArticleListDialog, nullptr) << C.How;
    EXPECT_FALSE(A.State().Reading.Articles) << C.How;
    // Written at once, not only at exit.
    // 3017 is not on the server: inside the list's span it counts as read.
    EXPECT_EQ(A.StoredRanges(PeerList), (std::vector<TReadRange>{{3001, 3012}, {3014, 3014}, {3017, 3017}}))
        << C.How;
    EXPECT_EQ(A.State().NewsGroupsList->Focused, 1) << C.How << ": the next group is focused";
    EXPECT_FALSE(A.State().NewsGroupsWindow->GetState(ui::sfDisabled)) << C.How;
    for (uint16_t Cmd : {config::cmRead, config::cmSkip, config::cmReadAll, config::cmUnread,
                         config::cmCompose, config::cmUnreadAll})
      EXPECT_FALSE(Enabled(Cmd)) << C.How << " " << Cmd;
    for (uint16_t Cmd : {config::cmSubscribe, config::cmUnsubscribe, config::cmListAll, config::cmCatchUp,
                         config::cmArticleList})
      EXPECT_TRUE(Enabled(Cmd)) << C.How << " " << Cmd;
    // The next open leaves out what was read.
    A.Open(0);
    // 3013 was passed over and 3014 marked, so the new list has to begin 3013, 3015.
    EXPECT_EQ(A.Numbers().front(), 3013) << C.How;
    EXPECT_EQ(A.Numbers()[1], 3015) << C.How;
  }
}

TEST(ArticleListWindow, UnreadAllAsksFirstAndOnlyYesForgetsTheReadRanges) {
  TPeerReader R("articles", {{PeerList, {{3001, 3030}, {3035, 3036}}}});
  auto& A = R.App;
  A.Open();
  A.Command(config::cmSkip);
  // Unread are 3031 to 3034 and 3037 to 3040, eight in all. The Skip has marked 3031 but the
  // article stays in the list; marks do not remove lines while it is open.
  ASSERT_EQ(A.Numbers().size(), 8u);
  A.Key(ui::kbDown);
  const int Focused = A.Focused();
  // A copy, because the group's own ranges are what the command would change. The focus is also
  // moved to index 2 first, so that a list rebuilt by mistake would show up as a focus back at 0.
  const std::vector<TReadRange> Before(A.GroupNamed(PeerList)->Ranges.begin(),
                                       A.GroupNamed(PeerList)->Ranges.end());
  // No, Esc and Enter (No is the default) change nothing.
  for (const uint16_t Answer : {ui::kbAltN, ui::kbEsc, ui::kbEnter}) {
    std::string Screen;
    A.H.Driver.PushCommand(config::cmUnreadAll);
    // The question box runs its own loop inside the command, so the answer is pushed from a step
    // that runs while the box is up. The screen has to be taken there too, as the box is gone once
    // RunSteps returns.
    A.H.RunSteps({[&] {
      Screen = A.H.Driver.ScreenText();
      A.H.Driver.PushKey(Answer);
    }});
    // The 40 is the span from 3001 to 3040. It is neither the eight lines listed nor the 38
    // articles that the server really has.
    EXPECT_NE(Screen.find("Mark all 40 articles of"), std::string::npos) << Screen;
    EXPECT_NE(Screen.find("ravlok.peer.list unread?"), std::string::npos) << Screen;
    EXPECT_EQ(A.Numbers().size(), 8u) << Answer;
    EXPECT_EQ(A.Focused(), Focused) << Answer;
    EXPECT_TRUE(std::equal(
        Before.begin(), Before.end(), A.GroupNamed(PeerList)->Ranges.begin(),
        [](const TReadRange& X, const TReadRange& Y) { return X.First == Y.First && X.Last == Y.Last; }))
        << Answer;
  }
  A.H.Driver.PushCommand(config::cmUnreadAll);
  A.H.RunSteps({[&] { A.H.Driver.PushKey(ui::kbAltY); }});
  EXPECT_EQ(A.Numbers(), articletest::PeerNumbers({}));
  EXPECT_EQ(Marks(A), std::string(38, ' ')) << "the old marks went with the old list";
  EXPECT_EQ(A.Focused(), 0);
  // The group in memory is already emptied by the Yes, before the list is closed.
  for (const TReadRange& Range : A.GroupNamed(PeerList)->Ranges) EXPECT_TRUE(Range.Empty());
  // Nothing read: only the numbers the server lacks count as read.
  A.Command(config::cmDone);
  EXPECT_EQ(A.StoredRanges(PeerList), (std::vector<TReadRange>{{3005, 3005}, {3017, 3017}}));
}

TEST(ArticleListWindow, BothListStylesShowTheirLines) {
  TPeerReader R("articles", {{PeerList, {{3001, 3036}}}}, [](config::TNewsParams& P) { P.ListStyle.Set(1); });
  auto& A = R.App;
  A.Open();
  // The subject part is 17 characters long and is padded to 45; five more blanks follow, so the
  // author starts at column 50. "Bob Poster <bob@exam" is the first 20 characters of the author.
  EXPECT_EQ(A.ListRow(0), " 3037 RE: Topic 1" + std::string(45 - 17 + 5, ' ') + "Bob Poster <bob@exam");
  EXPECT_EQ(A.ListRow(1), " 3038 re: Topic 2" + std::string(45 - 17 + 5, ' ') + "carol@example.net");

  // Cut at 45 characters, and the author at 20.
  news::TArticleRec Long(1, " 1 " + std::string(60, 's'), "An author with a long name", "s");
  // Three characters of number and 42 of subject fill the 45 exactly, so no padding is added and
  // just the five blanks stand before the author.
  EXPECT_EQ(news::ArticleLineText(A.State(), Long, 1),
            " 1 " + std::string(42, 's') + "     An author with a lon");
  EXPECT_EQ(news::ArticleLineText(A.State(), Long, 0), Long.ListText);
  EXPECT_EQ(news::ArticleLineText(A.State(), Long, 2), Long.ListText) << "any other style: the subject only";
}

TEST(ArticleListLine, SortedByReferencesARepliesSubjectIsIndentedUpToTenLevels) {
  testing_support::TStateFixture F;
  // The order goes into the parameters and the style is passed as an argument, so the two can be
  // combined freely. Each level adds two blanks between number and subject: depth 3 gives six
  // more, and depth 11 gives 20 like depth 10. With a name, the indent counts towards the 45
  // columns: 13 characters at depth 2 leave 32 to pad.
  struct TCase {
    uint16_t Order;
    int Depth;
    uint16_t Style;
    std::string Expected;
  };
  const TCase Cases[] = {
      {config::SortOrderReferences, 0, 0, " 12 Re: x"},                               // a root
      {config::SortOrderReferences, 1, 0, " 12   Re: x"},                             // one level
      {config::SortOrderReferences, 3, 0, " 12       Re: x"},                         // three levels
      {config::SortOrderReferences, 10, 0, " 12 " + std::string(20, ' ') + "Re: x"},  // ten levels
      {config::SortOrderReferences, 11, 0, " 12 " + std::string(20, ' ') + "Re: x"},  // deeper: still ten
      {config::SortOrderReferences, 2, 1,
       " 12     Re: x" + std::string(32, ' ') + "     Ann"},  // with the name
      {config::SortOrderThread, 3, 0, " 12 Re: x"},           // the depth of an earlier tree is not shown
  };
  for (const TCase& C : Cases) {
    F.Stored.Params.SortOrder.Set(C.Order);
    news::TArticleRec Rec(12, " 12 Re: x", "Ann", "x");
    Rec.Depth = C.Depth;
    EXPECT_EQ(news::ArticleLineText(F.State, Rec, C.Style), C.Expected)
        << "order " << C.Order << " depth " << C.Depth;
    // The indent is made for the returned line alone. The record's text must stay as it was, since
    // its first character holds the mark and the indent would otherwise grow with each drawing.
    EXPECT_EQ(Rec.ListText, " 12 Re: x");
  }
}

// Preferences: the keys start from the check box; Tab Down changes the list
// style, Tab Tab Down the sort order, Enter accepts.
void Preferences(articletest::TReaderApp& A, std::vector<uint16_t> Keys) {
  // Everything is queued before the one Run, so the dialog finds its keys waiting when it opens
  // and the final Enter closes it.
  A.H.Driver.PushCommand(config::cmPreferences);
  for (uint16_t K : Keys) A.H.Driver.PushKey(K);
  A.H.Driver.PushKey(ui::kbEnter);
  A.H.Run();
}

TEST(ArticleListWindow, PreferencesResortsOrRedrawsTheOpenList) {
  TPeerReader R("articles", {{PeerList, {{3001, 3007}}}});
  auto& A = R.App;
  A.Open();
  for (int I = 0; I < 4; ++I) A.Key(ui::kbDown);
  // Four times Down from 3008 leads to index 4, article 3012. Skip marks it and moves the focus to
  // 5.
  A.Command(config::cmSkip);
  ASSERT_EQ(A.Focused(), 5);
  const std::vector<int32_t> ByNumber = A.Numbers();

  Preferences(A, {ui::kbTab, ui::kbTab, ui::kbDown});
  EXPECT_EQ(A.State().Stored.Params.SortOrder.Get(), 1);
  EXPECT_EQ(A.Focused(), 0) << "a new order starts from its first article";
  std::vector<int32_t> Threads = A.Numbers();
  EXPECT_EQ(Threads.size(), ByNumber.size());
  EXPECT_EQ((std::vector<int32_t>(Threads.begin(), Threads.begin() + 6)),
            (std::vector<int32_t>{3008, 3015, 3022, 3029, 3036, 3009}))
      << "Topic 0, then Topic 1";
  EXPECT_EQ(A.ListRow(1), " 3015 Re: Topic 0");
  EXPECT_EQ(A.State().Reading.Articles->Article(3)->ListText[0], ' ');
  int Marked = 0;
  // Counts the marks over the whole list, because 3012 belongs to Topic 4 and no longer stands at
  // index 4 after the sort. A mark lost or doubled by the reordering would change the sum.
  for (int I = 0; I < A.State().Reading.Articles->Count(); ++I)
    Marked += A.State().Reading.Articles->Article(I)->IsRead();
  EXPECT_EQ(Marked, 1) << "the marks travel with their articles";

  A.Key(ui::kbDown);
  A.Key(ui::kbDown);
  Preferences(A, {ui::kbTab, ui::kbDown});
  EXPECT_EQ(A.State().Stored.Params.ListStyle.Get(), 1);
  EXPECT_EQ(A.Focused(), 2) << "a new style keeps the focus";
  EXPECT_EQ(A.Numbers(), Threads);
  EXPECT_NE(A.ListRow(0).find("     carol@example.net"), std::string::npos) << A.ListRow(0);

  // Closing merges by number and leaves the preference as it was.
  A.Command(config::cmDone);
  EXPECT_EQ(A.State().Stored.Params.SortOrder.Get(), 1);
  // The list was in thread order when it closed, yet the ranges come out rising by number. 3012 is
  // the article skipped before the sort.
  EXPECT_EQ(A.StoredRanges(PeerList), (std::vector<TReadRange>{{3001, 3007}, {3012, 3012}, {3017, 3017}}));
}

// Stands in for the reading window: open, it keeps the list disabled;
// closing enables the list again and posts the skip broadcast, as the
// reading window does.
class TStandInReader : public ui::TWindow {
 public:
  // Disabling the list here and enabling it in the destructor belong together. The list pointer is
  // checked both times because the list may not exist.
  explicit TStandInReader(news::TArticleState& reading)
      : ui::TWindow(ui::TRect(10, 5, 60, 15), "reading", ui::wnNoNumber), Reading(reading) {
    Reading.ArticleWindowOpen = true;
    if (Reading.ArticleListDialog) Reading.ArticleListDialog->SetState(ui::sfDisabled, true);
  }
  // The broadcast is only put up for later, so it is handled after this window is gone. By then
  // the list may have moved its focus or been closed, and the tests below depend on both cases.
  ~TStandInReader() override {
    Reading.ArticleWindowOpen = false;
    if (Reading.ArticleListDialog) Reading.ArticleListDialog->SetState(ui::sfDisabled, false);
    PutEvent(ui::TEvent::Broadcast(config::cmSkip));
  }

 private:
  news::TArticleState& Reading;
};

TEST(ArticleListWindow, ReadNextMarksTheArticleOnceAndReadsTheNext) {
  TPeerReader R("articles", {{PeerList, {{3001, 3034}}}});
  auto& A = R.App;
  A.Open();
  ASSERT_EQ(A.Numbers().size(), 6u);
  TStandInReader* Reader = nullptr;
  auto OpenReader = [&] {
    Reader = A.H.App->Desktop->Insert(std::make_unique<TStandInReader>(A.State().Reading));
  };
  // Takes cmReadNext alone and lets other commands pass. Reader must point to the window opened
  // last, so OpenReader sets it anew each time.
  A.Recorder->Hook = [&](uint16_t C) {
    if (C != config::cmReadNext) return false;
    news::ReadNextArticle(A.State(), Reader);
    return true;
  };
  ui::TView::EnableCommand(config::cmReadNext);

  A.Key(ui::kbDown);
  OpenReader();
  A.H.Run();
  A.Command(config::cmReadNext);
  EXPECT_EQ(Marks(A), " *    ") << "the article read is marked, the next one is not skipped";
  EXPECT_EQ(A.Focused(), 2);
  EXPECT_EQ(A.Recorder->Reads, (std::vector<int>{2}));
  // Closing the reader posted a skip broadcast. Had it been left pending, the list would have
  // marked index 2 as well, the article just opened for reading.
  EXPECT_FALSE(A.H.App->HasPendingEvent());

  // On the last article the reading window's broadcast marks it.
  A.State().Reading.ArticleListBox->FocusItem(5);
  OpenReader();
  A.H.Run();
  A.Command(config::cmReadNext);
  EXPECT_EQ(Marks(A), " *   *");
  EXPECT_EQ(A.Focused(), 5);
  EXPECT_EQ(A.Recorder->Reads, (std::vector<int>{2}));
  EXPECT_FALSE(A.State().Reading.ArticleWindowOpen);
}

TEST(ArticleListWindow, DisconnectMergesBeforeTheGroupsWindowGoes) {
  TPeerReader R("articles", {{PeerList, {{3001, 3030}}}});
  auto& A = R.App;
  A.Open();
  A.Command(config::cmSkip);  // 3031
  A.Command(config::cmSkip);  // 3032
  // An article is being read when the session ends: its window goes
  // first, and its late skip finds no list.
  news::SetDisconnectCloser(A.H.State(), news::TDisconnectStep::ArticleWindow, [&] {
    for (ui::TView* V = A.H.App->Desktop->First(); V; V = V->NextView())
      if (auto* Reader = dynamic_cast<TStandInReader*>(V)) {
        // Destroy frees the view that V points to, so the loop has to end here and not go on to
        // V->NextView().
        A.H.App->Desktop->Destroy(Reader);
        return;
      }
  });
  A.H.App->Desktop->Insert(std::make_unique<TStandInReader>(A.State().Reading));
  A.H.Run();
  A.Command(config::cmDisconnect);
  // The closer refers to this test's locals and so is taken out before they go.
  news::SetDisconnectCloser(A.H.State(), news::TDisconnectStep::ArticleWindow, nullptr);
  EXPECT_FALSE(A.State().Session.Connected);
  EXPECT_FALSE(A.State().Reading.ArticleListOpen);
  EXPECT_EQ(A.State().NewsGroupsWindow, nullptr);
  EXPECT_EQ(A.StoredRanges(PeerList), (std::vector<TReadRange>{{3001, 3032}}));
  // The merge reaches the group in memory as well as the store. Two skips extend 3001-3030 to
  // 3032; a late skip that still found the list would have made it 3033.
  EXPECT_EQ(A.GroupNamed(PeerList)->Ranges[0], (TReadRange{3001, 3032}));
  EXPECT_TRUE(A.GroupNamed(PeerList)->Ranges[1].Empty()) << "the third article stays unread";
}

TEST(ArticleListWindow, TheReadErrorBoxsCancelKeepsTheOpenListsMarks) {
  TPeerReader R("articles", {{PeerList, {{3001, 3030}}}});
  auto& A = R.App;
  A.Open();
  A.Command(config::cmSkip);
  A.Command(config::cmSkip);
  // A read from a server that says nothing, answered with Cancel: the
  // program halts, and what was read in the open list is in the store.
  nettest::TSocketPair Silent;
  nettest::TReadTimeout Timeout{std::chrono::milliseconds(200)};
  nntp::TNntpConnection SilentConn;
  // With the session's hooks the separate connection reports its error through the running
  // application, whose open list has to be merged before the halt.
  SilentConn.SetHooks(&A.State().Session.Hooks);
  SilentConn.Adopt(Silent.Handle);
  Silent.Handle = 0;  // SilentConn closes it
  // Esc during the wait itself would only give up the line.
  A.H.Driver.SetStarvedHandler([&] {
    // Draws first, so that the check below sees the present screen. Until the error box shows, the
    // handler pushes nothing and returns false, which lets the read run into its 200 ms timeout.
    A.H.App->UpdateScreen();
    if (!A.H.Shows("Error trying to read from server.")) return false;
    A.H.Driver.PushKey(ui::kbEsc);
    return true;
  });
  std::string_view Line;
  // The halt arrives here as an exception, so the test can go on and look at the store afterwards.
  EXPECT_THROW(SilentConn.ReadLine(Line), testing_support::THalted);
  A.H.Driver.SetStarvedHandler(nullptr);
  EXPECT_EQ(A.StoredRanges(PeerList), (std::vector<TReadRange>{{3001, 3032}}));
}

}  // namespace
