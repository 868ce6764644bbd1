#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "config/Commands.h"
#include "edit/EditorDialogs.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "support/DemoInn.h"
#include "ui/editor/Editor.h"
#include "ui/editor/Terminal.h"

// COMPRESS DEFLATE against the real news server that scripts/inn.sh starts
// on 127.0.0.1:119 (INN offers it), over the groups of
// tests/inn/articles_list.py: the same list and article with and without
// compression, and the bytes in the log. Posting over it is shown by the
// posting tests against INN, which run compressed too.
namespace {

using namespace std::chrono_literals;

constexpr const char* Group = "ravlok.test.list.main";

std::string Script() { return std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/articles_list.py"; }

// 6,494,874 read as a number.
long long Number(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits.empty() ? -1 : std::stoll(digits);
}

struct TSeen {
  bool Compressed = false;
  std::vector<std::string> Rows;
  std::string Article;
  std::string BytesLine;  // the log's line at disconnect
};

TSeen OpenAndRead(const std::string& settings) {
  TSeen seen;
  articletest::TReaderApp a("127.0.0.1", {{Group, {}}}, {}, settings);
  EXPECT_TRUE(a.Connected());
  if (!a.Connected()) return seen;
  seen.Compressed = net::TcpIsCompressed(a.H.State().Session.Conn->Handle());
  a.Open();
  for (int i = 0; i < a.H.State().Reading.Articles->Count(); ++i) {
    const news::TArticleRec* r = a.H.State().Reading.Articles->Article(i);
    seen.Rows.push_back(std::to_string(r->Number) + "|" + r->ListText + "|" + r->Author + "|" + r->MessageId);
  }
  const int32_t first = a.H.State().Reading.Articles->Article(0)->Number;
  a.Command(config::cmDone);
  a.H.State().Editors.Dialog = edit::EditorDialogFor(a.H.App->Editing());
  EXPECT_TRUE(news::LoadArticle(a.H.State(), first, " " + std::to_string(first), a.H.App->Editing()));
  if (a.H.State().Reading.CurrentArticleWindow)
    seen.Article = a.H.State().Reading.CurrentArticleWindow->Editor->Text();
  news::DestroyArticleWindow(a.H.State());
  a.Command(config::cmDisconnect);
  seen.BytesLine = articletest::LoggedStarting("--- Compressed connection: ");
  return seen;
}

TEST(CompressionInn, ListsAndReadsTheSameWithAndWithoutAndLogsTheBytes) {
  if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
  const int status = std::system(("/usr/bin/python3 " + Script()).c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 2) GTEST_SKIP() << "the test groups are missing and only root can make them";
  ASSERT_EQ(code, 0) << "tests/inn/articles_list.py failed";
  nettest::TReadTimeout timeout{20s};

  const TSeen plain = OpenAndRead("compression = no\n");
  const TSeen compressed = OpenAndRead("");
  EXPECT_FALSE(plain.Compressed);
  ASSERT_TRUE(compressed.Compressed) << "INN lists COMPRESS DEFLATE";
  ASSERT_GT(plain.Rows.size(), 2900u);
  EXPECT_EQ(compressed.Rows, plain.Rows);
  ASSERT_FALSE(plain.Article.empty());
  EXPECT_EQ(compressed.Article, plain.Article);
  EXPECT_TRUE(plain.BytesLine.empty()) << plain.BytesLine;

  // "--- Compressed connection: W bytes received, I after inflating"
  const std::string& line = compressed.BytesLine;
  const size_t received = line.find(" bytes received, ");
  ASSERT_NE(received, std::string::npos) << line;
  const long long wire = Number(line.substr(0, received));
  const long long inflated = Number(line.substr(received));
  EXPECT_GT(wire, 0) << line;
  // Overview text shrinks to well under a half.
  EXPECT_LT(wire * 2, inflated) << line;
}

}  // namespace
