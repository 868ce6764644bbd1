/*
 * Compares the reader's lists with what a Python script says it posted to a local news server. The
 * fixture runs that script before each test, and a missing server or missing rights skip the test,
 * while other failures fail it. Manifest then gives the expected subjects and authors by number.
 * One test checks the content of the list and that skipped articles stay away when it is reopened,
 * the other the order of threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "ArticleListFixture.h"
#include "net/server/LogWindow.h"
#include "news/ArticleFetch.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "ui/editor/Terminal.h"

// The article list against the real news server that scripts/inn.sh starts
// on 127.0.0.1:119, over the groups tests/inn/articles_list.py posts.
// Skipped when it is not running, when another server holds the port, or
// when the groups cannot be made.
namespace {

using namespace std::chrono_literals;
using articletest::Logged;
using config::TReadRange;

constexpr const char* MainGroup = "ravlok.test.list.main";

struct TPosted {
  std::string Subject, Author;
};

std::string Script() { return std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/articles_list.py"; }

// What the set-up script says the group holds, by article number.
std::map<int32_t, TPosted> Manifest(const std::string& Group) {
  // Ordered by number, which the tests rely on: walking it gives the list's order, and its last
  // key is the group's last article.
  std::map<int32_t, TPosted> Articles;
  const std::string Command = "/usr/bin/python3 " + Script() + " --manifest " + Group;
  std::istringstream Lines(nettest::CommandOutput(Command));
  std::string Line;
  while (std::getline(Lines, Line)) {
    // For "12", "Topic" and "Ann" parted by tabs, A is 2 and B is 8, so the subject is the 5
    // characters from 3. With no tab at all, A + 1 wraps to 0 and the second search finds nothing
    // either, so the line is skipped.
    const size_t A = Line.find('\t'), B = Line.find('\t', A + 1);
    if (A == std::string::npos || B == std::string::npos) continue;
    Articles[std::stoi(Line.substr(0, A))] = {Line.substr(A + 1, B - A - 1), Line.substr(B + 1)};
  }
  return Articles;
}

// The script runs before each test. Skipping or failing in SetUp keeps the test body from running,
// so the bodies can count on the groups being there.
class ArticleListInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string Missing = nettest::DemoInnMissing(); !Missing.empty()) GTEST_SKIP() << Missing;
    const int Status = std::system(("/usr/bin/python3 " + Script()).c_str());
    // std::system returns a wait status and not the exit code. A script ended by a signal has no
    // exit code and becomes -1, which fails below instead of being taken for a skip.
    const int Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    if (Code == 2) GTEST_SKIP() << "the test groups are missing and only root can make them";
    ASSERT_EQ(Code, 0) << "tests/inn/articles_list.py failed";
  }
};

TEST_F(ArticleListInn, ListsExactlyTheUnreadArticlesWithTheirSubjectsAndAuthors) {
  const std::map<int32_t, TPosted> Posted = Manifest(MainGroup);
  // An empty manifest, as from a script that printed nothing, would make the expected list empty
  // too; this stops the test before that could pass.
  ASSERT_GT(Posted.size(), 2900u);
  const std::vector<TReadRange> Read = {{1, 100}, {120, 200}, {1000, 1500}};
  articletest::TReaderApp App("127.0.0.1", {{MainGroup, Read}});
  ASSERT_TRUE(App.Connected());
  App.Open();
  ASSERT_TRUE(App.State().Reading.ArticleListOpen);

  // Worked out from the manifest and the group's own ranges, so gaps in the numbering need no
  // special handling.
  std::vector<int32_t> Want;
  for (const auto& [Number, Article] : Posted)
    if (!news::IsArticleRead(App.GroupNamed(MainGroup)->Ranges, Number)) Want.push_back(Number);
  ASSERT_EQ(App.Numbers(), Want);
  for (int I = 0; I < App.State().Reading.Articles->Count(); ++I) {
    const news::TArticleRec* A = App.State().Reading.Articles->Article(I);
    const TPosted& P = Posted.at(A->Number);
    // The expected text is cut to 75 characters with mark and number included, so a longer number
    // leaves less room for the subject.
    EXPECT_EQ(A->ListText, (std::string(" ") + std::to_string(A->Number) + " " + P.Subject).substr(0, 75))
        << A->Number;
    EXPECT_EQ(A->Author, P.Author) << A->Number;
  }
  const config::TGroupRec* G = App.GroupNamed(MainGroup);
  EXPECT_TRUE(Logged(std::string("--- GROUP ravlok.test.list.main  ") + std::to_string(G->FirstArticle) +
                     "->" + std::to_string(G->LastArticle)));
  EXPECT_EQ(G->FirstArticle, 1);
  EXPECT_EQ(G->LastArticle, Posted.rbegin()->first);

  // Read a few and close: the store says so at once, and the next list
  // leaves them out.
  App.Command(config::cmSkip);
  App.Command(config::cmSkip);
  App.Command(config::cmDone);
  // The two skips extend the first range from 1 to 100 into 1 to 102, read back from the file on
  // disk.
  EXPECT_EQ(App.StoredRanges(MainGroup).front(), (TReadRange{1, 102}));
  App.Open();
  EXPECT_EQ(App.Numbers().size(), Want.size() - 2);
}

TEST_F(ArticleListInn, ThreadOrderKeepsEachThreadTogetherInNumberOrder) {
  articletest::TReaderApp App("127.0.0.1", {{MainGroup, {{1, 2000}}}},
                              [](config::TNewsParams& P) { P.SortOrder.Set(1); });
  App.Open();
  ASSERT_TRUE(App.State().Reading.ArticleListOpen);
  // LastOf holds the latest number seen in each thread, and Closed the threads whose run has
  // ended. For the subjects A, A, B, A the fourth article fails, because A was closed when B
  // began.
  std::map<std::string, int32_t> LastOf;
  std::string Previous;
  std::set<std::string> Closed;
  for (int I = 0; I < App.State().Reading.Articles->Count(); ++I) {
    const news::TArticleRec* A = App.State().Reading.Articles->Article(I);
    if (A->BaseSubject != Previous) {
      EXPECT_EQ(Closed.count(A->BaseSubject), 0u)
          << "thread " << A->BaseSubject << " comes back at " << A->Number;
      Closed.insert(Previous);
      Previous = A->BaseSubject;
    } else {
      EXPECT_GT(A->Number, LastOf[A->BaseSubject]);
    }
    LastOf[A->BaseSubject] = A->Number;
  }
  // A list of a few threads would pass the loop without proving much, so a good number of them is
  // required.
  EXPECT_GT(LastOf.size(), 200u);
}

}  // namespace
