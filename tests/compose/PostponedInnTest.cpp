/*
 * Drives the whole program with pushed keys, clicks and commands against a local news server, then
 * checks the outcome in the kept files, in the session state and log, and in the server's own
 * replies. SetUp finds the number of the parent article, and FollowedUp uses it to hand a test its
 * own connected harness with a follow-up window open. From there a test closes the window, reopens
 * the kept file through cmPostponed, or posts with Alt-O. Pushed input has to be run through the
 * harness before the state is read. Posted articles stay on the server beyond the harness, so each
 * id goes to a TCancelAtEnd once it is known to be set.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PostponedFiles.h"
#include "compose/Postponed.h"
#include "config/Commands.h"
#include "config/NewsParams.h"
#include "edit/EditorDialogs.h"
#include "net/server/LogWindow.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "support/NetTestSupport.h"
#include "support/ParamsSupport.h"
#include "sys/AtomicFile.h"
#include "ui/core/Keys.h"
#include "ui/editor/Editor.h"
#include "ui/editor/Terminal.h"

// Postponed articles through the whole program against the demo INN: a
// follow-up typed and closed unsent in each way a window goes is kept in
// POSTPONE with its fields, opened again from Postponed Articles it posts
// with the same groups and References and leaves the list; what was not
// changed, or was posted, leaves nothing; a folder that cannot be written
// gives a box and the window stays.
namespace {

using namespace std::chrono_literals;
using postponedtest::Kept;
using postponedtest::Logged;
using testing_support::TAppHarness;

// Group and ParentId must match what compose_post.py prints, because SetUp finds the parent by
// comparing both.
constexpr const char* Group = "ravlok.test.post.postponed";
constexpr const char* ParentId = "<parent.postponed@post.ravlok.example.net>";
// The root's id comes first and the parent's last, with one space between. The tests compare the
// whole string, so order and spacing count.
constexpr const char* References =
    "<root@post.ravlok.example.net> <parent.postponed@post.ravlok.example.net>";
// Holds no line end: the checks add LF when they look in the kept file, and CR LF when they look
// in the editor or in a parsed Body.
constexpr const char* Typed = "A reply typed and not sent.";

class PostponedInn : public testing::Test {
 protected:
  // Exit code 2 from the script skips the test. Any other outcome without a matching row leaves
  // Parent at 0 and fails, so a broken set-up is not passed over as a missing one. Either way the
  // test body does not run.
  void SetUp() override {
    if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
    int rc = -1;
    const std::string text = nettest::CommandOutput(
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/compose_post.py 2>&1", &rc);
    if (rc == 2) GTEST_SKIP() << "the test groups are not there: " << text;
    std::istringstream lines(text);
    // Words are taken three at a time, not line by line, so the rows must be the only output ahead
    // of the wanted one. The number is converted only in the row that matches.
    for (std::string group, number, id; lines >> group >> number >> id;)
      if (group == Group && id == ParentId) Parent = std::stoi(number);
    ASSERT_NE(Parent, 0) << "tests/inn/compose_post.py failed: " << text;
  }

  // A harness connected to the demo INN, with the group's parent followed
  // up and Typed typed into the follow-up (when type).
  std::unique_ptr<TAppHarness> FollowedUp(bool type = true, const std::string& mailUser = "") {
    auto h = std::make_unique<TAppHarness>(100, 40);
    config::TNewsParams p = testing_support::FilledParams();
    p.NewsServer.Set("127.0.0.1");
    if (!mailUser.empty()) p.MailUser.Set(mailUser);
    // Written before Start, so that the connect command below works with this server and user.
    testing_support::WriteTestFile(h->Dir.File("RAVLOK.PRM"), testing_support::ParamBytes(p));
    h->Start();
    h->Driver.PushCommand(config::cmConnect);
    h->Run();
    // EXPECT and not ASSERT here: a fatal assertion returns without a value, which a function
    // returning a pointer cannot do. After a failure the caller still gets the harness.
    EXPECT_TRUE(h->State().Session.Connected);
    // An article number has meaning only within the selected group, so the group is selected
    // before Parent is loaded. 211 is the reply to a GROUP that succeeded.
    EXPECT_EQ(nettest::AskServer(h->State(), std::string("GROUP ") + Group, false)[0].substr(0, 3), "211");
    EXPECT_TRUE(news::LoadArticle(h->State(), Parent, " " + std::to_string(Parent) + " Hello from the parent",
                                  h->App->Editing()));
    h->Run();
    h->Driver.PushKey(ui::kbAltF);
    h->Run();
    EXPECT_TRUE(h->State().Reading.FollowUpPrepared);
    // Without this step the window holds just what Alt-F put there, which is the unchanged case.
    if (type) {
      h->Driver.PushText(Typed);
      h->Driver.PushKey(ui::kbEnter);
      h->Run();
    }
    return h;
  }

  // 0 means not found; SetUp lets no test run with it.
  int Parent = 0;
  // A member, so that it lasts from before SetUp until the test is over.
  nettest::TReadTimeout Timeout{10s};
};

TEST_F(PostponedInn, EachWayAChangedFollowUpClosesKeepsItWithItsFields) {
  struct TWay {
    const char* Name;
    std::function<void(TAppHarness&)> Close;
  };
  const TWay ways[] = {
      {"F3", [](TAppHarness& h) { h.Driver.PushKey(ui::kbF3); }},
      {"the close box",
       [](TAppHarness& h) {
         // A fixed screen cell, so this depends on where the window is drawn.
         h.Driver.PushClick({3, 1});
       }},
      // The harness runs no modal loop of the program's own: the check its
      // loop makes before it ends is made here.
      {"Alt-X",
       [](TAppHarness& h) {
         h.Driver.PushKey(ui::kbAltX);
         h.Run();
         // The disconnect that follows takes the window, so the checks shared by all the ways hold
         // here too. They expect one file, so the two steps together must not keep the article
         // twice.
         EXPECT_TRUE(h.App->Valid(ui::cmQuit));
         h.Driver.PushCommand(config::cmDisconnect);
       }},
      {"Disconnect", [](TAppHarness& h) { h.Driver.PushCommand(config::cmDisconnect); }},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    // A new harness for each way: the folder starts empty, and the one file found afterwards can
    // only come from this way of closing.
    auto h = FollowedUp();
    ASSERT_TRUE(Kept(*h).empty());
    way.Close(*h);
    h->Run();
    EXPECT_EQ(h->State().Reading.CurrentArticleWindow, nullptr);
    const std::vector<std::string> files = Kept(*h);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(Logged(*h, "--- Composition kept as a postponed article (1 postponed)"));
    // Checked raw as well as parsed, because the parsed Body has CR LF line ends even though the
    // file has LF alone.
    const std::string text = testing_support::ReadTestFile(files[0]);
    const compose::TPostponed p = compose::ParsePostponed(text);
    EXPECT_EQ(p.Groups, Group);
    EXPECT_EQ(p.Subject, "Re: Hello from the parent");
    EXPECT_EQ(p.References, References);
    EXPECT_EQ(p.InReplyTo, ParentId);
    EXPECT_EQ(p.MailTo, "parent@example.net");
    // The empty line parts the fields from the body, so this also shows that the quote is where
    // the body begins.
    EXPECT_NE(text.find("\n\nIn Article <parent.postponed@post.ravlok.example.net>"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n" + std::string(Typed) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "plain text, one LF a line";
  }
}

TEST_F(PostponedInn, OpenedAgainItPostsWithTheSameGroupsAndReferencesAndLeavesTheList) {
  auto h = FollowedUp();
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_EQ(Kept(*h).size(), 1u);

  std::vector<std::string> screens;
  h->Driver.PushCommand(config::cmPostponed);
  // The screen is taken inside the step, while the list is still up; the Enter then closes it.
  h->RunSteps({[&] {
    screens.push_back(h->Driver.ScreenText());
    h->Driver.PushKey(ui::kbEnter);  // Open
  }});
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("Postponed Articles"), std::string::npos) << screens[0];
  // Only the first 20 of the name's 26 characters, "ravlok.test.post.pos", are looked for, so the
  // list may cut the name short.
  EXPECT_NE(screens[0].find(std::string(Group).substr(0, 20)), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("Re: Hello from the parent"), std::string::npos) << screens[0];
  news::TArticleWindow* window = h->State().Reading.CurrentArticleWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->Editor->Text().find(std::string("\r\n") + Typed + "\r\n"), std::string::npos);

  // Closed unchanged it stays as it was; changed, it is kept in the same
  // file, not a second one; opened again and posted it goes.
  const std::string file = Kept(*h)[0];
  const std::string first = testing_support::ReadTestFile(file);
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_EQ(Kept(*h), std::vector<std::string>{file});
  EXPECT_EQ(testing_support::ReadTestFile(file), first);
  h->Driver.PushCommand(config::cmPostponed);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbEnter); }});
  ASSERT_NE(h->State().Reading.CurrentArticleWindow, nullptr);
  {
    // The caret goes to the end so that the new text lands on the line after Typed, where the
    // check on changed.Body expects it.
    ui::TEditor* editor = h->State().Reading.CurrentArticleWindow->Editor;
    editor->SetCurPtr(editor->TextLength());
  }
  h->Driver.PushText("An afterthought.");
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_EQ(Kept(*h), std::vector<std::string>{file});
  const compose::TPostponed changed = compose::ParsePostponed(testing_support::ReadTestFile(file));
  EXPECT_NE(changed.Body.find(std::string(Typed) + "\r\nAn afterthought."), std::string::npos)
      << changed.Body;
  EXPECT_EQ(changed.References, References);
  EXPECT_EQ(changed.Groups, Group);
  EXPECT_TRUE(Logged(*h, "--- Composition kept as a postponed article (1 postponed)"));
  h->Driver.PushCommand(config::cmPostponed);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbEnter); }});
  ASSERT_NE(h->State().Reading.CurrentArticleWindow, nullptr);
  // Alt-O brings up the Post dialog, the first Enter accepts the fields as they were restored from
  // the file, and the second answers the box that follows.
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbAltO); }, [&] { h->Driver.PushKey(ui::kbEnter); },
               [&] { h->Driver.PushKey(ui::kbEnter); }});
  const std::string id = h->State().Reading.PostedMessageId;
  ASSERT_FALSE(id.empty()) << h->Driver.ScreenText();
  const nettest::TCancelAtEnd cancel(id);
  EXPECT_TRUE(Kept(*h).empty()) << "posted, it left the list";
  ASSERT_NE(nettest::ArticleNumberIn(h->State(), Group, id), 0);
  const std::vector<std::string> article = nettest::AskServer(h->State(), "HEAD " + id, true);
  ASSERT_EQ(article[0].substr(0, 3), "221") << article[0];
  // Gives a field's value, or an empty string when it is absent. The search starts at 1 because
  // article[0] is the status line.
  auto header = [&](const std::string& name) {
    std::string value;
    for (size_t i = 1; i < article.size(); ++i)
      if (article[i].rfind(name + ": ", 0) == 0) {
        value = article[i].substr(name.size() + 2);
        // Joins a folded field: each continuation line loses its leading blanks and is added after
        // one space. "References: <a>" followed by a line "  <b>" gives "<a> <b>", so the
        // comparison does not depend on where the line was folded.
        for (size_t j = i + 1; j < article.size() && (article[j][0] == ' ' || article[j][0] == '\t'); ++j)
          value += " " + article[j].substr(article[j].find_first_not_of(" \t"));
      }
    return value;
  };
  EXPECT_EQ(header("Newsgroups"), Group);
  EXPECT_EQ(header("References"), References);
  EXPECT_EQ(header("Subject"), "Re: Hello from the parent");
  // The window closed after the post leaves nothing either.
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  EXPECT_TRUE(Kept(*h).empty());
}

// A supersede of one's own article closed unsent is kept with the id it
// replaces; posted from the list later, it replaces the article.
TEST_F(PostponedInn, AnUnsentSupersedeIsKeptAndPostedLaterReplacesTheArticle) {
  // Its User becomes the mail user, so the article loaded further down is this user's own and can
  // be superseded.
  const nettest::TPostingClock clock{"postponed"};
  auto h = FollowedUp(true, clock.User);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbAltO); }, [&] { h->Driver.PushKey(ui::kbEnter); },
               [&] { h->Driver.PushKey(ui::kbEnter); }});
  const std::string old = h->State().Reading.PostedMessageId;
  ASSERT_FALSE(old.empty()) << h->Driver.ScreenText();
  // Needed although the article is to be replaced: a failure before that point would otherwise
  // leave it on the server.
  const nettest::TCancelAtEnd cancelOld(old);
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_TRUE(Kept(*h).empty());
  const int number = nettest::ArticleNumberIn(h->State(), Group, old);
  ASSERT_NE(number, 0);
  ASSERT_TRUE(news::LoadArticle(
      h->State(), number, " " + std::to_string(number) + " Re: Hello from the parent", h->App->Editing()));
  h->Run();
  h->Driver.PushCommand(config::cmSupersede);
  h->Run();
  // The id is followed the whole way round: set here by the command, written to the file as
  // Supersedes when the window closes, and set again when the file is opened.
  ASSERT_EQ(h->State().Reading.SupersedesId, old);
  {
    ui::TEditor* editor = h->State().Reading.CurrentArticleWindow->Editor;
    editor->SetCurPtr(editor->TextLength());
  }
  h->Driver.PushText("A correction.");
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  EXPECT_EQ(h->State().Reading.CurrentArticleWindow, nullptr);
  ASSERT_EQ(Kept(*h).size(), 1u);
  const compose::TPostponed p = compose::ParsePostponed(testing_support::ReadTestFile(Kept(*h)[0]));
  EXPECT_EQ(p.Supersedes, old);
  EXPECT_EQ(p.Groups, Group);
  EXPECT_EQ(p.References, References);
  EXPECT_NE(p.Body.find(std::string(Typed) + "\r\nA correction."), std::string::npos) << p.Body;

  h->Driver.PushCommand(config::cmPostponed);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbEnter); }});
  ASSERT_NE(h->State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_EQ(h->State().Reading.SupersedesId, old);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbAltO); }, [&] { h->Driver.PushKey(ui::kbEnter); },
               [&] { h->Driver.PushKey(ui::kbEnter); }});
  const std::string replacement = h->State().Reading.PostedMessageId;
  ASSERT_FALSE(replacement.empty()) << h->Driver.ScreenText();
  const nettest::TCancelAtEnd cancelReplacement(replacement);
  EXPECT_NE(replacement, old);
  EXPECT_TRUE(Kept(*h).empty());
  EXPECT_TRUE(Logged(*h, "--- Superseded " + old + " with " + replacement));
  const std::vector<std::string> head = nettest::AskServer(h->State(), "HEAD " + replacement, true);
  ASSERT_EQ(head[0].substr(0, 3), "221") << head[0];
  EXPECT_NE(std::find(head.begin(), head.end(), "Supersedes: " + old), head.end());
  std::string stat;
  // The old article may go a little after the post is accepted, so STAT is repeated until it gives
  // 430, no such article. There are at most 30 tries with 29 pauses of 100 ms, about 2.9 seconds
  // of waiting.
  for (int i = 0; i < 30 && stat != "430"; ++i) {
    if (i) std::this_thread::sleep_for(100ms);
    stat = nettest::AskServer(h->State(), "STAT " + old, false)[0].substr(0, 3);
  }
  EXPECT_EQ(stat, "430") << "the old article is gone";
}

TEST_F(PostponedInn, UnchangedOrPostedCompositionsLeaveNothing) {
  {
    // In a scope of its own, so that this harness is gone before the second one starts.
    auto h = FollowedUp(false);
    h->Driver.PushKey(ui::kbF3);
    h->Run();
    EXPECT_EQ(h->State().Reading.CurrentArticleWindow, nullptr);
    EXPECT_TRUE(Kept(*h).empty()) << "the quote alone is no change";
  }
  auto h = FollowedUp();
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbAltO); }, [&] { h->Driver.PushKey(ui::kbEnter); },
               [&] { h->Driver.PushKey(ui::kbEnter); }});
  ASSERT_FALSE(h->State().Reading.PostedMessageId.empty()) << h->Driver.ScreenText();
  const nettest::TCancelAtEnd cancel(h->State().Reading.PostedMessageId);
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  EXPECT_EQ(h->State().Reading.CurrentArticleWindow, nullptr);
  EXPECT_TRUE(Kept(*h).empty());
}

TEST_F(PostponedInn, AFolderThatCannotBeWrittenGivesTheBoxTheWindowStaysAndNothingKeptIsLost) {
  auto h = FollowedUp();
  // A file where the folder should be.
  testing_support::WriteTestFile(h->Dir.File(compose::PostponedFolder), "in the way");
  std::vector<std::string> screens;
  // Each way the user closes the window: the box, and the window stays.
  bool quitRefused = false;
  // One harness serves all four ways, since each is expected to fail and leave the window open for
  // the next.
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"F3", [&] { h->Driver.PushKey(ui::kbF3); }},
      {"the close box",
       [&] {
         h->Driver.PushClick({3, 1});
       }},
      // The check the program's own loop makes before it ends.
      {"Alt-X", [&] { quitRefused = !h->App->Valid(ui::cmQuit); }},
      {"Disconnect", [&] { h->Driver.PushCommand(config::cmDisconnect); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    screens.clear();
    // The way of closing is itself the first step; the second sees the box it raised and dismisses
    // it.
    h->RunSteps({close, [&] {
                   screens.push_back(h->Driver.ScreenText());
                   h->Driver.PushKey(ui::kbEnter);
                 }});
    ASSERT_EQ(screens.size(), 1u);
    // The message is looked for in pieces because the box breaks it over several screen rows.
    EXPECT_NE(screens[0].find("could not be"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("kept in POSTPONE: it is a regular"), std::string::npos) << screens[0];
    EXPECT_NE(screens[0].find("not a folder"), std::string::npos) << screens[0];
    EXPECT_NE(h->State().Reading.CurrentArticleWindow, nullptr) << "the window stays open";
    EXPECT_TRUE(h->State().Session.Connected);
    // Still marked as changed, so the next attempt to close tries to keep the text again.
    EXPECT_TRUE(h->State().Reading.CurrentArticleWindow->Editor->Modified);
  }
  EXPECT_TRUE(quitRefused) << "Alt-X waits";

  // Kept once the way is clear; a later write that fails (a full disk)
  // leaves what was kept as it was.
  ASSERT_EQ(unlink(h->Dir.File(compose::PostponedFolder).c_str()), 0);
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_EQ(Kept(*h).size(), 1u);
  const std::string before = testing_support::ReadTestFile(Kept(*h)[0]);
  h->Driver.PushCommand(config::cmPostponed);
  h->RunSteps({[&] { h->Driver.PushKey(ui::kbEnter); }});
  ASSERT_NE(h->State().Reading.CurrentArticleWindow, nullptr);
  // Makes the reopened article differ from its file; unchanged, it would close without a write and
  // the failure below would not be met.
  h->Driver.PushText("More text.");
  h->Run();
  // Makes each write fail as on a full disk; the box takes its "space left on device" from this
  // errno.
  sys::SetAtomicWriteFunction([](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  });
  screens.clear();
  h->Driver.PushKey(ui::kbF3);
  h->RunSteps({[&] {
    screens.push_back(h->Driver.ScreenText());
    h->Driver.PushKey(ui::kbEnter);
  }});
  // Put back before the assertions, as a fatal one would leave the test with writes still failing
  // for whatever runs next.
  sys::SetAtomicWriteFunction(nullptr);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_NE(screens[0].find("POSTPONE/"), std::string::npos) << screens[0];
  EXPECT_NE(screens[0].find("space left on device"), std::string::npos) << screens[0];
  EXPECT_NE(h->State().Reading.CurrentArticleWindow, nullptr);
  ASSERT_EQ(Kept(*h).size(), 1u);
  // The same bytes as before: the failed write neither emptied the kept file nor left a second one
  // beside it.
  EXPECT_EQ(testing_support::ReadTestFile(Kept(*h)[0]), before);
  // With room again the change is kept in the same file.
  h->Driver.PushKey(ui::kbF3);
  h->Run();
  ASSERT_EQ(Kept(*h).size(), 1u);
  EXPECT_NE(testing_support::ReadTestFile(Kept(*h)[0]).find("More text."), std::string::npos);
}

}  // namespace
