/*
 * Checks scoring from the bottom up: single patterns as TRegex compiles and matches them, the
 * literal RequiredLiteral draws from a pattern, whole rule sets applied by TScorer, and the
 * reading of Date headers. A TScorer is built from a parsed file for one group and a fixed day and
 * time, then scores article after article and can list the rules that counted. Because literals
 * may decide which regexes are run, one test compares the scorer on thousands of random headers
 * with the regexes run directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "score/Regex.h"
#include "score/Scorer.h"

namespace {

using score::TArticleFields;
using score::TScoreFile;
using score::TScorer;

TEST(ScoreRegex, FormatWordBoundariesAndCaseBecomePcre) {
  struct Row {
    const char* Pattern;
    const char* Text;
    bool Want;
  };
  // The boundary rows turn on what counts as a letter: \<caf\> does not match café because é is
  // one too, so no word ends after the f. In the last row the byte FF is not valid UTF-8, and the
  // dot does not take it as a character.
  const Row rows[] = {
      {"\\<agent\\>", "the agent said", true},
      {"\\<agent\\>", "reagents", false},
      {"\\<agent", "agents", true},
      {"agent\\>", "reagent.", true},
      // Case does not count, for accented letters either.
      {"CAFÉ", "un café noir", true},
      {"\\<café\\>", "Un CAFÉ noir", true},
      {"\\<caf\\>", "café", false},
      // \c makes it count.
      {"\\cCase", "case", false},
      {"\\cCase", "Case", true},
      // In a class, \< is a plain <.
      {"[\\<]x", "<x", true},
      {"[\\<]x", "ax", false},
      // Text that is not UTF-8 is no error.
      {"abc", "\xFF\xFE abc", true},
      {"^.$", "\xFF", false},
  };
  for (const Row& row : rows) {
    std::string error;
    auto regex = score::TRegex::Compile(row.Pattern, error);
    // Stops here when a pattern is refused, since the next line would otherwise use an empty
    // pointer.
    ASSERT_TRUE(regex) << row.Pattern << ": " << error;
    EXPECT_EQ(regex->Matches(row.Text), row.Want) << row.Pattern << " on " << row.Text;
  }
}

// Each a can be taken by either branch of the group, so 40 of them can be split up in at least
// 2^40 ways, and the final b makes every one of them fail. No match is also the true answer, so
// what is tested is that Matches comes back in reasonable time.
TEST(ScoreRegex, RunawayPatternIsBoundedAndDoesNotMatch) {
  std::string error;
  auto regex = score::TRegex::Compile("^(a|a?)+$", error);
  ASSERT_TRUE(regex) << error;
  // Exponential backtracking without the limits.
  EXPECT_FALSE(regex->Matches(std::string(40, 'a') + "b"));
  // The limits must leave ordinary input alone: the same pattern still matches a short text.
  EXPECT_TRUE(regex->Matches("aaaa"));
}

TEST(ScoreRegex, RequiredLiteralIsOnlyWhatEveryMatchHolds) {
  struct Row {
    const char* Pattern;
    const char* Want;
  };
  // The longest piece that every match holds is expected, in lower case. The pattern colou?r
  // scheme offers "colo" and "r scheme", since the u may be absent, and the longer one wins. An
  // accented letter breaks a piece, so café noir leaves " noir". Alternatives, inline options, \Q
  // and \c give the empty string, which means there is no literal to rely on.
  const Row rows[] = {
      {"spammer@example\\.com", "spammer@example.com"},
      {"^Re: Foo", "re: foo"},
      {"\\<agent\\>", "agent"},
      {"colou?r scheme", "r scheme"},
      {"ab+cdef", "cdef"},
      {"x{2}longer", "longer"},
      {"(maybe)?definitely", "definitely"},
      {"[abc]+here", "here"},
      {"a|b", ""},
      {"(?i)x", ""},
      {"(?x) a b", ""},
      {"\\Qa.b\\E", ""},
      {"\\cCase", ""},
      {"caf\xC3\xA9 noir", " noir"},
      {"\\d+ items", " items"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(score::RequiredLiteral(row.Pattern), row.Want) << row.Pattern;
}

// The texts parsed here have no include line, so the reader can return a blank TFileText.
TScoreFile Parse(const std::string& text) {
  return TScoreFile::Parse(text, "S", [](const std::string&) { return score::TFileText{}; });
}

// The day 2027-01-02 and noon of it.
const int32_t Today = score::DayNumber(2027, 1, 2);
// Computed from Today, which must stay above it: globals in one file are initialised from top to
// bottom.
const int64_t Now = int64_t{Today} * 86400 + 12 * 3600;

TEST(Scorer, RulesAddUpInFileOrder) {
  const TScoreFile file = Parse(
      "[ravlok.*]\n"
      "Score: -9999 % kill the spammer\n"
      "From: spammer@example\\.com\n"
      "Score: 100 % watch the thread\n"
      "References: <root@host>\n"
      "Score: 100\n"
      "Message-ID: ^<root@host>$\n"
      "Score: -5\n"
      "Expires: 1/2/2027\n"
      "Subject: .\n"
      "Score: 10\n"
      "Expires: 1/3/2027\n"
      "Subject: \\<news\\>\n"
      "Score:: 1\n"
      "Lines: 100\n"
      "~Bytes: 500\n"
      "Score: 2\n"
      "Age: 3\n"
      "Score: 3\n"
      "~Age: 3\n"
      "Score: 50\n"
      "Xref: ravlok\\.test:\\d+ \n"
      "Score: 7\n"
      "~Newsgroup: test$\n"
      "Score: 8\n"
      "{::\n"
      "  Subject: café\n"
      "  {:\n"
      "    From: alice\n"
      "    ~Subject: ^re:\n"
      "  }\n"
      "}\n"
      "Score: =77\n"
      "Subject: stop here\n"
      "Score: 1000\n"
      "Subject: stop\n"
      "[other.group]\n"
      "Score: 12345\n"
      "Subject: .\n");
  // The message is put together only when the check fails, so Errors[0] exists whenever it is
  // read.
  ASSERT_TRUE(file.Errors.empty()) << score::ErrorText(file.Errors[0]);
  TScorer scorer(file, "ravlok.test", Today, Now);
  struct Row {
    const char* What;
    // In the order subject, from, date, Message-ID, references, bytes, lines, further overview
    // fields. Most rows have 600 bytes and 5 lines, which keeps the rule at 14 out: neither above
    // 100 lines nor at most 500 bytes.
    TArticleFields Article;
    int32_t Want;
    std::vector<int> Matched;  // the Score lines of the rules that counted
  };
  // Now is noon on 2 January, so this is 26 hours back and within the three days of Age: 3;
  // oldDate is beyond them.
  const std::string freshDate = "Fri, 01 Jan 2027 10:00:00 +0000";  // one day old
  const std::string oldDate = "1 Dec 2026 10:00 GMT";               // a month
  const Row rows[] = {
      {"an old article matches ~Age only",
       {"hello", "bob@example.net", oldDate, "<a@b>", "", 600, 5, ""},
       3,
       {19}},
      {"the spammer is killed (long, so also 1)",
       {"hello", "Spammer@Example.com", oldDate, "<a@b>", "", 600, 200, ""},
       -9999 + 1 + 3,
       {2, 14, 19}},
      {"a reply in the watched thread; the rule of 11 has not expired, 8 has",
       {"Re: the news today", "b", freshDate, "<c@d>", "<root@host> <x@y>", 600, 5, ""},
       100 + 10 + 2,
       {4, 11, 17}},
      {"the thread's root itself", {"x", "b", freshDate, "<root@host>", "", 600, 5, ""}, 102, {6, 17}},
      {"small: ~Bytes", {"x", "b", freshDate, "", "", 500, 5, ""}, 3, {14, 17}},
      {"no word boundary, no 10", {"newsgroups", "b", freshDate, "", "", 600, 5, ""}, 2, {17}},
      {"the Xref field of the overview",
       {"x", "b", freshDate, "", "", 600, 5, "X-Other: 1\tXref: news.example ravlok.test:12 "},
       52,
       {17, 21}},
      {"a group of any: an accent without case",
       {"Un CAFÉ", "b", freshDate, "", "", 600, 5, ""},
       10,
       {17, 25}},
      {"a group of any: its inner group of all",
       {"hello", "Alice <a@x>", freshDate, "", "", 600, 5, ""},
       10,
       {17, 25}},
      {"the inner group fails on the reply",
       {"Re: hello", "Alice <a@x>", freshDate, "", "", 600, 5, ""},
       2,
       {17}},
      {"=N stops and gives N, after what counted before",
       {"stop here", "Alice", freshDate, "", "", 600, 5, ""},
       77,
       {17, 25, 33}},
      {"a date that cannot be read is of no age", {"x", "b", "soon", "", "", 600, 5, ""}, 3, {19}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    std::vector<const score::TRule*> matched;
    EXPECT_EQ(scorer.Score(row.Article, &matched), row.Want);
    std::vector<int> lines;
    for (const score::TRule* rule : matched) lines.push_back(rule->Line);
    EXPECT_EQ(lines, row.Matched);
  }
  // Another group: only its own section.
  TScorer other(file, "other.group", Today, Now);
  // Exactly 12345 shows that nothing from [ravlok.*] was added. The second argument may be left
  // out when the matched rules are not wanted.
  EXPECT_EQ(other.Score({"x", "b", freshDate, "", "", 600, 5, ""}), 12345);
  TScorer none(file, "comp.lang.c", Today, Now);
  EXPECT_TRUE(none.Empty());
}

// The literal pass must never hide a match the regex would find: random
// headers against patterns with and without literals, checked against the
// regexes themselves.
TEST(Scorer, LiteralPassAgreesWithTheRegexes) {
  // Those of three characters or more give literals that the scan looks
  // for; shorter ones and the rest are matched by their regex alone.
  const std::vector<std::string> patterns = {
      "abc",   "b.c", "^ab",   "ca$", "\\<ab\\>", "a+bc",  "k",   "s",    "ab|cb",     "(ab)?c", "x{2}",
      "[ab]c", "ä",   "\\cAB", "cab", "b.cab",    "^abca", "kab", "a ca", "\\<cab\\>", "xäa",    "s a"};
  // Each rule scores 1; what counts is which of them match.
  std::string text;
  // One rule per pattern in the same order, so that a rule's index is its pattern's index.
  for (const std::string& pattern : patterns) text += "Score: 1\nSubject: " + pattern + "\n";
  // Rules of two tests, all and any, with and without literals, on the
  // subject and on From.
  const int pairs[][2] = {{0, 5}, {0, 11}, {1, 6}, {8, 13}, {14, 17}, {15, 3}, {18, 19}};
  // Each pair adds two rules after the 22 single ones, first all, then any: pair i sits at 22 + 2i
  // and 23 + 2i, so {0, 5} gives rules 22 and 23. The want list below counts on this order.
  for (const auto& [a, b] : pairs) {
    text += "Score: 1\nSubject: " + patterns[a] + "\nFrom: " + patterns[b] + "\n";
    text += "Score:: 1\nSubject: " + patterns[a] + "\nFrom: " + patterns[b] + "\n";
  }
  const TScoreFile file = Parse(text);
  ASSERT_TRUE(file.Errors.empty()) << score::ErrorText(file.Errors[0]);
  TScorer scorer(file, "g", Today, Now);
  std::vector<std::unique_ptr<score::TRegex>> regexes;
  for (const std::string& p : patterns) {
    std::string error;
    // The same patterns passed Parse without an error above, so the error text is not looked at.
    regexes.push_back(score::TRegex::Compile(p, error));
  }
  // Kelvin sign and long s fold to k and s; ä and Ä.
  const std::vector<std::string> pieces = {"a",        "b",        "c",        "A", "B",
                                           "C",        " ",        "x",        "X", "\xE2\x84\xAA",
                                           "\xC5\xBF", "\xC3\xA4", "\xC3\x84", "k", "s"};
  // A fixed seed makes every run draw the same texts, so a failure can be repeated.
  uint32_t seed = 12345;
  // A linear congruential generator that wraps at 32 bits. The upper 16 bits are used, because the
  // low bits of such a generator repeat after short periods.
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  int literalHits = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string subject, from;
    // Up to 24 pieces: long enough for the scan to pass over sixteen bytes
    // at a time.
    const int length = static_cast<int>(next() % 25);
    // Pieces are up to three bytes long, so 24 of them can reach 72 bytes; a length of 0 tests
    // empty headers.
    for (int i = 0; i < length; ++i) subject += pieces[next() % pieces.size()];
    for (int i = 0; i < length; ++i) from += pieces[next() % pieces.size()];
    // Filled in rising rule order, the order in which the scorer reports its matches, so the two
    // lists can be compared as they are.
    std::vector<size_t> want;
    for (size_t i = 0; i < patterns.size(); ++i)
      if (regexes[i]->Matches(subject)) want.push_back(i);
    for (size_t i = 0; i < std::size(pairs); ++i) {
      const bool a = regexes[pairs[i][0]]->Matches(subject), b = regexes[pairs[i][1]]->Matches(from);
      if (a && b) want.push_back(patterns.size() + 2 * i);
      if (a || b) want.push_back(patterns.size() + 2 * i + 1);
    }
    std::vector<const score::TRule*> matched;
    scorer.Score({subject, from, "", "", "", 0, 0, ""}, &matched);
    std::vector<size_t> got;
    // The scorer hands out pointers into file.Rules, so the distance from its start is the rule's
    // index. This holds as long as Rules is not changed after the scorer is built.
    for (const score::TRule* rule : matched) got.push_back(static_cast<size_t>(rule - file.Rules.data()));
    ASSERT_EQ(got, want) << subject << " / " << from;
    // Pattern 14 is cab, which has a literal of three letters. Without enough hits the comparison
    // could pass on texts in which such literals hardly occur.
    if (regexes[14]->Matches(subject)) ++literalHits;
  }
  // The texts are long enough for the literals of three to turn up.
  EXPECT_GT(literalHits, 20);
}

TEST(ArticleDate, DateHeadersAreRead) {
  struct Row {
    const char* Date;
    int64_t Want;  // seconds since 1970, -1 for none
  };
  const int64_t day = int64_t{score::DayNumber(2026, 12, 20)} * 86400;
  // A zone ahead of UTC is subtracted: 09:04 at +0100 is 08:04 UTC. EST is five hours behind, so
  // 09:04 becomes 14:04. The year 26 is read as 2026, and seconds left out count as 0.
  const Row rows[] = {
      {"Sun, 20 Dec 2026 09:04:24 +0000", day + 9 * 3600 + 4 * 60 + 24},
      {"20 Dec 2026 09:04:24 +0100", day + 8 * 3600 + 4 * 60 + 24},
      {"Sun, 20 Dec 26 09:04 EST", day + 14 * 3600 + 4 * 60},
      {"Sun,20 dec 2026 09:04:24 GMT (comment)", day + 9 * 3600 + 4 * 60 + 24},
      {"", -1},
      {"yesterday", -1},
      {"32 Dec 2026 10:00", -1},
      {"20 Foo 2026 10:00", -1},
  };
  for (const Row& row : rows) {
    const auto got = score::ReadArticleDate(row.Date);
    EXPECT_EQ(got ? *got : -1, row.Want) << row.Date;
  }
}

}  // namespace
