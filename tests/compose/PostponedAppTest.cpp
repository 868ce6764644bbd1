#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PostponedFiles.h"
#include "compose/Postponed.h"
#include "config/Commands.h"
#include "news/ArticleWindow.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/NetTestSupport.h"
#include "ui/core/Keys.h"
#include "ui/editor/Editor.h"

// A new article through the whole program against scripted peers that
// hang up during a post: the session ends and the window goes, and the
// article is kept, with what the Post dialog held when it was sent.
namespace {

using namespace std::chrono_literals;
using postponedtest::Kept;
using postponedtest::Logged;

constexpr const char* Typed = "Typed before the hang-up.";

// Connected to the peer, the group's list open, a new article with Typed
// in it.
void NewArticleTyped(testing_support::TAppHarness& h, const nettest::TNntpPeer& peer) {
  h.WriteCompleteParams(peer.Server());
  h.Start();
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  ASSERT_TRUE(h.State().Session.Connected);
  h.Driver.PushKey(ui::kbCtrlIns);
  h.Driver.PushText("ravlok.peer.list");
  h.Driver.PushKey(ui::kbEnter);
  h.Run();
  h.Driver.PushKey(ui::kbEnter);  // Select
  h.Run();
  ASSERT_TRUE(h.State().Reading.ArticleListOpen);
  h.Driver.PushKey(ui::kbAltC);
  h.Run();
  ASSERT_NE(h.State().Reading.CurrentArticleWindow, nullptr);
  h.Driver.PushText(std::string(Typed) + "\r");
  h.Run();
}

// The server hangs up at POST: nothing was sent, the session ends and
// takes the window, which keeps the text as it goes.
TEST(PostponedApp, TheSessionEndingUnderTheWindowKeepsTheArticle) {
  nettest::TNntpPeer peer("articlespostclosed");
  ASSERT_TRUE(peer.Started);
  nettest::TReadTimeout timeout{3000ms};
  testing_support::TAppHarness h(80, 25);
  ASSERT_NO_FATAL_FAILURE(NewArticleTyped(h, peer));
  std::vector<std::string> screens;
  auto look = [&] {
    screens.push_back(h.Driver.ScreenText());
    h.Driver.PushKey(ui::kbEnter);
  };
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); }, look, look});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("The news server closed the"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("Posting failed"), std::string::npos) << screens[1];
  h.Run();
  EXPECT_FALSE(h.State().Session.Connected);
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow, nullptr);
  const std::vector<std::string> files = Kept(h);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(Logged(h, "--- Composition kept as a postponed article (1 postponed)"));
  const compose::TPostponed p = compose::ParsePostponed(testing_support::ReadTestFile(files[0]));
  EXPECT_EQ(p.Groups, "ravlok.peer.list");
  EXPECT_EQ(p.Body, std::string(Typed) + "\r\n");
}

TEST(PostponedApp, AServerThatHangsUpMidPostLeavesTheArticleKeptWithTheDialogsFields) {
  nettest::TNntpPeer peer("articlesposthangup");
  ASSERT_TRUE(peer.Started);
  nettest::TReadTimeout timeout{3000ms};
  testing_support::TAppHarness h(80, 25);
  ASSERT_NO_FATAL_FAILURE(NewArticleTyped(h, peer));

  // Subject, then Tab to Distribution; Post.
  std::vector<std::string> screens;
  auto look = [&](std::function<void()> keys) {
    return [&, keys] {
      screens.push_back(h.Driver.ScreenText());
      keys();
    };
  };
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); }, look([&] {
                h.Driver.PushText("Kept after a hang-up");
                h.Driver.PushKey(ui::kbTab);
                h.Driver.PushText("local");
                h.Driver.PushKey(ui::kbEnter);
              }),
              look([&] { h.Driver.PushKey(ui::kbEnter); }), look([&] { h.Driver.PushKey(ui::kbEnter); })});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find("The news server closed the"), std::string::npos) << screens[1];
  // Whether the server took the article is not known, so the box says so.
  EXPECT_NE(screens[2].find("Whether the article was posted is"), std::string::npos) << screens[2];
  ASSERT_TRUE(peer.WaitForLog("C: Distribution: local")) << peer.Log();
  h.Run();
  EXPECT_FALSE(h.State().Session.Connected) << "the session ended";
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow, nullptr) << "and took the window";

  std::vector<std::string> files = Kept(h);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(Logged(h, "--- Composition kept as a postponed article (1 postponed)"));
  const std::string kept = testing_support::ReadTestFile(files[0]);
  const compose::TPostponed p = compose::ParsePostponed(kept);
  EXPECT_EQ(p.Groups, "ravlok.peer.list");
  EXPECT_EQ(p.Subject, "Kept after a hang-up");
  EXPECT_EQ(p.Distribution, "local");
  EXPECT_EQ(p.Body, std::string(Typed) + "\r\n");

  // Connected again, opened and posted: the dialog holds the same fields.
  h.Driver.PushCommand(config::cmConnect);
  h.Run();
  ASSERT_TRUE(h.State().Session.Connected);
  screens.clear();
  h.Driver.PushCommand(config::cmPostponed);
  h.RunSteps({look([&] { h.Driver.PushKey(ui::kbEnter); })});
  ASSERT_NE(h.State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow->Editor->Text(), std::string(Typed) + "\r\n");
  // Cancel ends the article with a lone dot, on which this peer hangs up.
  h.RunSteps({[&] { h.Driver.PushKey(ui::kbAltO); }, look([&] { h.Driver.PushKey(ui::kbEsc); }),
              look([&] { h.Driver.PushKey(ui::kbEnter); })});
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_NE(screens[1].find("Post Article"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find("Kept after a hang-up"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find("local"), std::string::npos) << screens[1];
  EXPECT_EQ(screens[1].find("world"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find("ravlok.peer.list"), std::string::npos) << screens[1];
  EXPECT_NE(screens[2].find("The news server closed the"), std::string::npos) << screens[2];
  // The session ended under the unchanged window: the file is as it was.
  h.Run();
  EXPECT_EQ(h.State().Reading.CurrentArticleWindow, nullptr);
  ASSERT_EQ(Kept(h).size(), 1u);
  EXPECT_EQ(testing_support::ReadTestFile(Kept(h)[0]), kept);
}

}  // namespace
