#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "support/TextModeGuard.h"
#include "ui/editor/Editor.h"

// Today's articles from the real news server that scripts/inn.sh starts on
// 127.0.0.1:119, as tests/inn/mime.py posts them: the list and the article
// window show each one's text as its author wrote it. Skipped when that
// server is not running, another holds the port, or the groups cannot be
// made.
namespace {

constexpr const char* MimeGroup = "ravlok.test.mime.articles";

std::string Script() { return std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/mime.py"; }

struct TPosted {
  std::string Key;
  std::string Subject;
  std::vector<std::string> Body;
};

// What the set-up script says the group holds and how a reader shows it.
std::map<int32_t, TPosted> Manifest() {
  std::map<int32_t, TPosted> Articles;
  std::istringstream Lines(nettest::CommandOutput("/usr/bin/python3 " + Script() + " --manifest"));
  std::string Line;
  TPosted* Last = nullptr;
  while (std::getline(Lines, Line)) {
    if (!Line.empty() && Line[0] == '\t') {
      if (Last) Last->Body.push_back(Line.substr(1));
      continue;
    }
    const size_t A = Line.find('\t'), B = Line.find('\t', A + 1);
    if (A == std::string::npos || B == std::string::npos) continue;
    Last = &Articles[std::stoi(Line.substr(0, A))];
    Last->Key = Line.substr(A + 1, B - A - 1);
    Last->Subject = Line.substr(B + 1);
  }
  return Articles;
}

class MimeInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string Missing = nettest::DemoInnMissing(); !Missing.empty()) GTEST_SKIP() << Missing;
    const int Status = std::system(("/usr/bin/python3 " + Script()).c_str());
    const int Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    if (Code == 2) GTEST_SKIP() << "the test groups are missing and only root can make them";
    ASSERT_EQ(Code, 0) << "tests/inn/mime.py failed";
    Posted = Manifest();
    ASSERT_EQ(Posted.size(), 12u);
  }

  // Reads list line Index through the list's own command, with the screen
  // tall enough for the header and the body.
  void Read(articletest::TReaderApp& App, int Index) {
    App.H.State().Reading.ArticleListBox->FocusItem(Index);
    App.Command(config::cmRead);
  }

  std::map<int32_t, TPosted> Posted;
};

TEST_F(MimeInn, TheListAndTheWindowShowEachArticleAsItsAuthorWroteIt) {
  articletest::TReaderApp App("127.0.0.1", {{MimeGroup, {}}});
  ASSERT_TRUE(App.Connected());
  // The list's recorder would take the read command: the window is wanted.
  App.H.App->Desktop->Destroy(App.Recorder);
  App.H.Driver.Resize(100, 50);
  App.H.Run();
  App.Open();
  ASSERT_TRUE(App.H.State().Reading.Articles);
  ASSERT_EQ(App.H.State().Reading.Articles->Count(), static_cast<int>(Posted.size()));
  for (int I = 0; I < App.H.State().Reading.Articles->Count(); ++I) {
    const news::TArticleRec* A = App.H.State().Reading.Articles->Article(I);
    const TPosted& P = Posted.at(A->Number);
    SCOPED_TRACE(P.Key);
    EXPECT_EQ(A->ListText, " " + std::to_string(A->Number) + " " + P.Subject);
    const std::string Listed = " " + std::to_string(A->Number) + " " + P.Subject + " ";
    EXPECT_NE(App.H.Driver.ScreenText().find(Listed), std::string::npos) << App.H.Driver.ScreenText();
  }
  for (int I = 0; I < App.H.State().Reading.Articles->Count(); ++I) {
    const int32_t Number = App.H.State().Reading.Articles->Article(I)->Number;
    const TPosted& P = Posted.at(Number);
    SCOPED_TRACE(P.Key);
    Read(App, I);
    ASSERT_NE(App.H.State().Reading.CurrentArticleWindow, nullptr);
    const std::string Screen = App.H.Driver.ScreenText();
    EXPECT_NE(Screen.find("Subject: " + P.Subject + " "), std::string::npos) << Screen;
    for (const std::string& Line : P.Body)
      EXPECT_NE(Screen.find("\xE2\x95\x91" + Line + " "), std::string::npos) << Line << "\n" << Screen;
    // Nothing a terminal would take as a control reaches a cell.
    for (int Y = 0; Y < App.H.Driver.Size().y; ++Y)
      for (int X = 0; X < App.H.Driver.Size().x; ++X) {
        const char32_t C = App.H.Driver.CellAt(X, Y).Ch;
        ASSERT_FALSE(C < 0x20 || (C >= 0x7F && C <= 0x9F)) << "cell " << X << "," << Y;
      }
    news::DestroyArticleWindow(App.State());
    App.H.Run();
  }
  // The header lines are decoded too.
  App.H.State().Reading.ArticleListBox->FocusItem(0);
  Read(App, 0);
  EXPECT_NE(App.H.Driver.ScreenText().find("From: Andr\xC3\xA9 Dupont <andre@example.net> "),
            std::string::npos);
}

TEST_F(MimeInn, UnderALocaleThatIsNotUtf8TheArticleShowsItsBytes) {
  articletest::TReaderApp App("127.0.0.1", {{MimeGroup, {}}});
  ASSERT_TRUE(App.Connected());
  App.H.App->Desktop->Destroy(App.Recorder);
  testing_support::TTextModeGuard Mode(false);
  App.Open();
  ASSERT_TRUE(App.H.State().Reading.Articles);
  EXPECT_EQ(App.H.State().Reading.Articles->Article(0)->ListText,
            " 1 =?ISO-8859-1?Q?Caf=E9_cr=E8me_et_g=E2teau?=");
  Read(App, 0);
  ASSERT_NE(App.H.State().Reading.CurrentArticleWindow, nullptr);
  const std::string Text = App.H.State().Reading.CurrentArticleWindow->Editor->Text();
  EXPECT_NE(Text.find("\r\nVoil=E0 un caf=E9 cr=E8me, d=E9j=E0 servi.\r\n"), std::string::npos) << Text;
}

}  // namespace
