#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "support/DemoInn.h"

// The overview fetch and the reply trees against the news server that
// scripts/inn.sh starts on 127.0.0.1:119, over the groups
// tests/inn/over_threads.py posts. Skipped when it is not running, when
// another server holds the port, or when the groups cannot be made.
namespace {

using config::TReadRange;

constexpr const char* MainGroup = "ravlok.test.over.main";
constexpr const char* ChainGroup = "ravlok.test.over.chain";

class OverviewInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string script = std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/over_threads.py";
    const int status = std::system(("/usr/bin/python3 " + script).c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 2) GTEST_SKIP() << "the test groups are missing and only root can make them";
    ASSERT_EQ(code, 0) << "tests/inn/over_threads.py failed";
  }
};

// The list fetched from INN, one text per article; with overview false the
// reader is made to forget the server's capabilities first, so the list
// comes by XHDR.
std::vector<std::string> Fetch(const std::vector<TReadRange>& read, uint16_t order, bool overview) {
  articletest::TReaderApp app("127.0.0.1", {{MainGroup, read}},
                              [&](config::TNewsParams& p) { p.SortOrder.Set(order); });
  EXPECT_TRUE(app.Connected());
  if (!overview) app.H.State().Session.Conn->Capabilities = {};
  EXPECT_EQ(app.H.State().Session.Conn->Capabilities.Has("OVER"), overview);
  app.Open();
  EXPECT_FALSE(app.H.State().Reading.Headers.OverFailed);
  std::vector<std::string> rows;
  if (app.H.State().Reading.Articles)
    for (int i = 0; i < app.H.State().Reading.Articles->Count(); ++i) {
      const news::TArticleRec* a = app.H.State().Reading.Articles->Article(i);
      std::string row = std::to_string(a->Number) + "|" + a->ListText + "|" + a->Author;
      if (order == config::SortOrderReferences)
        row += "|" + std::to_string(a->Depth) + "|" + a->MessageId + "|" + a->References;
      rows.push_back(row);
    }
  return rows;
}

TEST_F(OverviewInn, OverGivesExactlyTheListOfTheXhdrFetch) {
  struct TCase {
    const char* What;
    std::vector<TReadRange> Read;
  };
  const TCase cases[] = {
      {"nothing read", {}},
      {"read ranges around short and long gaps", {{1, 100}, {120, 200}, {300, 590}}},
  };
  for (const TCase& c : cases) {
    for (uint16_t order : {config::SortOrderNumber, config::SortOrderThread, config::SortOrderReferences}) {
      SCOPED_TRACE(std::string(c.What) + ", order " + std::to_string(order));
      const std::vector<std::string> over = Fetch(c.Read, order, true);
      const std::vector<std::string> xhdr = Fetch(c.Read, order, false);
      ASSERT_GT(over.size(), 100u);
      ASSERT_EQ(over.size(), xhdr.size());
      for (size_t i = 0; i < over.size(); ++i) ASSERT_EQ(over[i], xhdr[i]) << "line " << i;
      if (order == config::SortOrderReferences) {
        // The chain forty deep came through whole: its last article, with
        // References far longer than a line of 255, hangs ten levels in
        // and beyond.
        int deepest = 0;
        for (const std::string& row : over) {
          const size_t a = row.find('|', row.find('|', row.find('|') + 1) + 1);
          deepest = std::max(deepest, std::stoi(row.substr(a + 1)));
        }
        EXPECT_GE(deepest, 30);
      }
    }
  }
}

TEST_F(OverviewInn, TheReplyChainShowsIndentedSortedByReferences) {
  articletest::TReaderApp app("127.0.0.1", {{ChainGroup, {}}},
                              [](config::TNewsParams& p) { p.SortOrder.Set(config::SortOrderReferences); });
  ASSERT_TRUE(app.Connected());
  app.Open();
  ASSERT_TRUE(app.H.State().Reading.Articles);
  ASSERT_EQ(app.H.State().Reading.Articles->Count(), 7);
  // The server's numbers by the set-up script's index in the Message-ID.
  std::vector<std::string> numberOf(8);
  for (int i = 0; i < 7; ++i) {
    const news::TArticleRec* a = app.H.State().Reading.Articles->Article(i);
    numberOf[std::stoul(a->MessageId.substr(7))] = std::to_string(a->Number);
  }
  const struct {
    int Index;
    const char* Indent;
    const char* Subject;
  } rows[] = {{1, "", "Weekend plans"},         {2, "+-", "Re: Weekend plans"},
              {3, "| `-", "Re: Weekend plans"}, {4, "|   `-", "Re: Weekend plans"},
              {6, "`-", "Re: Weekend plans"},   {5, "", "Lost keys"},
              {7, "`-", "Re: Lost keys"}};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(app.ListRow(i),
              " " + numberOf[static_cast<size_t>(rows[i].Index)] + " " + rows[i].Indent + rows[i].Subject)
        << "line " << i;
}

}  // namespace
