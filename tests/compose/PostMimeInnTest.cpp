#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "compose/ArticleText.h"
#include "config/Commands.h"
#include "config/NewsParams.h"
#include "edit/EditorDialogs.h"
#include "mime/Charset.h"
#include "mime/HeaderWords.h"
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

// A follow-up to the Latin-1 quoted-printable article of tests/inn/mime.py,
// with "é" in the reply and in the user's name, posted to the real news
// server through the whole program: it goes as MIME, its subject and name
// as encoded words, and reads back with the quoted text intact; then it is
// cancelled. Skipped when INN does not answer, another server holds the
// port, or the test groups are missing and this is not root.
namespace {

using namespace std::chrono_literals;
using testing_support::TAppHarness;

constexpr const char* ParentGroup = "ravlok.test.mime.articles";
constexpr const char* PostGroup = "ravlok.test.mime.post";

// The number of the Latin-1 article, 0 with the reason in why and the set-up
// script's exit code in rc (2: the machine lacks what it needs).
int ParentNumber(std::string& why, int& rc) {
  const std::string script = std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/mime.py";
  why = nettest::CommandOutput("/usr/bin/python3 " + script + " 2>&1", &rc);
  if (rc != 0) return 0;
  std::istringstream lines(nettest::CommandOutput("/usr/bin/python3 " + script + " --manifest"));
  for (std::string line; std::getline(lines, line);)
    if (line.find("\tlatin1-qp\t") != std::string::npos) return std::stoi(line);
  why = "the Latin-1 article is missing";
  return 0;
}

TEST(PostMimeInn, AFollowUpWithAnAccentGoesAsMimeAndReadsBackIntact) {
  if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
  std::string why;
  int rc = -1;
  const int parent = ParentNumber(why, rc);
  if (rc == 2) GTEST_SKIP() << why;
  ASSERT_NE(parent, 0) << "tests/inn/mime.py failed: " << why;
  nettest::TReadTimeout timeout{10s};

  const nettest::TPostingClock clock("mime");
  const std::string& user = clock.User;

  TAppHarness h(100, 40);
  config::TNewsParams p = testing_support::FilledParams();
  p.NewsServer.Set("127.0.0.1");
  p.MailUser.Set(user);
  p.TimeZone.Set("GMT");
  p.UserName.Set("Jos\xC3\xA9 M\xC3\xBCller");
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(p));
  h.Start();
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  ASSERT_TRUE(h.State().Session.Connected);
  ASSERT_TRUE(h.State().Session.Conn->PostingAllowed);
  ASSERT_EQ(nettest::AskServer(h.State(), std::string("GROUP ") + ParentGroup, false)[0].substr(0, 3), "211");

  const std::string subject = "Caf\xC3\xA9 cr\xC3\xA8me et g\xC3\xA2teau";
  ASSERT_TRUE(
      news::LoadArticle(h.State(), parent, " " + std::to_string(parent) + " " + subject, h.App->Editing()));
  h.Run();
  h.Driver.PushKey(ui::kbAltF);
  h.Run();
  ASSERT_TRUE(h.State().Reading.FollowUpPrepared);
  h.Driver.PushText("Merci, c'est d\xC3\xA9licieux.\r");
  // Post, into the group for posts: Tab twice to Groups, Ctrl-Y clears it.
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); },
              [&] {
                h.Driver.PushKey(ui::kbTab);
                h.Driver.PushKey(ui::kbTab);
                h.Driver.PushKey(ui::CtrlKeyCode('Y'));
                h.Driver.PushText(PostGroup);
                h.Driver.PushKey(ui::kbEnter);
              },
              [&] { h.Driver.PushKey(ui::kbEnter); }});
  EXPECT_FALSE(h.Shows("Posting failed")) << h.Driver.ScreenText();

  const std::string id = h.State().Reading.PostedMessageId;
  ASSERT_FALSE(id.empty()) << h.Driver.ScreenText();
  const nettest::TCancelAtEnd cancel(id);
  const int number = nettest::ArticleNumberIn(h.State(), PostGroup, id);
  ASSERT_NE(number, 0) << id << " is not in " << PostGroup;
  const std::vector<std::string> raw = nettest::AskServer(h.State(), "ARTICLE " + id, true);
  ASSERT_EQ(raw[0].substr(0, 3), "220") << raw[0];
  const auto blank = std::find(raw.begin(), raw.end(), "");
  ASSERT_NE(blank, raw.end());
  std::vector<std::string> head(raw.begin() + 1, blank);
  // The header as sent: ASCII, each line within 78 characters, folds joined
  // to their fields for the checks.
  std::vector<std::string> fields;
  for (const std::string& line : head) {
    EXPECT_TRUE(mime::IsAscii(line)) << line;
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !fields.empty())
      fields.back() += "\r\n" + line;
    else
      fields.push_back(line);
  }
  auto field = [&](const std::string& name) {
    for (const std::string& f : fields)
      if (f.rfind(name + ": ", 0) == 0) return f.substr(name.size() + 2);
    return std::string("(missing)");
  };
  EXPECT_EQ(field("MIME-Version"), "1.0");
  EXPECT_EQ(field("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(field("Content-Transfer-Encoding"), "8bit");
  EXPECT_NE(field("Subject").find("=?UTF-8?Q?"), std::string::npos) << field("Subject");
  EXPECT_EQ(mime::DecodeHeader(field("Subject")), "Re: " + subject);
  EXPECT_EQ(mime::DecodeHeader(field("From")), user + "@example.net  (Jos\xC3\xA9 M\xC3\xBCller)");
  // The body in UTF-8, as it was typed and quoted.
  const std::vector<std::string> body(blank + 1, raw.end());
  auto has = [&](const std::string& line) { return std::find(body.begin(), body.end(), line) != body.end(); };
  EXPECT_TRUE(has("> Voil\xC3\xA0 un caf\xC3\xA9 cr\xC3\xA8me, d\xC3\xA9j\xC3\xA0 servi."));
  EXPECT_TRUE(
      has("> Une ligne tr\xC3\xA8s longue, coup\xC3\xA9"
          "e en deux par le codage."));
  EXPECT_TRUE(has("Merci, c'est d\xC3\xA9licieux.")) << testing::PrintToString(body);

  // Read back in the program, it shows as it was written.
  h.Driver.PushKey(ui::kbF3);
  h.Run();
  ASSERT_EQ(nettest::AskServer(h.State(), std::string("GROUP ") + PostGroup, false)[0].substr(0, 3), "211");
  ASSERT_TRUE(news::LoadArticle(h.State(), number, " " + std::to_string(number) + " Re: " + subject,
                                h.App->Editing()));
  const std::string text = h.State().Reading.CurrentArticleWindow->WholeText();
  EXPECT_NE(text.find("\r\nSubject: Re: " + subject + "\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n> Voil\xC3\xA0 un caf\xC3\xA9 cr\xC3\xA8me, d\xC3\xA9j\xC3\xA0 servi.\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nMerci, c'est d\xC3\xA9licieux.\r\n"), std::string::npos);
}

}  // namespace
