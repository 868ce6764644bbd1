#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "news/ArticleWindow.h"
#include "news/Scoring.h"
#include "news/SessionState.h"
#include "score/ScoreFile.h"
#include "support/DemoInn.h"
#include "support/InnScripts.h"
#include "ui/core/Keys.h"

// The score file against the real news server that scripts/inn.sh starts on
// 127.0.0.1:119, over the group tests/inn/scoring.py posts. Skipped when it
// is not running or the group cannot be made.
namespace {

using config::TReadRange;

constexpr const char* Group = "ravlok.test.score";

std::string Script() { return std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/scoring.py"; }

// The group's article numbers by key.
std::map<std::string, int32_t> Numbers() {
  std::map<std::string, int32_t> byKey;
  std::istringstream lines(nettest::CommandOutput("/usr/bin/python3 " + Script() + " --manifest"));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) byKey[line.substr(tab + 1)] = std::stoi(line.substr(0, tab));
  }
  return byKey;
}

// Kills an author and an accented subject (the articles have it in encoded
// words, in two charsets), watches a thread, and holds a rule that would
// kill one more but has expired.
const char* const ScoreFile =
    "% The score file of the INN tests\n"
    "[ravlok.test.score]\n"
    "Score: -9999 % the spammer\n"
    "From: spam@bad\\.example\n"
    "\n"
    "Score: -9999 % the accented offer\n"
    "Subject: \\<café crème\\>\n"
    "\n"
    "Score:: 100 % the welcome thread\n"
    "References: <score\\.root@score\\.ravlok\\.example\\.net>\n"
    "Message-ID: ^<score\\.root@score\\.ravlok\\.example\\.net>$\n"
    "\n"
    "Score: -9999 % an old rule\n"
    "Expires: 1-1-2020\n"
    "Subject: Expired rule target\n"
    "\n"
    "Score: -10\n"
    "Subject: ^Negative\n"
    "[other.*]\n"
    "Score: -9999\n"
    "Subject: .\n";

class ScoringInn : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = nettest::DemoInnMissing(); !missing.empty()) GTEST_SKIP() << missing;
    const int status = std::system(("/usr/bin/python3 " + Script()).c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 2) GTEST_SKIP() << "the test group is missing and only root can make it";
    ASSERT_EQ(code, 0) << "tests/inn/scoring.py failed";
    N = Numbers();
    ASSERT_EQ(N.size(), 10u);
  }

  // The reader on the group with nothing read, and the score file in place.
  std::unique_ptr<articletest::TReaderApp> Reader(const std::string& scores) {
    auto app = std::make_unique<articletest::TReaderApp>(
        "127.0.0.1", std::vector<articletest::TSubscribedGroup>{{Group, {}}},
        [&](config::TNewsParams&) { testing_support::WriteTestFile("RAVLOK.SCO", scores); });
    return app;
  }

  std::vector<int32_t> Want(std::initializer_list<const char*> keys) {
    std::vector<int32_t> numbers;
    for (const char* key : keys) numbers.push_back(N.at(key));
    return numbers;
  }

  std::map<std::string, int32_t> N;
};

TEST_F(ScoringInn, ListShowsWhatTheScoreFileLeavesAndKilledArticlesAreStoredRead) {
  auto reader = Reader(ScoreFile);
  articletest::TReaderApp& app = *reader;
  ASSERT_TRUE(app.Connected());
  app.Open();
  ASSERT_TRUE(app.H.State().Reading.ArticleListOpen);
  // Killed: both of the spammer's, both accented offers. The expired rule
  // kills nothing.
  EXPECT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  EXPECT_TRUE(app.H.Shows("ravlok.test.score (4 killed)"));
  std::map<int32_t, std::string> rows;
  for (int i = 0; i < 6; ++i) rows[app.Numbers()[static_cast<size_t>(i)]] = app.ListRow(i);
  // The watched thread is marked high, the one below zero listed read.
  EXPECT_EQ(rows[N["root"]], "!" + std::to_string(N["root"]) + " Welcome to the group");
  EXPECT_EQ(rows[N["reply1"]], "!" + std::to_string(N["reply1"]) + " Re: Welcome to the group");
  EXPECT_EQ(rows[N["reply2"]], "!" + std::to_string(N["reply2"]) + " Re: Re: Welcome to the group");
  EXPECT_EQ(rows[N["expired"]], " " + std::to_string(N["expired"]) + " Expired rule target");
  EXPECT_EQ(rows[N["negative"]], "*" + std::to_string(N["negative"]) + " Negative topic");
  EXPECT_EQ(app.H.State().Reading.Articles->Article(0)->Score, 100);
  EXPECT_EQ(news::ArticleWindowTitle(app.H.State(), *app.H.State().Reading.Articles->Article(0)),
            " " + std::to_string(N["root"]) + " Welcome to the group  [score 100]");

  // The merge stores the killed ones read, with the one listed read.
  app.Command(config::cmDone);
  std::vector<TReadRange> want;
  for (int32_t n = 1; n <= N["accent2"]; ++n) {
    const bool unread =
        n == N["root"] || n == N["reply1"] || n == N["expired"] || n == N["reply2"] || n == N["plain"];
    if (unread) continue;
    if (!want.empty() && want.back().Last == n - 1)
      want.back().Last = n;
    else
      want.push_back({n, n});
  }
  std::vector<TReadRange> stored = app.StoredRanges(Group);
  std::sort(stored.begin(), stored.end(),
            [](const TReadRange& a, const TReadRange& b) { return a.First < b.First; });
  EXPECT_EQ(stored, want);
}

TEST_F(ScoringInn, KeysWriteRulesThatTheListAndTheNextOpenApply) {
  auto reader = Reader(ScoreFile);
  articletest::TReaderApp& app = *reader;
  app.Open();
  ASSERT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  const std::string expiry = news::ExpiryText(news::TodayNumber() + news::DefaultExpiryDays);

  // Kill the author of "Something else" with the expiry offered.
  app.H.State().Reading.ArticleListBox->FocusItem(4);
  app.H.Driver.PushKey(ui::kbAltI);
  app.H.RunSteps({[&] {
    EXPECT_TRUE(app.H.Shows("Kill Author"));
    EXPECT_TRUE(app.H.Shows(expiry));
    app.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "negative"}));
  EXPECT_TRUE(app.H.Shows("ravlok.test.score (5 killed)"));
  // The focus went to the article that took its place.
  EXPECT_EQ(app.Focused(), 4);

  // Watch the author of "Expired rule target", for good (no expiry).
  app.H.State().Reading.ArticleListBox->FocusItem(2);
  app.H.Driver.PushKey(ui::kbAltQ);
  app.H.RunSteps({[&] {
    for (int i = 0; i < 10; ++i) app.H.Driver.PushKey(ui::kbBack);
    app.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_EQ(app.H.State().Reading.Articles->Article(2)->Score, 100);
  EXPECT_EQ(app.ListRow(2), "!" + std::to_string(N["expired"]) + " Expired rule target");

  const std::string today = news::ExpiryText(news::TodayNumber());
  const std::string file = testing_support::ReadTestFile(app.H.Dir.File("RAVLOK.SCO"));
  EXPECT_EQ(file, std::string(ScoreFile) + "\n% kill author, added " + today +
                      "\n[ravlok.test.score]\n"
                      "Score: =-9999 % kill author: Erin <erin@example.net>\n"
                      "Expires: " +
                      expiry +
                      "\nFrom: ^Erin <erin@example\\.net>$\n"
                      "\n% watch author, added " +
                      today +
                      "\n[ravlok.test.score]\n"
                      "Score: 100 % watch author: Dave <dave@example.net>\n"
                      "From: ^Dave <dave@example\\.net>$\n");

  // Why this score: the rule and where it is.
  app.H.Driver.PushKey(ui::kbAltY);
  app.H.RunSteps({[&] {
    EXPECT_TRUE(app.H.Shows("scores 100."));
    EXPECT_TRUE(app.H.Shows("RAVLOK.SCO, line 31: 100 watch author: Dave <dave@example.net>"))
        << app.H.Driver.ScreenText();
    app.H.Driver.PushKey(ui::kbEnter);
  }});

  // The next open, of a group where nothing is read yet, applies them.
  const std::string written = file;
  reader.reset();
  auto again = Reader(written);
  again->Open();
  EXPECT_EQ(again->Numbers(), Want({"root", "reply1", "expired", "reply2", "negative"}));
  EXPECT_TRUE(again->H.Shows("ravlok.test.score (5 killed)"));
  EXPECT_EQ(again->ListRow(2), "!" + std::to_string(N["expired"]) + " Expired rule target");
}

TEST_F(ScoringInn, KillThreadTakesTheThreadBySubjectAndRoot) {
  auto reader = Reader(ScoreFile);
  articletest::TReaderApp& app = *reader;
  app.Open();
  // From the second reply: the thread is its subject without "Re: Re: "
  // and its first reference.
  app.H.State().Reading.ArticleListBox->FocusItem(3);
  app.H.Driver.PushKey(ui::kbAltH);
  app.H.RunSteps({[&] { app.H.Driver.PushKey(ui::kbEnter); }});
  EXPECT_EQ(app.Numbers(), Want({"expired", "plain", "negative"}));
  EXPECT_TRUE(app.H.Shows("ravlok.test.score (7 killed)"));
  const std::string file = testing_support::ReadTestFile(app.H.Dir.File("RAVLOK.SCO"));
  EXPECT_NE(file.find("Score:: =-9999 % kill thread: Welcome to the group\n"
                      "Expires: " +
                      news::ExpiryText(news::TodayNumber() + news::DefaultExpiryDays) +
                      "\nSubject: ^(re: *)*Welcome to the group$\n"
                      "References: <score\\.root@score\\.ravlok\\.example\\.net>\n"
                      "Message-ID: ^<score\\.root@score\\.ravlok\\.example\\.net>$\n"),
            std::string::npos)
      << file;
}

// The file edited while the list is open (in a shell, say): the list is
// scored anew from it, without a fetch.
TEST_F(ScoringInn, FileEditedWhileTheListIsOpenAppliesAfterTheShell) {
  auto reader = Reader(ScoreFile);
  articletest::TReaderApp& app = *reader;
  app.Open();
  ASSERT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  // Unchanged, nothing happens.
  news::RescoreIfScoreFileChanged(app.H.State());
  EXPECT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  testing_support::WriteTestFile(
      app.H.Dir.File("RAVLOK.SCO"),
      std::string(ScoreFile) + "[ravlok.test.score]\nScore: -9999\nSubject: ^Negative\n");
  news::RescoreIfScoreFileChanged(app.H.State());
  EXPECT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain"}));
  app.H.Run();
  EXPECT_TRUE(app.H.Shows("ravlok.test.score (5 killed)"));
}

// From the reading window: its title shows a high score, Why This Score
// names the rule, and a kill leaves the article being read (and its
// thread) listed but read until the list opens again.
TEST_F(ScoringInn, KeysWorkFromTheReadingWindow) {
  auto reader = Reader(ScoreFile);
  articletest::TReaderApp& app = *reader;
  // The read command goes on to the application, not to the recorder.
  app.H.App->Desktop->Destroy(app.Recorder);
  app.Recorder = nullptr;
  app.Open();
  ASSERT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  app.Key(ui::kbEnter);
  news::TArticleWindow* window = app.H.State().Reading.CurrentArticleWindow;
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(80), " " + std::to_string(N["root"]) + " Welcome to the group  [score 100]");

  app.H.Driver.PushKey(ui::kbAltY);
  app.H.RunSteps({[&] {
    EXPECT_TRUE(app.H.Shows("scores 100."));
    EXPECT_TRUE(app.H.Shows("RAVLOK.SCO, line 9: 100 the welcome thread")) << app.H.Driver.ScreenText();
    app.H.Driver.PushKey(ui::kbEnter);
  }});

  app.H.Driver.PushKey(ui::kbAltH);
  app.H.RunSteps({[&] {
    EXPECT_TRUE(app.H.Shows("Kill Thread"));
    app.H.Driver.PushKey(ui::kbEnter);
  }});
  EXPECT_EQ(app.H.State().Reading.CurrentArticleWindow, window);
  EXPECT_EQ(app.Numbers(), Want({"root", "reply1", "expired", "reply2", "plain", "negative"}));
  // The replies are marked read; the rest of the list is as it was.
  const auto read = [&](int i) { return app.H.State().Reading.Articles->Article(i)->IsRead(); };
  EXPECT_TRUE(read(1));
  EXPECT_TRUE(read(3));
  EXPECT_FALSE(read(2));
  EXPECT_FALSE(read(4));
  app.Key(ui::kbF3);
  EXPECT_EQ(app.H.State().Reading.CurrentArticleWindow, nullptr);

  // The next open leaves the thread out.
  const std::string written = testing_support::ReadTestFile(app.H.Dir.File("RAVLOK.SCO"));
  reader.reset();
  auto again = Reader(written);
  again->Open();
  EXPECT_EQ(again->Numbers(), Want({"expired", "plain", "negative"}));
}

}  // namespace
