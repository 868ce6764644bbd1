#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "news/ArticleWindow.h"
#include "ui/editor/Editor.h"

// Reading from the article list window in the whole application, against
// the scripted peer's list groups: which article is read, what closing the
// reading window does to the list, Read Next, and a disconnect while
// reading.
namespace {

using articletest::PeerList;
using articletest::TPeerReader;

struct ReadFromList : testing::Test {
  TPeerReader R{"listread", {{PeerList, {}}}};
  articletest::TReaderApp& A = R.App;

  void SetUp() override {
    ASSERT_TRUE(A.Connected());
    // The read command goes on to the application, not to the recorder.
    A.H.App->Desktop->Destroy(A.Recorder);
    A.Recorder = nullptr;
    A.Open();
    ASSERT_TRUE(A.State().Reading.ArticleListOpen);
    ASSERT_GT(A.Numbers().size(), 3u);
  }
  news::TArticleWindow* Window() const { return A.State().Reading.CurrentArticleWindow; }
  bool Marked(int Index) const { return A.State().Reading.Articles->Article(Index)->IsRead(); }
  int Count() const { return A.State().Reading.Articles->Count(); }
};

TEST_F(ReadFromList, EnterReadsTheFocusedArticleAndClosingMarksItAndMovesOn) {
  using namespace config;
  A.Key(ui::kbDown);
  ASSERT_EQ(A.Focused(), 1);
  const news::TArticleRec* Article = A.State().Reading.Articles->Article(1);
  A.Key(ui::kbEnter);
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(R.Peer.WaitForLog("C: ARTICLE " + std::to_string(Article->Number)));
  EXPECT_EQ(Window()->GetTitle(80), Article->ListText);
  EXPECT_TRUE(A.H.Shows("Subject: Article " + std::to_string(Article->Number)));
  EXPECT_TRUE(A.State().Reading.ArticleListDialog->GetState(ui::sfDisabled));
  for (uint16_t Off : {cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll, cmCompose, cmScanGroups})
    EXPECT_FALSE(ui::TView::CommandEnabled(Off)) << Off;

  // Keys go to the article, not to the list behind it.
  A.Key(ui::kbDown);
  EXPECT_EQ(A.Focused(), 1);
  EXPECT_EQ(Window()->Editor->CurPos().y, 1);

  A.Key(ui::kbF3);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(Marked(1));
  EXPECT_FALSE(Marked(0));
  EXPECT_FALSE(Marked(2));
  EXPECT_EQ(A.Focused(), 2) << "the next article is highlighted";
  EXPECT_EQ(A.ListRow(1).substr(0, 1), "*");
  EXPECT_FALSE(A.State().Reading.ArticleListDialog->GetState(ui::sfDisabled));
  EXPECT_EQ(A.H.App->Desktop->Current, A.State().Reading.ArticleListDialog);
  for (uint16_t On : {cmRead, cmSkip, cmReadAll, cmUnread, cmUnreadAll, cmCompose, cmScanGroups})
    EXPECT_TRUE(ui::TView::CommandEnabled(On)) << On;
}

TEST_F(ReadFromList, ReadNextMarksOnceAndStopsAtTheLastArticle) {
  A.Key(ui::kbEnter);
  ASSERT_NE(Window(), nullptr);
  A.Key(ui::kbAltN);
  ASSERT_NE(Window(), nullptr);
  const int32_t Second = A.State().Reading.Articles->Article(1)->Number;
  EXPECT_EQ(Window()->GetTitle(80), A.State().Reading.Articles->Article(1)->ListText);
  EXPECT_TRUE(R.Peer.WaitForLog("C: ARTICLE " + std::to_string(Second)));
  EXPECT_TRUE(Marked(0));
  EXPECT_FALSE(Marked(1)) << "the article being read is not skipped";
  EXPECT_EQ(A.Focused(), 1);

  // The last article: Read Next closes the window and marks it; the
  // highlight stays.
  A.Key(ui::kbF3);
  A.State().Reading.ArticleListBox->FocusItem(Count() - 1);
  A.Key(ui::kbEnter);
  ASSERT_NE(Window(), nullptr);
  A.Key(ui::kbAltN);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(Marked(Count() - 1));
  EXPECT_EQ(A.Focused(), Count() - 1);
}

TEST_F(ReadFromList, ANewArticlesWindowClosesWithoutMarkingAnything) {
  A.Key(ui::kbEnter);
  ASSERT_NE(Window(), nullptr);
  A.State().Reading.NewArticleWindow = true;
  A.Key(ui::kbF3);
  EXPECT_EQ(Window(), nullptr);
  for (int I = 0; I < Count(); ++I) EXPECT_FALSE(Marked(I)) << I;
  EXPECT_EQ(A.Focused(), 0);
}

TEST_F(ReadFromList, ADisconnectWhileReadingLeavesTheArticleUnread) {
  A.Key(ui::kbEnter);
  ASSERT_NE(Window(), nullptr);
  A.Key(ui::kbCtrlEnd);
  EXPECT_FALSE(A.State().Session.Connected);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(A.State().Reading.ArticleListOpen);
  // The merge ran before the late skip, which then found no list.
  EXPECT_TRUE(A.StoredRanges(PeerList).empty() || A.StoredRanges(PeerList)[0].First > 3001)
      << "article 3001 is not read";
}

}  // namespace
