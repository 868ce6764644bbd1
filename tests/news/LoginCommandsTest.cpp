#include <gtest/gtest.h>

#include "ArticleListFixture.h"
#include "ServerGroupsFixture.h"
#include "news/CatchUp.h"
#include "support/ScopedEnv.h"

// The commands that send GROUP and LIST log in when the server answers 480
// and send their command again: the whole reader against the scripted peer
// that wants a login for everything a reader does (user "ravlok", password
// "open sesame"), with nothing in ~/.netrc, so the Server Login dialog asks.
namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

struct TLoginCommandCase {
  const char* What;
  uint16_t Command;
  const char* Verb;       // what the peer sees twice, around the login
  const char* ThenShows;  // the screen after the login
};

TEST(LoginCommands, Reply480LogsInAndRepeatsTheCommand) {
  const TLoginCommandCase Cases[] = {
      {"List All", config::cmListAll, "LIST", "ravlok.other"},
      {"Catch Up", config::cmCatchUp, "GROUP ravlok.test", "Catch Up Group"},
  };
  for (const TLoginCommandCase& C : Cases) {
    SCOPED_TRACE(C.What);
    testing_support::TTempDir Home;
    testing_support::TScopedEnv HomeEnv("HOME", Home.Path());
    news_test::TConnectedApp f("login", {"ravlok.test"});
    ASSERT_TRUE(f.Ready());
    EXPECT_FALSE(f.State().Session.Conn->LoggedIn);
    nettest::TReadTimeout Timeout{5s};
    std::vector<std::string> Screens;
    f.h.Driver.SetStarvedHandler([&] {
      if (Screens.size() >= 2) return false;
      Screens.push_back(f.h.Driver.ScreenText());
      if (Screens.size() == 1) {
        f.h.Driver.PushText("ravlok");
        f.h.Driver.PushKey(ui::kbTab);
        f.h.Driver.PushText("open sesame");
      }
      f.h.Driver.PushKey(ui::kbEnter);
      return true;
    });
    f.h.Driver.PushCommand(C.Command);
    f.h.Run();
    f.h.Driver.SetStarvedHandler(nullptr);
    ASSERT_GE(Screens.size(), 1u);
    EXPECT_TRUE(Contains(Screens[0], "Server Login")) << Screens[0];
    EXPECT_TRUE(f.State().Session.Conn->LoggedIn);
    const std::string Shown = Screens.size() > 1 ? Screens[1] : f.h.Driver.ScreenText();
    EXPECT_TRUE(Contains(Shown, C.ThenShows)) << Shown;
    const std::string Log = f.Peer.Log();
    const std::string Verb = std::string("C: ") + C.Verb + "\n";
    const size_t First = Log.find(Verb + "S: 480");
    ASSERT_NE(First, std::string::npos) << Log;
    const size_t Login = Log.find("S: 281", First);
    ASSERT_NE(Login, std::string::npos) << Log;
    EXPECT_NE(Log.find(Verb, Login), std::string::npos) << "sent again after the login:\n" << Log;
  }
}

TEST(LoginCommands, ArticleListLogsInWhenXhdrIsAnswered480) {
  // GROUP is open to all; XHDR wants a login, typed into the dialog.
  testing_support::TTempDir Home;
  testing_support::TScopedEnv HomeEnv("HOME", Home.Path());
  articletest::TPeerReader R("midfetch", {{"ravlok.test", {}}});
  ASSERT_TRUE(R.App.Connected());
  EXPECT_FALSE(R.App.H.State().Session.Conn->LoggedIn);
  nettest::TReadTimeout Timeout{5s};
  if (R.App.H.State().NewsGroupsList) R.App.H.State().NewsGroupsList->FocusItem(0);
  R.App.H.Driver.PushCommand(config::cmArticleList);
  std::string Dialog;
  R.App.H.RunSteps({[&] {
    Dialog = R.App.H.Driver.ScreenText();
    R.App.H.Driver.PushText("ravlok");
    R.App.H.Driver.PushKey(ui::kbTab);
    R.App.H.Driver.PushText("open sesame");
    R.App.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_TRUE(Contains(Dialog, "Server Login")) << Dialog;
  EXPECT_TRUE(R.App.H.State().Session.Conn->LoggedIn);
  EXPECT_EQ(R.App.Numbers(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(R.App.H.State().Reading.Headers.XhdrWorks);
  const std::string Log = R.Peer.Log();
  const size_t Refused = Log.find("C: XHDR SUBJECT 1-3\nS: 480");
  ASSERT_NE(Refused, std::string::npos) << Log;
  EXPECT_NE(Log.find("C: XHDR SUBJECT 1-3\nS: 221", Refused), std::string::npos) << Log;
  EXPECT_EQ(Log.find("C: GROUP"), Log.rfind("C: GROUP")) << "GROUP once:\n" << Log;
}

}  // namespace
