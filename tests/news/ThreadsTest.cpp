// Moving through the article list's threads: tree lines, folding, next and
// previous thread, next unread (also from the reading window and on into
// the next group), and marking a thread or everything up to an article
// read, with the merge storing exactly what was marked.
#include <gtest/gtest.h>

#include "ArticleListFixture.h"
#include "config/Commands.h"
#include "config/NewsParams.h"
#include "config/Settings.h"
#include "news/ArticleList.h"
#include "news/SessionState.h"
#include "support/ScreenScript.h"
#include "ui/core/Keys.h"
#include "ui/core/TextCells.h"

namespace {

using articletest::TPeerReader;
using config::TReadRange;

constexpr const char* Threads = "ravlok.peer.threads";
constexpr const char* Gap = "ravlok.peer.gap";

void ByReferences(config::TNewsParams& p) { p.SortOrder.Set(config::SortOrderReferences); }

std::vector<std::string> Rows(const articletest::TReaderApp& a, int n) {
  std::vector<std::string> rows;
  for (int i = 0; i < n; ++i) rows.push_back(a.ListRow(i));
  return rows;
}

bool Read(const articletest::TReaderApp& a, int index) {
  return a.State().Reading.Articles->Article(index)->IsRead();
}

// The reply tree 1 <- 2 <- 4 <- 6, 1 <- 5 and 3 <- 7, 3 ~ 8 (by subject).
const std::vector<std::string> Tree = {
    " 1 Plans for the weekend",
    " 2 +-Re: Plans for the weekend",
    " 4 | `-Re: Plans for the weekend",
    " 6 |   `-Re: Plans for the weekend",
    " 5 `-Re: Plans for the weekend",
    " 3 Lost keys",
    " 7 +-Re: Lost keys",
    " 8 `-Re: Lost keys",
};

TEST(Threads, TreeLinesShowWhichReplyAnswersWhich) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  r.App.Open();
  EXPECT_EQ(Rows(r.App, 8), Tree);
  EXPECT_EQ(r.App.ListRow(8), "");
}

TEST(Threads, WithoutUtf8TheTreeIsDrawnInPlainCharacters) {
  struct TRestore {
    bool Was = ui::Utf8Text;
    ~TRestore() { ui::Utf8Text = Was; }
  } restore;
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  // The program takes it from the screen at start; a terminal without
  // UTF-8 is one of the screens.
  ui::Utf8Text = false;
  r.App.Open();
  EXPECT_EQ(Rows(r.App, 8),
            (std::vector<std::string>{" 1 Plans for the weekend", " 2 |-Re: Plans for the weekend",
                                      " 4 | `-Re: Plans for the weekend",
                                      " 6 |   `-Re: Plans for the weekend", " 5 `-Re: Plans for the weekend",
                                      " 3 Lost keys", " 7 |-Re: Lost keys", " 8 `-Re: Lost keys"}));
}

TEST(Threads, FoldingOneAndAllShowsTheCountsAndKeepsEveryReadMark) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.Open();
  a.Key(ui::kbAltK);  // 1 read; the focus goes to 2
  a.Key(ui::kbF4);    // folds the thread 2 is in
  EXPECT_EQ(Rows(a, 5), (std::vector<std::string>{" 1 (4 of 5 unread) Plans for the weekend", " 3 Lost keys",
                                                  " 7 +-Re: Lost keys", " 8 `-Re: Lost keys", ""}));
  EXPECT_EQ(a.Focused(), 1) << "the folded line reads its first unread article, 2";
  a.Key(ui::kbF4);
  std::vector<std::string> unfolded = Tree;
  unfolded[0][0] = '*';
  EXPECT_EQ(Rows(a, 8), unfolded);
  a.Key(ui::kbF2);  // all folded
  EXPECT_EQ(Rows(a, 3), (std::vector<std::string>{" 1 (4 of 5 unread) Plans for the weekend",
                                                  " 3 (3 of 3 unread) Lost keys", ""}));
  a.Key(ui::kbDown);
  a.Key(ui::kbF9);  // the second thread read
  EXPECT_EQ(a.ListRow(1), "*3 (0 of 3 unread) Lost keys");
  a.Key(ui::kbF2);  // all unfolded again
  EXPECT_EQ(Rows(a, 8).size(), 8u);
  EXPECT_EQ(a.ListRow(5), "*3 Lost keys");
  std::vector<bool> marks;
  for (int i = 0; i < 8; ++i) marks.push_back(Read(a, i));
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false, false, false, true, true, true}));
}

TEST(Threads, NextAndPreviousThreadAndNextUnreadAcrossThreads) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.Open();
  a.Key(ui::kbF8);
  EXPECT_EQ(a.Focused(), 5) << "3 begins the second thread";
  a.Key(ui::kbF8);
  EXPECT_EQ(a.Focused(), 5) << "there is no third";
  a.Key(ui::kbDown);
  a.Key(ui::kbF7);
  EXPECT_EQ(a.Focused(), 5) << "first to the top of its own thread";
  a.Key(ui::kbF7);
  EXPECT_EQ(a.Focused(), 0);

  // 2, 4, 6 and 5 read: the next unread after 1 is 3, in the next thread.
  for (int i = 0; i < 5; ++i) a.Key(ui::kbDown);
  a.Key(ui::kbUp);
  for (int i = 1; i <= 4; ++i) a.State().Reading.Articles->Article(i)->SetRead(true);
  a.Key(ui::kbHome);
  a.Key(ui::kbF6);
  EXPECT_EQ(a.Focused(), 5);
  // A folded thread opens where its next unread article is.
  a.Key(ui::kbF2);
  a.Key(ui::kbHome);
  ASSERT_TRUE(a.State().Reading.ArticleListBox->Threads.RowFolded(1));
  a.Key(ui::kbAltK);  // 1 read
  a.Key(ui::kbUp);
  a.Key(ui::kbF6);
  EXPECT_EQ(a.Focused(), 5);
  EXPECT_FALSE(
      a.State().Reading.ArticleListBox->Threads.RowFolded(a.State().Reading.ArticleListBox->Focused));
  EXPECT_EQ(a.ListRow(2), " 7 +-Re: Lost keys");
  // From the last unread the search goes round to the top.
  a.State().Reading.Articles->Article(1)->SetRead(false);
  a.Key(ui::kbEnd);
  a.Key(ui::kbF6);
  EXPECT_EQ(a.Focused(), 1);
}

TEST(Threads, MarkThreadReadThenTheMergeStoresExactlyThoseArticles) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.Open();
  a.Key(ui::kbDown);
  a.Key(ui::kbF9);
  EXPECT_EQ(a.Focused(), 5) << "on to the next thread";
  a.Command(config::cmDone);
  // 1, 2, 4, 5, 6 read; 3, 7 and 8 are still listed next time.
  EXPECT_EQ(a.StoredRanges(Threads), (std::vector<TReadRange>{{1, 2}, {4, 6}}));
  a.Open();
  EXPECT_EQ(a.Numbers(), (std::vector<int32_t>{3, 7, 8}));
}

TEST(Threads, ReadToHereMarksTheListDownToTheFocusedArticleAndAllOfAFoldedThread) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.Open();
  a.Key(ui::kbDown);
  a.Key(ui::kbDown);
  a.Key(ui::kbShiftF8);  // 1, 2, 4
  EXPECT_EQ(a.Focused(), 3);
  a.Command(config::cmDone);
  EXPECT_EQ(a.StoredRanges(Threads), (std::vector<TReadRange>{{1, 2}, {4, 4}}));
  a.Open();
  // 3, 7, 8 come first now (5 and 6 lost the ancestors that were read),
  // folded to one line: read to here takes the whole thread.
  a.Key(ui::kbF2);
  EXPECT_EQ(a.ListRow(0), " 3 (3 of 3 unread) Lost keys");
  a.Key(ui::kbShiftF8);
  a.Command(config::cmDone);
  EXPECT_EQ(a.StoredRanges(Threads), (std::vector<TReadRange>{{1, 4}, {7, 8}}));
}

TEST(Threads, ThreadsStartFoldedWhenTheSettingsSaySo) {
  TPeerReader r("threads", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  // RAVLOK.INI is read at start-up; the reader of this test started
  // without one, so the setting is given as the file would give it.
  struct TReset {
    config::TSettings& Settings;
    ~TReset() { Settings.Reset(); }
  } reset{a.State().Stored.Settings};
  ASSERT_TRUE(a.State().Stored.Settings.Parse("threads_folded = yes\n").empty());
  a.Open();
  EXPECT_EQ(Rows(a, 3), (std::vector<std::string>{" 1 (5 of 5 unread) Plans for the weekend",
                                                  " 3 (3 of 3 unread) Lost keys", ""}));
}

TEST(Threads, NextUnreadAtTheEndOffersTheNextGroupWithUnreadArticles) {
  TPeerReader r("threads", {{Gap, {}}, {Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.Open(0);
  ASSERT_NE(a.H.Row(2).find(Gap), std::string::npos);
  a.Command(config::cmReadAll);
  testing_support::TScreenScript boxes(a.H.Driver);
  boxes.Set({{"ravlok.peer.gap. Go on to the next", "", {ui::kbEnter}}});
  a.Key(ui::kbF6);
  EXPECT_TRUE(boxes.Done());
  // The gap group's marks were merged, and the scan opened the next one.
  EXPECT_EQ(a.StoredRanges(Gap), (std::vector<TReadRange>{{1, 105}}));
  ASSERT_TRUE(a.State().Reading.ArticleListOpen);
  EXPECT_NE(a.H.Row(2).find(Threads), std::string::npos) << a.H.Row(2);
  // In the last group the box only says so.
  a.Command(config::cmReadAll);
  boxes.Set({{"ravlok.peer.threads, the last", "", {ui::kbEnter}}});
  a.Key(ui::kbF6);
  EXPECT_TRUE(a.State().Reading.ArticleListOpen);
}

TEST(Threads, NextUnreadFromTheReadingWindowReadsTheNextUnreadArticle) {
  TPeerReader r("threadsread", {{Threads, {}}}, ByReferences);
  auto& a = r.App;
  a.H.App->Desktop->Destroy(a.Recorder);
  a.Recorder = nullptr;
  a.Open();
  a.State().Reading.Articles->Article(1)->SetRead(true);  // 2
  a.Key(ui::kbEnter);
  ASSERT_NE(a.State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_TRUE(a.H.Shows(" 1 Plans for the weekend"));
  a.Key(ui::kbF6);
  // 1 is marked once, 2 is passed over, 4 is open.
  ASSERT_NE(a.State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_TRUE(a.H.Shows(" 4 Re: Plans for the weekend")) << a.H.Driver.ScreenText();
  EXPECT_TRUE(Read(a, 0));
  EXPECT_FALSE(Read(a, 2));
  EXPECT_EQ(a.Focused(), 2);
  a.Key(ui::kbF3);
  EXPECT_TRUE(Read(a, 2));
  EXPECT_FALSE(Read(a, 3)) << "the skip of the closed window marked only the article it showed";
}

}  // namespace
