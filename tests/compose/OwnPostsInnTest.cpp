#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compose/ArticleIdentity.h"
#include "compose/CancelArticle.h"
#include "compose/CancelLock.h"
#include "config/Commands.h"
#include "config/NewsParams.h"
#include "config/StoredState.h"
#include "edit/EditorDialogs.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "support/LogTap.h"
#include "support/NetTestSupport.h"
#include "support/ParamsSupport.h"
#include "ui/core/Keys.h"
#include "ui/editor/Terminal.h"

// Posts of one's own against the real news server of scripts/inn.sh:
// two in one second, follow-ups to parents with Followup-To, and Cancel
// and Supersede, which its docancels: require-auth honours only with the
// Cancel-Key that opens the target's Cancel-Lock. Each test posts
// follow-ups of its own to the parents in ravlok.test.post.inproc
// (tests/inn/compose_post.py) through the whole program. Skipped when INN
// does not answer or the test groups cannot be made.
namespace {

using namespace std::chrono_literals;
using testing_support::TAppHarness;

constexpr const char* Group = "ravlok.test.post.inproc";
constexpr const char* ParentId = "<parent.inproc@post.ravlok.example.net>";
constexpr const char* FollowupToId = "<followupto.inproc@post.ravlok.example.net>";
constexpr const char* PosterId = "<poster.inproc@post.ravlok.example.net>";

const uint16_t Yes = ui::KeyCodeForChar('y');

std::string Code(const std::vector<std::string>& reply) { return reply.empty() ? "" : reply[0].substr(0, 3); }

class OwnPostsInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
    int rc = -1;
    const std::string text = nettest::CommandOutput(
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/compose_post.py 2>&1", &rc);
    std::istringstream lines(text);
    for (std::string group, number, id; lines >> group >> number >> id;)
      if (rc == 0 && group == Group) Parents[id] = std::stoi(number);
    Parent = Parents[ParentId];
    if (rc == 2) GTEST_SKIP() << "the test groups are not there: " << text;
    ASSERT_TRUE(Parent != 0 && Parents[FollowupToId] != 0 && Parents[PosterId] != 0)
        << "tests/inn/compose_post.py failed: " << text;

    config::TNewsParams p = testing_support::FilledParams();
    p.NewsServer.Set("127.0.0.1");
    p.MailUser.Set(Clock.User);
    testing_support::WriteTestFile(H.Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(p));
    H.Start();
    Log.emplace(H.State().Log);
    H.Driver.PushCommand(config::cmConnect);
    H.Run();
    ASSERT_TRUE(H.State().Session.Connected);
    H.State().Session.Hooks.Verbose = true;
    ASSERT_EQ(Code(nettest::AskServer(H.State(), std::string("GROUP ") + Group, false)), "211");
  }

  // The article number of id in the group, or 0.
  int NumberOf(const std::string& id) {
    const auto group = nettest::AskServer(H.State(), std::string("GROUP ") + Group, false);
    std::istringstream counts(group[0]);
    std::string code, count, low, high;
    counts >> code >> count >> low >> high;
    for (const std::string& line : nettest::AskServer(H.State(), "XHDR Message-ID " + low + "-" + high, true))
      if (line.size() > id.size() && line.substr(line.size() - id.size()) == id) return std::stoi(line);
    return 0;
  }

  void Load(int number, const std::string& title) {
    ASSERT_TRUE(
        news::LoadArticle(H.State(), number, " " + std::to_string(number) + " " + title, H.App->Editing()));
    H.Run();
  }

  // Follows up the parent with text through Alt-F and Alt-O; the new id.
  std::string PostFollowUp(const std::string& text) {
    Load(Parent, "Hello from the parent");
    H.Driver.PushKey(ui::kbAltF);
    H.Run();
    H.Driver.PushText(text);
    H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); }, [&] { H.Driver.PushKey(ui::kbEnter); },
                [&] { H.Driver.PushKey(ui::kbEnter); }});
    EXPECT_FALSE(H.Shows("Posting failed")) << H.Driver.ScreenText();
    return H.State().Reading.PostedMessageId;
  }

  // STAT of id until it gives want (the server files a cancel a moment
  // after it took it), at most a few seconds; the last code seen.
  std::string StatUntil(const std::string& id, const std::string& want) {
    std::string code;
    for (int i = 0; i < 30; ++i) {
      code = Code(nettest::AskServer(H.State(), "STAT " + id, false));
      if (code == want) break;
      std::this_thread::sleep_for(100ms);
    }
    return code;
  }

  // Alt-Z, then each answer in turn; the screens of the boxes.
  std::vector<std::string> CancelWith(std::vector<uint16_t> answers) {
    std::vector<std::string> screens;
    std::vector<std::function<void()>> steps{[&] { H.Driver.PushKey(ui::kbAltZ); }};
    for (uint16_t key : answers)
      steps.push_back([&, key] {
        screens.push_back(H.Driver.ScreenText());
        H.Driver.PushKey(key);
      });
    H.RunSteps(steps);
    return screens;
  }

  // POST commands sent since the test began, counted in the whole log
  // rather than in the window's bounded text.
  size_t PostsInLog() const { return Log->Count("S:\"POST\""); }

  int Parent = 0;
  std::map<std::string, int> Parents;
  nettest::TReadTimeout Timeout{10s};
  const nettest::TPostingClock Clock{"cancel"};
  TAppHarness H{100, 40};
  // On the program's log from its start; goes before the program does.
  std::optional<testing_support::TLogTap> Log;
};

// The clock stands still: both posts are in the same second, and the
// server takes both, each under its own id.
TEST_F(OwnPostsInn, TwoPostsInOneSecondAreBothAccepted) {
  const std::string first = PostFollowUp("Once.\r");
  ASSERT_FALSE(first.empty());
  std::vector<std::string> screens;
  H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); },
              [&] {
                screens.push_back(H.Driver.ScreenText());
                H.Driver.PushKey(Yes);
              },
              [&] { H.Driver.PushKey(ui::kbEnter); },
              [&] {
                screens.push_back(H.Driver.ScreenText());
                H.Driver.PushKey(ui::kbEnter);
              }});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("This article was posted already."), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("The article was posted to"), std::string::npos) << screens[1];
  const std::string second = H.State().Reading.PostedMessageId;
  EXPECT_NE(second, first);
  EXPECT_EQ(StatUntil(first, "223"), "223");
  EXPECT_EQ(StatUntil(second, "223"), "223");
  EXPECT_EQ(first.substr(0, 15), second.substr(0, 15)) << "the same second";
}

TEST_F(OwnPostsInn, FollowupToSetsTheGroupsAndPosterOffersMail) {
  Load(Parents[FollowupToId], "Answers go to the demo group");
  H.Driver.PushKey(ui::kbAltF);
  H.Run();
  std::string dialog;
  H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); },
              [&] {
                dialog = H.Driver.ScreenText();
                H.Driver.PushKey(ui::kbEsc);
              }});
  EXPECT_NE(dialog.find("Post Article"), std::string::npos) << dialog;
  EXPECT_NE(dialog.find("ravlok.demo"), std::string::npos) << dialog;
  EXPECT_EQ(dialog.find(Group), std::string::npos) << "Groups is Followup-To's, not Newsgroups'";
  H.Driver.PushKey(ui::kbF3);
  H.Run();

  Load(Parents[PosterId], "Answers by mail, please");
  H.Driver.PushKey(ui::kbAltF);
  H.Run();
  const size_t posts = PostsInLog();
  std::vector<std::string> screens;
  H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); },
              [&] {
                screens.push_back(H.Driver.ScreenText());
                H.Driver.PushKey(Yes);
              },
              [&] {
                screens.push_back(H.Driver.ScreenText());
                H.Driver.PushKey(ui::kbEsc);
              }});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Followup-To: poster"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("EMail Article"), std::string::npos) << screens[1];
  EXPECT_NE(screens[1].find("home.example.org"), std::string::npos) << "the Reply-To address" << screens[1];
  EXPECT_EQ(PostsInLog(), posts) << "nothing posted";
}

TEST_F(OwnPostsInn, OwnArticleIsCancelledWithItsKeyAndGone) {
  const std::string id = PostFollowUp("To be cancelled.\r");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(StatUntil(id, "223"), "223");

  // Enter first: the question's default is No, and nothing goes.
  const size_t posts = PostsInLog();
  std::vector<std::string> screens = CancelWith({ui::kbEnter});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("Cancel your article"), std::string::npos) << screens[0];
  EXPECT_EQ(PostsInLog(), posts);
  EXPECT_EQ(StatUntil(id, "223"), "223");

  screens = CancelWith({Yes, ui::kbEnter});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find("The cancel of your article"), std::string::npos) << screens[1];
  EXPECT_EQ(PostsInLog(), posts + 1);
  EXPECT_NE(Log->Text().find("--- Cancelled " + id), std::string::npos);
  EXPECT_EQ(StatUntil(id, "430"), "430") << "the article is gone";
}

TEST_F(OwnPostsInn, ACancelWithAnotherSecretsKeyLeavesTheArticle) {
  const std::string id = PostFollowUp("Locked against other keys.\r");
  ASSERT_FALSE(id.empty());
  // A second secret in place of the one the lock was made with.
  {
    std::ofstream(H.Dir.File(compose::CancelSecretFileName), std::ios::trunc) << "another secret entirely\n";
  }
  chmod(H.Dir.File(compose::CancelSecretFileName).c_str(), 0600);
  const std::vector<std::string> screens = CancelWith({Yes, ui::kbEnter});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[1].find("The cancel of your article"), std::string::npos) << "the server took the cancel";
  // It had time to act on it; the article stays.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(StatUntil(id, "223"), "223");
}

TEST_F(OwnPostsInn, AnotherPostersArticleIsRefusedBeforeAnythingIsSent) {
  Load(Parent, "Hello from the parent");
  const size_t posts = PostsInLog();
  for (uint16_t command : {config::cmCancelArticle, config::cmSupersede}) {
    std::vector<std::string> screens;
    H.RunSteps({[&] { H.Driver.PushCommand(command); },
                [&] {
                  screens.push_back(H.Driver.ScreenText());
                  H.Driver.PushKey(ui::kbEnter);
                }});
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("not from you"), std::string::npos) << screens[0];
    EXPECT_TRUE(H.State().Reading.CurrentArticleWindow->ReadOnly()) << "the window stays as it was";
  }
  EXPECT_EQ(PostsInLog(), posts) << "no POST";
  EXPECT_EQ(StatUntil(ParentId, "223"), "223");
}

// Read back, the article shows a few headers and not its Message-ID; Alt-Z
// in the reading window still finds it and cancels the article.
TEST_F(OwnPostsInn, CancelFromTheReadingWindowFindsTheHiddenMessageId) {
  const std::string id = PostFollowUp("Cancelled while read.\r");
  ASSERT_FALSE(id.empty());
  H.Driver.PushKey(ui::kbF3);
  H.Run();
  const int number = NumberOf(id);
  ASSERT_NE(number, 0);
  Load(number, "Re: Hello from the parent");
  ASSERT_FALSE(H.Shows("Message-ID:"));

  std::vector<std::string> screens = CancelWith({Yes, ui::kbEnter});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Cancel your article"), std::string::npos) << screens[0];
  EXPECT_NE(screens[1].find("The cancel of your article"), std::string::npos) << screens[1];
  EXPECT_EQ(StatUntil(id, "430"), "430") << "the article is gone";
}

// In the article list Alt-Z takes the highlighted article: its header
// comes by HEAD, and only the user's own is cancelled.
TEST_F(OwnPostsInn, CancelFromTheListTakesTheHighlightedArticle) {
  const std::string id = PostFollowUp("Cancelled from the list.\r");
  ASSERT_FALSE(id.empty());
  H.Driver.PushKey(ui::kbF3);
  H.Run();
  const int number = NumberOf(id);
  ASSERT_NE(number, 0);
  H.Driver.PushKey(ui::kbCtrlIns);
  H.Driver.PushText(Group);
  H.Driver.PushKey(ui::kbEnter);
  H.Run();
  H.Driver.PushKey(ui::kbEnter);  // Select
  H.Run();
  ASSERT_TRUE(H.State().Reading.ArticleListOpen);

  const size_t posts = PostsInLog();
  ASSERT_NE(news::FocusedArticle(H.State()), nullptr);
  ASSERT_NE(news::FocusedArticle(H.State())->Number, number);
  std::vector<std::string> screens = CancelWith({ui::kbEnter});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("not from you"), std::string::npos) << screens[0];
  EXPECT_EQ(PostsInLog(), posts);

  // Tests running beside this one post to the same group: the follow-up
  // is near the end of the list, not always the last.
  H.Driver.PushKey(ui::kbCtrlPgDn);
  H.Run();
  for (int i = 0;
       i < H.State().Reading.Articles->Count() && news::FocusedArticle(H.State())->Number != number; ++i) {
    H.Driver.PushKey(ui::kbUp);
    H.Run();
  }
  ASSERT_EQ(news::FocusedArticle(H.State())->Number, number) << "the follow-up is in the list";
  screens = CancelWith({Yes, ui::kbEnter});
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_NE(screens[0].find("Cancel your article"), std::string::npos) << screens[0];
  EXPECT_EQ(StatUntil(id, "430"), "430");
}

// A follow-up to a follow-up: read back raw, its References name the
// parent's parent, then the parent; the reader's own reply trees list it
// one level under the follow-up it answers.
TEST_F(OwnPostsInn, AFollowUpToAFollowUpThreadsUnderItsParent) {
  const std::string first = PostFollowUp("Level one.\r");
  ASSERT_FALSE(first.empty());
  H.Driver.PushKey(ui::kbF3);
  H.Run();
  const int firstNumber = NumberOf(first);
  ASSERT_NE(firstNumber, 0);
  Load(firstNumber, "Re: Hello from the parent");
  H.Driver.PushKey(ui::kbAltF);
  H.Run();
  H.Driver.PushText("Level two.\r");
  H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); }, [&] { H.Driver.PushKey(ui::kbEnter); },
              [&] { H.Driver.PushKey(ui::kbEnter); }});
  const std::string second = H.State().Reading.PostedMessageId;
  ASSERT_NE(second, first);
  H.Driver.PushKey(ui::kbF3);
  H.Run();
  ASSERT_NE(StatUntil(second, "223"), "430");

  const std::vector<std::string> head = nettest::AskServer(H.State(), "HEAD " + second, true);
  ASSERT_EQ(Code(head), "221");
  std::string references;
  for (size_t i = 1; i < head.size(); ++i) {
    if (head[i].rfind("References: ", 0) == 0)
      references = head[i].substr(12);
    else if (!references.empty() && (head[i][0] == ' ' || head[i][0] == '\t'))
      references += head[i];
    else if (!references.empty())
      break;
  }
  EXPECT_EQ(compose::MessageIds(references),
            (std::vector<std::string>{"<root@post.ravlok.example.net>", ParentId, first}));

  H.Stored().Params.SortOrder.Set(config::SortOrderReferences);
  H.Driver.PushKey(ui::kbCtrlIns);
  H.Driver.PushText(Group);
  H.Driver.PushKey(ui::kbEnter);
  H.Run();
  H.Driver.PushKey(ui::kbEnter);  // Select
  H.Run();
  ASSERT_TRUE(H.State().Reading.ArticleListOpen);
  const news::TArticleCollection& list = *H.State().Reading.Articles;
  int firstAt = -1, secondAt = -1;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Article(i)->MessageId == first) firstAt = i;
    if (list.Article(i)->MessageId == second) secondAt = i;
  }
  ASSERT_GE(firstAt, 0);
  ASSERT_GT(secondAt, firstAt) << "below the article it answers";
  EXPECT_EQ(list.Article(secondAt)->Depth, list.Article(firstAt)->Depth + 1);
  for (int i = firstAt + 1; i < secondAt; ++i)
    EXPECT_GT(list.Article(i)->Depth, list.Article(firstAt)->Depth) << "only its own replies between";
}

TEST_F(OwnPostsInn, SupersedeReplacesTheArticle) {
  const std::string old = PostFollowUp("The first version.\r");
  ASSERT_FALSE(old.empty());
  H.Driver.PushKey(ui::kbF3);
  H.Run();
  const int number = NumberOf(old);
  ASSERT_NE(number, 0);
  Load(number, "Re: Hello from the parent");

  H.Driver.PushCommand(config::cmSupersede);
  H.Run();
  news::TArticleWindow* window = H.State().Reading.CurrentArticleWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->ReadOnly()) << "the article became a composition";
  EXPECT_EQ(H.State().Reading.SupersedesId, old);
  const std::string text = window->Editor->Text();
  EXPECT_EQ(text.find("Message-ID:"), std::string::npos) << "without its header";
  EXPECT_NE(text.find("The first version."), std::string::npos) << text;
  window->Editor->SetCurPtr(window->Editor->TextLength());
  H.Driver.PushText("A correction.\r");
  H.RunSteps({[&] { H.Driver.PushKey(ui::kbAltO); }, [&] { H.Driver.PushKey(ui::kbEnter); },
              [&] { H.Driver.PushKey(ui::kbEnter); }});
  const std::string replacement = H.State().Reading.PostedMessageId;
  ASSERT_FALSE(replacement.empty()) << H.Driver.ScreenText();
  EXPECT_NE(replacement, old);

  EXPECT_EQ(StatUntil(old, "430"), "430") << "the old article is gone";
  const std::vector<std::string> head = nettest::AskServer(H.State(), "HEAD " + replacement, true);
  ASSERT_EQ(Code(head), "221");
  auto has = [&](const std::string& line) { return std::find(head.begin(), head.end(), line) != head.end(); };
  EXPECT_TRUE(has("Supersedes: " + old));
  EXPECT_TRUE(has("Subject: Re: Hello from the parent"));
  EXPECT_TRUE(has("Newsgroups: " + std::string(Group)));
  const std::vector<std::string> body = nettest::AskServer(H.State(), "BODY " + replacement, true);
  std::string all;
  for (const auto& l : body) all += l + "\n";
  EXPECT_NE(all.find("The first version.\nA correction.\n"), std::string::npos) << all;
  EXPECT_NE(Log->Text().find("--- Superseded " + old), std::string::npos);
}

}  // namespace
