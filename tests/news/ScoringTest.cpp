/*
 * Checks scoring in two ways: rule text is parsed and applied to single articles, and whole lists
 * are scored inside a running session. Article and ScoreOf serve the first way, turning an
 * overview line into a record and a rule text plus a record into a score. The session tests write
 * RAVLOK.SCO, where they use one, before Start, then put a list of their own into Reading.Articles
 * and let ScoreArticles work on it. The outcome is held against a reference made without that
 * call: a list built without the killed articles, a lone scorer, or fixed counts.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "config/StoredState.h"
#include "net/server/LogWindow.h"
#include "news/ArticleRec.h"
#include "news/Overview.h"
#include "news/Scoring.h"
#include "news/SessionState.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"
#include "ui/core/Keys.h"
#include "ui/core/Program.h"
#include "ui/editor/Terminal.h"

namespace {

using news::TRuleKind;

// A record as an overview fetch makes it.
news::TArticleRec Article(const std::string& line) {
  const auto over = news::ParseOverviewLine(line);
  EXPECT_TRUE(over) << line;
  // The author "?" and the subject "x" are fillers. The rules still match on real subjects and
  // names because the score fields come from the overview that SetOverview stores below.
  news::TArticleRec article(over->Number, " " + std::string(over->NumberText) + " x", "?", "x");
  article.SetMessageId(over->MessageId);
  article.SetReferences(over->References);
  article.SetOverview(*over);
  return article;
}

int32_t ScoreOf(const std::string& rules, const news::TArticleRec& article, const std::string& group) {
  const score::TScoreFile file =
      score::TScoreFile::Parse(rules, "S", [](const std::string&) { return score::TFileText{}; });
  // Errors.front() is safe on a clean parse: gtest evaluates the streamed message only when the
  // expectation fails, and then there is a first error.
  EXPECT_TRUE(file.Errors.empty()) << score::ErrorText(file.Errors.front()) << "\n" << rules;
  // Today's real day number lets an Expires line count as it would in use. The time is 0, which is
  // enough as long as the rules passed in have no Age line.
  score::TScorer scorer(file, group, news::TodayNumber(), 0);
  // Working strings for ScoreFieldsOf, declared outside the call so that they outlive the scoring
  // that uses its result.
  std::string subject, from;
  return scorer.Score(news::ScoreFieldsOf(article, subject, from));
}

// Each rule a key writes takes the article it was written for and its
// thread or author, and nothing else, however odd the subject or the name.
TEST(ScoreRules, WrittenRulesTakeTheirArticleAndItsKin) {
  // The subject is full of characters that mean something in a pattern, so a rule that fails to
  // escape one would miss its own article. It also has an encoded word, and no references, so its
  // thread can only be named by its own Message-ID.
  const news::TArticleRec root = Article(
      "10\t[ANN] C++ (v2.0) =?UTF-8?Q?=C3=A7a?= marche? $5 *now* \\o/\t=?UTF-8?Q?Zo=C3=AB?= "
      "<z.o@example.net>\t"
      "Sun, 20 Dec 2026 09:04:24 +0000\t<root@x>\t\t100\t3\tXref: h g:10");
  // Fits the thread by subject, once "Re: RE: " is off and the root's encoded word is decoded to
  // the same "ça", and also by its reference to <root@x>.
  const news::TArticleRec reply = Article(
      "11\tRe: RE: [ANN] C++ (v2.0) ça marche? $5 *now* \\o/\tOther "
      "<o@example.net>\td\t<r@x>\t<root@x>\t1\t1");
  // The subject has changed, so only the References line can tie this one to the thread.
  const news::TArticleRec deeper =
      Article("12\tRe: changed subject\tOther <o@example.net>\td\t<s@x>\t<root@x> <r@x>\t1\t1");
  // A near miss on each count: no parentheses around v2.0, no accent in the name, and a host that
  // merely begins like the root's. All four rules must leave it at 0.
  const news::TArticleRec stranger =
      Article("13\t[ANN] C++ v2.0\tZoe <z.o@example.net.evil>\td\t<t@x>\t<else@x>\t1\t1");
  config::TStoredState stored;
  news::TNewsState state{stored};
  const int32_t today = news::TodayNumber();
  // Ahead of today, so the rule is still in force when ScoreOf applies it; an expired rule would
  // score 0 and look like a failed match.
  const int32_t expires = today + 30;
  struct Row {
    TRuleKind Kind;
    int32_t Want;
    std::vector<const news::TArticleRec*> Taken;
  };
  // The author rules take the root alone, since both replies come from Other.
  const Row rows[] = {
      {TRuleKind::KillThread, -9999, {&root, &reply, &deeper}},
      {TRuleKind::WatchThread, 100, {&root, &reply, &deeper}},
      {TRuleKind::KillAuthor, -9999, {&root}},
      {TRuleKind::WatchAuthor, 100, {&root}},
  };
  for (const Row& row : rows) {
    const std::string text = news::RuleText(state, row.Kind, root, "comp.test", today, &expires);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find("Expires: " + news::ExpiryText(expires) + "\n"), std::string::npos);
    for (const news::TArticleRec* article : {&root, &reply, &deeper, &stranger}) {
      bool taken = false;
      // Compared by address: Taken points at the same local records that the loop walks.
      for (const news::TArticleRec* t : row.Taken) taken = taken || t == article;
      EXPECT_EQ(ScoreOf(text, *article, "comp.test"), taken ? row.Want : 0) << article->Number;
    }
    // Its section is the group it was written in.
    EXPECT_EQ(ScoreOf(text, root, "comp.other"), 0);
  }
  // The author's rule names them decoded, the whole From.
  EXPECT_NE(news::RuleText(state, TRuleKind::KillAuthor, root, "g", today, nullptr)
                .find("From: ^Zoë <z\\.o@example\\.net>$\n"),
            std::string::npos);
}

TEST(ScoreRules, ExpiryDatesGoBothWays) {
  for (int32_t day : {0, 59, 365, 10957, 20454, 20820, 24000}) {
    const std::string text = news::ExpiryText(day);
    EXPECT_EQ(score::ReadExpiryDate(text), day) << text;
  }
  // The round trip above would also pass if writer and reader both swapped day and month. This
  // fixed date settles the order: the 2 of (2027, 2, 1) is written first.
  EXPECT_EQ(news::ExpiryText(score::DayNumber(2027, 2, 1)), "02/01/2027");
}

// A bad line is told at start in one box and in the connection log with its
// file and line; the rest of the file still applies.
TEST(ScoreRules, BadLinesAreToldOnceAtStart) {
  testing_support::TAppHarness h;
  h.WriteCompleteParams();
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.SCO"),
                                 "[*]\nScore: 10\nSubject: (\nScore: 5\nSubject: fine\n[x]\nnonsense\n");
  std::string boxText;
  // Set before Start because the box comes up while the application is being made, when no test
  // step can press a key yet. It acts once: with boxText filled it returns false and pushes
  // nothing.
  h.Driver.SetStarvedHandler([&] {
    if (!boxText.empty()) return false;
    // The application is still being made.
    if (ui::TProgram* app = ui::TProgram::Application) app->UpdateScreen();
    boxText = h.Driver.ScreenText();
    h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  h.Start();
  h.Run();
  news::TNewsState& state = h.State();
  // The handler refers to boxText, which is destroyed before h because it was declared later, so
  // it must not stay in the driver.
  h.Driver.SetStarvedHandler(nullptr);
  EXPECT_NE(boxText.find("Score file RAVLOK.SCO, line 3: the pattern"), std::string::npos) << boxText;
  // Two errors in all: the box spells out the first and only counts the other.
  EXPECT_NE(boxText.find("(and 1 more in the connection log)"), std::string::npos) << boxText;
  std::vector<std::string> logged;
  if (ui::TTerminal* t = state.Log.Terminal())
    for (int i = 0; i < t->LineCount(); ++i)
      if (t->Line(i).rfind("*** Score file", 0) == 0 || t->Line(i).rfind("--- Score file", 0) == 0)
        logged.push_back(t->Line(i));
  // One line for the rule count and one for each of the two errors.
  ASSERT_EQ(logged.size(), 3u) << testing::PrintToString(logged);
  EXPECT_EQ(logged[0], "--- Score file RAVLOK.SCO: 1 rules");
  // Only the first 40 characters are compared, which leaves the rest of the pattern message free
  // to change.
  EXPECT_EQ(logged[1].substr(0, 40), "*** Score file RAVLOK.SCO, line 3: the p");
  EXPECT_EQ(logged[2], "*** Score file RAVLOK.SCO, line 7: not a line of a score file");
  EXPECT_EQ(news::CurrentScoreFile(state).Rules.size(), 1u);

  // Unchanged, it is not read (nor told) again; changed, it is.
  news::RefreshScoreFile(state);
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.SCO"),
                                 "[*]\nScore: 5\nSubject: fine\nScore: 6\nFrom: x\n");
  news::RefreshScoreFile(state);
  // A refresh replaces the earlier result instead of adding to it: two rules, not three, and both
  // old errors are gone.
  EXPECT_EQ(news::CurrentScoreFile(state).Rules.size(), 2u);
  EXPECT_TRUE(news::CurrentScoreFile(state).Errors.empty());
}

// What is left of a list when articles are killed stands as if the killed
// ones had never been fetched, in each of the three orders: a killed
// thread root's replies grow their tree anew without it.
TEST(ScoreRules, KilledArticlesLeaveTheListAsIfNeverFetched) {
  testing_support::TAppHarness h;
  h.WriteCompleteParams();
  // The rule stands before any section line and still applies to group "g" below.
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.SCO"), "Score: -9999\nFrom: killed@\n");
  h.Start();
  h.Run();
  news::TNewsState& state = h.State();
  // Number, subject, From, Message-ID, References.
  const char* const lines[][5] = {
      {"1", "Alpha", "killed@x", "<1@x>", ""},
      {"2", "Re: Alpha", "a@x", "<2@x>", "<1@x>"},
      {"3", "Beta", "b@x", "<3@x>", ""},
      {"4", "Re: Alpha", "c@x", "<4@x>", "<1@x> <2@x>"},
      {"5", "Re: Beta", "killed@x", "<5@x>", "<3@x>"},
      {"6", "Re: Beta", "d@x", "<6@x>", "<3@x> <5@x>"},
      {"7", "Gamma", "e@x", "<7@x>", ""},
  };
  // With false, articles 1 and 5 are left out from the beginning, which gives the list that
  // scoring has to arrive at.
  const auto records = [&](bool withKilled) {
    std::vector<std::unique_ptr<news::TArticleRec>> out;
    for (const auto& l : lines) {
      if (!withKilled && std::string(l[2]) == "killed@x") continue;
      const std::string line =
          std::string(l[0]) + "\t" + l[1] + "\t" + l[2] + "\td\t" + l[3] + "\t" + l[4] + "\t1\t1";
      news::TArticleRec article = Article(line);
      // The last argument is the subject's last word, so a reply and its root get the same one:
      // "Re: Alpha" has its last blank at 3 and gives "Alpha" from 4. Without a blank, rfind
      // returns npos, npos + 1 wraps to 0, and the whole subject is taken.
      auto record =
          std::make_unique<news::TArticleRec>(article.Number, " " + std::string(l[0]) + " " + l[1], l[2],
                                              std::string(l[1]).substr(std::string(l[1]).rfind(' ') + 1));
      record->SetMessageId(article.MessageId);
      record->SetReferences(article.References);
      record->Overview = article.Overview;
      out.push_back(std::move(record));
    }
    return out;
  };
  // Depth is shown beside the number, so a reply left at its old depth fails the comparison even
  // when the order is right.
  const auto shown = [](const news::TArticleCollection& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
      out.push_back(std::to_string(list.Article(i)->Number) + "/" + std::to_string(list.Article(i)->Depth));
    return out;
  };
  for (const uint16_t order :
       {config::SortOrderNumber, config::SortOrderThread, config::SortOrderReferences}) {
    SCOPED_TRACE(order);
    // Set before either list is built, since both take their order from these params.
    state.Stored.Params.SortOrder.Set(order);
    news::TArticleCollection fresh(state.Stored.Params);
    fresh.InsertAll(records(false));
    state.Reading.Articles = std::make_unique<news::TArticleCollection>(state.Stored.Params);
    state.Reading.Articles->InsertAll(records(true));
    // Cleared in each round, so that the 2 expected below are this round's articles 1 and 5.
    state.Reading.KilledArticles = 0;
    news::ScoreArticles(state, "g", true);
    EXPECT_EQ(state.Reading.KilledArticles, 2);
    EXPECT_EQ(shown(*state.Reading.Articles), shown(fresh));
  }
  state.Reading.Articles.reset();
}

// A list long enough to be scored by several threads gets the scores one
// scorer gives each article alone.
TEST(ScoreRules, LongListsScoreAsOneScorerWould) {
  testing_support::TAppHarness h;
  h.WriteCompleteParams();
  // "Score::" needs just one of its lines to match, so café or the reference is enough for the 7.
  // The \< and \> ask for a whole word: "watch this" fits, "Re: watchers" does not.
  const std::string rules =
      "Score: -9999\nFrom: ^spam\\d+@\nScore: 100\nSubject: \\<watch\\>\nScore: -5\nLines: 20\n"
      "Score:: 7\nSubject: caf\xC3\xA9\nReferences: <r1@x>\nScore: 3\nAge: 30\n";
  testing_support::WriteTestFile(h.Dir.File("RAVLOK.SCO"), rules);
  h.Start();
  h.Run();
  news::TNewsState& state = h.State();
  state.Stored.Params.SortOrder.Set(config::SortOrderNumber);
  const char* const subjects[] = {"plain", "watch this", "=?UTF-8?Q?caf=C3=A9?= au lait", "Re: watchers",
                                  "x"};
  state.Reading.Articles = std::make_unique<news::TArticleCollection>(state.Stored.Params);
  std::vector<std::unique_ptr<news::TArticleRec>> records;
  constexpr int Count = 20000;
  // The different divisors vary the fields independently, so a score given to the wrong article is
  // likely to show. Article 105, for example, is from user1@x with subject "plain", the 2020 date,
  // the reference <r1@x> and 25 lines.
  for (int n = 1; n <= Count; ++n) {
    const std::string from =
        n % 97 == 0 ? "spam" + std::to_string(n) + "@x" : "user" + std::to_string(n % 13) + "@x";
    const std::string line = std::to_string(n) + "\t" + subjects[n % 5] + "\t" + from + "\t" +
                             (n % 3 ? "Fri, 01 Jan 2027 10:00:00 +0000" : "1 Jan 2020 10:00 GMT") + "\t<" +
                             std::to_string(n) + "@x>\t" + (n % 7 ? "" : "<r1@x>") + "\t100\t" +
                             std::to_string(n % 40) + "\tXref: h g:" + std::to_string(n);
    news::TArticleRec article = Article(line);
    auto record = std::make_unique<news::TArticleRec>(n, " " + std::to_string(n) + " s", "a", "s");
    record->SetMessageId(article.MessageId);
    record->SetReferences(article.References);
    record->Overview = article.Overview;
    records.push_back(std::move(record));
  }
  state.Reading.Articles->InsertAll(std::move(records));
  // The last argument keeps killed articles in the list with their scores. Count is therefore
  // still 20000 below, and the kills can be compared like the rest.
  news::ScoreArticles(state, "g", true, true);

  const score::TScoreFile file =
      score::TScoreFile::Parse(rules, "S", [](const std::string&) { return score::TFileText{}; });
  // Gets the real time, unlike in ScoreOf, because these rules include an Age line.
  score::TScorer alone(file, "g", news::TodayNumber(), static_cast<int64_t>(std::time(nullptr)));
  std::map<int32_t, int> seen;
  int killed = 0;
  ASSERT_EQ(state.Reading.Articles->Count(), Count);
  for (int i = 0; i < Count; ++i) {
    const news::TArticleRec& article = *state.Reading.Articles->Article(i);
    std::string subject, from;
    ASSERT_TRUE(article.Scored) << i;
    // ASSERT rather than EXPECT, so that a general difference stops at the first article instead
    // of being reported up to 20000 times.
    ASSERT_EQ(article.Score, alone.Score(news::ScoreFieldsOf(article, subject, from))) << article.Number;
    ++seen[article.Score];
    // The limit of -9000 leaves room for small scores from other rules that fit the same article,
    // as with 97, a spam sender whose subject also has café.
    killed += article.Score <= -9000;
  }
  // The rules gave a mix of scores, kills among them.
  EXPECT_GE(seen.size(), 5u);
  // The spam senders are the multiples of 97: 20000 / 97 rounds down to 206.
  EXPECT_EQ(killed, Count / 97);
  state.Reading.Articles.reset();
}

// Without a score file every article scores 0, and the thresholds still
// decide what 0 means: a later scoring of the same file leaves a scored
// article alone unless asked again.
TEST(ScoreRules, WithoutAScoreFileTheThresholdsStillApplyToScoreZero) {
  testing_support::TAppHarness h;
  h.WriteCompleteParams();
  h.Start();
  h.Run();
  news::TNewsState& state = h.State();
  // A copy, because the cases overwrite the session's thresholds and the last part of the test
  // needs the original ones back.
  const config::TSettings saved = state.Stored.Settings;
  state.Stored.Params.SortOrder.Set(config::SortOrderNumber);
  struct TCase {
    const char* Settings;
    int Listed;
    int Read;
  };
  const TCase cases[] = {
      // The defaults: 0 neither kills nor marks read.
      {"", 4, 1},
      // A read score above 0 marks every article read.
      {"score_read = 1\n", 4, 4},
      // A kill score of 0 takes every article out.
      {"score_kill = 0\n", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Settings);
    // Without the reset a case would inherit the thresholds of the one before: score_read = 1
    // would still hold in the third.
    state.Stored.Settings.Reset();
    EXPECT_TRUE(state.Stored.Settings.Parse(c.Settings).empty());
    state.Reading.Articles = std::make_unique<news::TArticleCollection>(state.Stored.Params);
    std::vector<std::unique_ptr<news::TArticleRec>> records;
    for (int32_t n = 1; n <= 4; ++n)
      records.push_back(std::make_unique<news::TArticleRec>(n, " " + std::to_string(n) + " s", "a", "s"));
    // Article 3 is read before scoring. It is the single read one expected under the defaults,
    // which shows that scoring does not clear the mark.
    records[2]->SetRead(true);
    state.Reading.Articles->InsertAll(std::move(records));
    state.Reading.KilledArticles = 0;
    // No forcing argument is needed here, as new records have not been scored yet.
    news::ScoreArticles(state, "g");
    const news::TArticleCollection& list = *state.Reading.Articles;
    ASSERT_EQ(list.Count(), c.Listed);
    EXPECT_EQ(state.Reading.KilledArticles, 4 - c.Listed);
    int read = 0;
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.Article(i)->Score, 0) << list.Article(i)->Number;
      EXPECT_TRUE(list.Article(i)->Scored);
      read += list.Article(i)->IsRead();
    }
    EXPECT_EQ(read, c.Read);
  }
  // Scored once, an article keeps its score until it is scored again.
  state.Stored.Settings = saved;
  state.Reading.Articles = std::make_unique<news::TArticleCollection>(state.Stored.Params);
  state.Reading.Articles->Insert(std::make_unique<news::TArticleRec>(1, " 1 s", "a", "s"));
  news::ScoreArticles(state, "g");
  // No rule could give this 5, so it tells whether the next call left the score alone or worked it
  // out again.
  state.Reading.Articles->Article(0)->Score = 5;
  news::ScoreArticles(state, "g");
  EXPECT_EQ(state.Reading.Articles->Article(0)->Score, 5);
  news::ScoreArticles(state, "g", true);
  EXPECT_EQ(state.Reading.Articles->Article(0)->Score, 0);
  state.Reading.Articles.reset();
}

}  // namespace
