/*
 * Drives the whole program against a live server in one pass and judges the article by what the
 * server hands back. The fixture's SetUp runs the set-up script and keeps the parent's article
 * number, which the test loads and answers. From posting on, the Message-ID left in the session's
 * Reading state ties the steps together: it finds the article's number in the group, is compared
 * with the header read back and names the article to cancel. The composition window has to be
 * closed before the article is loaded, because both are reached through CurrentArticleWindow.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "config/Commands.h"
#include "config/NewsParams.h"
#include "config/Signature.h"
#include "config/WaitBox.h"
#include "edit/EditorDialogs.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "support/NetTestSupport.h"
#include "support/NewsConn.h"
#include "support/ParamsSupport.h"
#include "sys/Clock.h"
#include "ui/core/Keys.h"

// A follow-up posted to the real news server that scripts/inn.sh starts on
// 127.0.0.1:119, through the whole program: read the parent, Alt-F, type
// two paragraphs, Alt-O, Post; then the group is read again and the new
// article checked header by header, and cancelled. Skipped when INN does
// not answer, when the test groups are missing and this is not root
// (tests/inn/compose_post.py), or when another server holds the port.
namespace {

using namespace std::chrono_literals;
using testing_support::TAppHarness;

// Group and ParentId must both match the script's output exactly; otherwise ParentNumber returns
// 0, and SetUp fails instead of skipping.
constexpr const char* Group = "ravlok.test.post.inproc";
constexpr const char* ParentId = "<parent.inproc@post.ravlok.example.net>";

// Runs the set-up script; the number of the group's parent, or 0 with the
// reason in why and the script's exit code in rc (2: the machine lacks
// what it needs).
int ParentNumber(std::string& why, int& rc) {
  // Error output is merged in, so that the reason in why includes it.
  const std::string script = std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/compose_post.py 2>&1";
  const std::string text = nettest::CommandOutput("/usr/bin/python3 " + script, &rc);
  std::istringstream lines(text);
  // Words are taken in threes regardless of line ends: a group, 12 and an id that match both
  // constants give 12. A stray word before them would shift every later triple.
  for (std::string group, number, id; lines >> group >> number >> id;)
    if (rc == 0 && group == Group && id == ParentId) return std::stoi(number);
  why = text;
  return 0;
}

// The piece after the last line end is kept even when empty: "a\r\n" gives "a" and "". The cut
// that makes body counts on that extra entry.
std::vector<std::string> EditorLines(const std::string& text) {
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    out.push_back(text.substr(from, at - from));
  out.push_back(text.substr(from));
  return out;
}

class PostInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
    std::string why;
    int rc = -1;
    Parent = ParentNumber(why, rc);
    // Has to come before the check of Parent, which is 0 in this case too and would turn the skip
    // into a failure.
    if (rc == 2) GTEST_SKIP() << "the test groups are not there: " << why;
    ASSERT_NE(Parent, 0) << "tests/inn/compose_post.py failed: " << why;
  }

  int Parent = 0;
  nettest::TReadTimeout Timeout{10s};
};

TEST_F(PostInn, FollowUpTypedAndPostedArrivesWithEveryHeader) {
  const nettest::TPostingClock clock("post");
  const sys::TDateTime& when = clock.When;
  const std::string& user = clock.User;

  TAppHarness h(100, 40);
  // The name, mail host and organization expected in the headers below are not set here; they come
  // from FilledParams.
  config::TNewsParams p = testing_support::FilledParams();
  p.NewsServer.Set("127.0.0.1");
  p.MailUser.Set(user);
  p.TimeZone.Set("GMT");
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(p));
  testing_support::WriteTestFile(h.Dir.File(config::SignatureFileName), "-- \r\nAda\r\n");
  h.Start();
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  ASSERT_TRUE(h.State().Session.Connected);
  ASSERT_TRUE(h.State().Session.Conn->PostingAllowed);
  // INN offers COMPRESS DEFLATE: the article goes through the compressor.
  EXPECT_TRUE(net::TcpIsCompressed(h.State().Session.Conn->Handle()));
  // Article numbers hold only within the selected group, so GROUP goes out before the parent is
  // loaded by its number.
  ASSERT_EQ(nettest::AskServer(h.State(), std::string("GROUP ") + Group, false)[0].substr(0, 3), "211");

  ASSERT_TRUE(news::LoadArticle(h.State(), Parent, " " + std::to_string(Parent) + " Hello from the parent",
                                h.App->Editing()));
  h.Run();
  // The reference headers are out of sight; the follow-up finds them anyway.
  EXPECT_FALSE(h.Shows("Message-ID:"));
  EXPECT_FALSE(h.Shows("Path:"));

  h.Driver.PushKey(ui::kbAltF);
  h.Run();
  ASSERT_TRUE(h.State().Reading.FollowUpPrepared);
  EXPECT_TRUE(h.StatusRow().find("Alt-O") != std::string::npos) << h.StatusRow();
  // Each \r is Enter. The line holding a single dot must come back as text and not end the article
  // early.
  h.Driver.PushText("First paragraph, line one.\rline two.\r\rSecond paragraph.\r.\r");
  std::vector<std::string> screens;
  // Each screen is kept before its Enter, which closes the box shown there.
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); },
              [&] {
                screens.push_back(h.Driver.ScreenText());
                h.Driver.PushKey(ui::kbEnter);
              },
              [&] {
                screens.push_back(h.Driver.ScreenText());
                h.Driver.PushKey(ui::kbEnter);
              }});
  ASSERT_FALSE(screens.empty());
  EXPECT_NE(screens[0].find("Post Article"), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("Re: Hello from the parent"), std::string::npos) << screens[0];
  EXPECT_FALSE(h.Shows("Posting failed")) << h.Driver.ScreenText();
  EXPECT_FALSE(h.Shows("not allowed")) << h.Driver.ScreenText();
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  // Stands after the checks for failure texts, so that a refused post is reported with its screen
  // before the test stops here.
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find("The article was posted to"), std::string::npos) << screens[1];
  news::TArticleWindow* composition = h.State().Reading.CurrentArticleWindow;
  ASSERT_NE(composition, nullptr) << "the window stays open after posting";
  EXPECT_EQ(composition->Title.rfind("Posted: ", 0), 0u) << composition->Title;

  // The group read again: the new article is there under its number.
  const std::string id = h.State().Reading.PostedMessageId;
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(h.State().Reading.PostedGroups, Group);
  // Made as soon as the id is known: a failing ASSERT below returns from the test, and this object
  // still goes out of scope, ahead of h.
  const nettest::TCancelAtEnd cancel(id);
  const int number = nettest::ArticleNumberIn(h.State(), Group, id);
  ASSERT_NE(number, 0) << id << " is not in " << Group;

  h.Driver.PushKey(ui::kbF3);
  h.Run();
  ASSERT_EQ(h.State().Reading.CurrentArticleWindow, nullptr);
  ASSERT_TRUE(news::LoadArticle(
      h.State(), number, " " + std::to_string(number) + " Re: Hello from the parent", h.App->Editing()));
  // Taken from the window's whole text, not the screen, since some headers are out of sight.
  const std::vector<std::string> lines = EditorLines(h.State().Reading.CurrentArticleWindow->WholeText());
  const auto blank = std::find(lines.begin(), lines.end(), "");
  ASSERT_NE(blank, lines.end());
  const std::vector<std::string> head(lines.begin(), blank);
  // Drops the window's trailing empty lines and the empty piece EditorLines adds. Were
  // TrailingEmptyLines 1, "Ada\r\n\r\n" would split into "Ada", "", "" and lose the last two.
  std::vector<std::string> body(blank + 1, lines.end() - news::TrailingEmptyLines - 1);

  // Folded fields joined again.
  std::vector<std::string> unfolded;
  // A continuation keeps its leading blank, so "References: <a>" and " <b>" join as "References:
  // <a> <b>".
  for (const std::string& l : head)
    if (!l.empty() && (l[0] == ' ' || l[0] == '\t') && !unfolded.empty())
      unfolded.back() += l;
    else
      unfolded.push_back(l);
  auto header = [&](const std::string& name) {
    for (const std::string& l : unfolded)
      if (l.rfind(name + ": ", 0) == 0) return l.substr(name.size() + 2);
    return std::string("(missing)");
  };
  EXPECT_EQ(header("Newsgroups"), Group);
  EXPECT_EQ(header("From"), user + "@example.net  (Ada Lovelace)");
  // The parent's own reference comes first, then the parent's id.
  EXPECT_EQ(header("References"), std::string("<root@post.ravlok.example.net> ") + ParentId);
  EXPECT_EQ(header("Subject"), "Re: Hello from the parent");
  EXPECT_EQ(header("Date"), compose::HeaderDate(when));
  EXPECT_EQ(header("Organization"), "Analytical Engines");
  EXPECT_EQ(header("Message-ID"), id);
  EXPECT_EQ(header("Distribution"), "world");
  EXPECT_EQ(header("User-Agent"), "Ravlok/1.0 (Linux)");
  EXPECT_EQ(header("Cancel-Lock").rfind("sha256:", 0), 0u) << header("Cancel-Lock");
  // Twelve lines of quote and typed text, the empty separator and two signature lines make 15.
  EXPECT_EQ(header("Lines"), "15");
  EXPECT_EQ(body, (std::vector<std::string>{
                      std::string("In Article ") + ParentId + " \"Parent Poster <parent@example.net>\" says:",
                      "> The parent's first paragraph.",
                      "> ",
                      "> .",
                      "> The parent's last line.",
                      "> ",
                      "",
                      "First paragraph, line one.",
                      "line two.",
                      "",
                      "Second paragraph.",
                      ".",
                      "",
                      "-- ",
                      "Ada",
                  }));
}

}  // namespace
