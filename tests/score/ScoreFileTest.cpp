/*
 * Parses score file texts held in memory and compares the rules, errors and file names that come
 * back with literal expectations. Files takes the place of the disk, so includes resolve against a
 * map of paths to texts. The parsed structures are flattened to strings, rules by the two Describe
 * overloads and errors by Errors, so that one vector comparison covers a whole file and a mismatch
 * prints readably. Further tests check how sections match groups and how Load treats a file that
 * is absent or cannot be read.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "score/ScoreFile.h"

namespace {

using score::TScoreFile;
using score::TTest;

// Files in memory, for the includes.
score::TFileReader Files(std::map<std::string, std::string> files) {
  // The map is captured by copy, so the reader stays usable after the argument of Files is gone.
  return [files](const std::string& path) {
    score::TFileText read;
    if (auto found = files.find(path); found != files.end())
      read.Text = found->second;
    else {
      read.Why = "No such file or directory";
      // Tells a file that is not there from one that cannot be read: Load passes over a missing
      // file in silence, while the last test sets Why alone and expects an error. An include of a
      // missing file is still an error, and its message quotes Why.
      read.Missing = true;
    }
    return read;
  };
}

// Calls itself for the members of a group, so nesting shows as nested braces, as in {all
// Subject@26 {any From@28 ~From@29}}. Number tests show their limit, regex tests the field and the
// line they stand on.
std::string Describe(const TTest& test) {
  std::string out = test.Negated ? "~" : "";
  switch (test.Kind) {
    case TTest::TKind::Lines:
      return out + "Lines>" + std::to_string(test.Number);
    case TTest::TKind::Bytes:
      return out + "Bytes>" + std::to_string(test.Number);
    case TTest::TKind::Age:
      return out + "Age<=" + std::to_string(test.Number);
    case TTest::TKind::Group: {
      out += test.All ? "{all" : "{any";
      for (const TTest& member : test.Members) out += " " + Describe(member);
      return out + "}";
    }
    // A regex test leaves the switch instead of returning, since its text is put together from the
    // field below.
    case TTest::TKind::Regex:
      break;
  }
  // Indexed by the value of TField, so the order here must follow the enumerators. Other has no
  // entry and is sorted out before the lookup; it shows the header name the parser kept, which is
  // in lower case, as in xref@11.
  static const char* names[] = {"Subject", "From", "Date", "Message-ID", "References", "Newsgroup"};
  out += test.Field == score::TField::Other ? test.OtherName : names[static_cast<int>(test.Field)];
  return out + "@" + std::to_string(test.Line);
}

// One line per rule: where, its section, how it adds, its expiry, its tests.
std::vector<std::string> Describe(const TScoreFile& file) {
  std::vector<std::string> out;
  for (const score::TRule& rule : file.Rules) {
    std::string line = rule.File + ":" + std::to_string(rule.Line) + " [";
    // Rules hold an index into file.Sections, not a section of their own. A rule before any header
    // prints [*], so it too has an entry there.
    const score::TSection& section = file.Sections[rule.Section];
    if (section.Negated) line += "~";
    for (size_t i = 0; i < section.Patterns.size(); ++i) line += (i ? "," : "") + section.Patterns[i];
    // The score prints as a plain number, so Score: +3 gives 3, while =1000 gets its = back from
    // Stop.
    line +=
        "] " + std::string(rule.All ? "all " : "any ") + (rule.Stop ? "=" : "") + std::to_string(rule.Score);
    if (!rule.Name.empty()) line += " '" + rule.Name + "'";
    if (rule.ExpiresDay) line += " until " + std::to_string(*rule.ExpiresDay);
    for (const TTest& test : rule.Tests) line += " " + Describe(test);
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> Errors(const TScoreFile& file) {
  std::vector<std::string> out;
  for (const score::TScoreError& error : file.Errors) out.push_back(score::ErrorText(error));
  return out;
}

// Every construct of the format in one file and the files it includes.
TEST(ScoreFile, EveryConstructIsRead) {
  // Expected line numbers count every physical line of this text from 1, comments and blanks too:
  // the first Score line is the third line, hence score:3. A line put in here moves all the
  // numbers after it in the expectations.
  const std::string main =
      "% A comment, then a blank line\n"
      "\n"
      "Score: 5 % before any section: every group\n"
      "Subject: hello\n"
      "[comp.os.*, rec.crafts.*]\n"
      "   Score: -9999 % leading blanks are nothing\n"
      "   Expires: 1/2/2030\n"
      "   From: spammer@example\\.com\n"
      "\tScore:: 20\n"
      "\tSubject: linux\n"
      "\tXref: advocacy\n"
      "Score: =1000 % stops there\n"
      "Expires: 01-02-2030\n"
      "~From: somebody\n"
      "Lines: 100\n"
      "~Bytes: 2000\n"
      "Age: 7\n"
      "Message-ID: ^<x@y>$\n"
      "References: <root@host>\r\n"
      "Date: 2026\n"
      "Newsgroup: \\.linux\\.\n"
      "[~misc.invest.*, misc.taxes]\n"
      "Score:: -10\n"
      "Subject: Earn Money\n"
      "{:\n"
      "  Subject: ^Re:\n"
      "  {::\n"
      "    From: a\n"
      "    ~From: b\n"
      "  }\n"
      "}\n"
      "Score: +3\n"
      "X-Custom-Header: thing\n"
      "include sub/more.score\n"
      "Score: 4 % back in this file's section after the include\n"
      "Subject: after\n";
  const std::string more =
      "Score: 7 % in the includer's section\n"
      "Subject: included\n"
      "[alt.*]\n"
      "Score: 8\n"
      "Subject: own section\n";
  // The include names sub/more.score, and the map holds it under the directory of the including
  // file, so the entry is found only when relative names are resolved against /home/u/News.
  const TScoreFile file =
      TScoreFile::Parse(main, "/home/u/News/score", Files({{"/home/u/News/sub/more.score", more}}));
  EXPECT_EQ(Errors(file), std::vector<std::string>{});
  // With slashes the month comes first, with hyphens the day: 1/2/2030 is 2 January and 01-02-2030
  // is 1 February. Swapping the halves would give another valid date, so a mix-up shows as a wrong
  // day number and not as an error.
  const int32_t jan2 = score::DayNumber(2030, 1, 2), feb1 = score::DayNumber(2030, 2, 1);
  const std::vector<std::string> want = {
      "/home/u/News/score:3 [*] all 5 'before any section: every group' Subject@4",
      "/home/u/News/score:6 [comp.os.*,rec.crafts.*] all -9999 'leading blanks are nothing' until " +
          std::to_string(jan2) + " From@8",
      "/home/u/News/score:9 [comp.os.*,rec.crafts.*] any 20 Subject@10 xref@11",
      "/home/u/News/score:12 [comp.os.*,rec.crafts.*] all =1000 'stops there' until " + std::to_string(feb1) +
          " ~From@14 Lines>100 ~Bytes>2000 Age<=7 Message-ID@18 References@19 Date@20 Newsgroup@21",
      "/home/u/News/score:23 [~misc.invest.*,misc.taxes] any -10 Subject@24 {all Subject@26 {any From@28 "
      "~From@29}}",
      "/home/u/News/score:32 [~misc.invest.*,misc.taxes] all 3 x-custom-header@33",
      "/home/u/News/sub/more.score:1 [~misc.invest.*,misc.taxes] all 7 'in the includer's section' Subject@2",
      "/home/u/News/sub/more.score:4 [alt.*] all 8 Subject@5",
      "/home/u/News/score:35 [~misc.invest.*,misc.taxes] all 4 'back in this file's section after the "
      "include' "
      "Subject@36",
  };
  EXPECT_EQ(Describe(file), want);
  // The includer comes first, then what it includes, under the resolved name.
  EXPECT_EQ(file.Files, (std::vector<std::string>{"/home/u/News/score", "/home/u/News/sub/more.score"}));
}

TEST(ScoreFile, BadLinesAreReportedWithTheirLineAndTheRestApplies) {
  struct Row {
    const char* What;
    std::string Text;
    std::vector<std::string> Errors;
    // The rules kept, by their Score line.
    std::vector<int> Kept;
  };
  const Row rows[] = {
      {"a score that is not a number spoils its rule only",
       "Score: lots\nSubject: a\nScore: 2\nSubject: b\n",
       {"f, line 1: the score \"lots\" is not a whole number; the rule is left out"},
       {3}},
      {"a pattern PCRE2 refuses",
       "Score: 1\nSubject: (unclosed\nScore: 2\nSubject: ok\n",
       {"f, line 2: the pattern \"(unclosed\" is wrong: missing closing parenthesis; the rule is left out"},
       {3}},
      {"a line that is no keyword line",
       "Score: 1\nSubject: a\nthis is nothing\nScore: 2\nFrom: b\n",
       {"f, line 3: not a line of a score file; the rule is left out"},
       {4}},
      {"a test before any Score line",
       "Subject: a\nScore: 2\nFrom: b\n",
       {"f, line 1: a test outside a rule (no Score line before it)"},
       {2}},
      {"Expires not right after Score",
       "Score: 1\nSubject: a\nExpires: 1/1/2030\nScore: 2\nFrom: b\n",
       {"f, line 3: Expires must come right after the Score line; the rule is left out"},
       {4}},
      {"a date in neither form",
       "Score: 1\nExpires: 2030-01-01\nSubject: a\n",
       {"f, line 2: the date \"2030-01-01\" is neither MM/DD/YYYY nor DD-MM-YYYY; the rule is left out"},
       {}},
      {"a day the month does not have",
       "Score: 1\nExpires: 2/30/2030\nSubject: a\n",
       {"f, line 2: the date \"2/30/2030\" is neither MM/DD/YYYY nor DD-MM-YYYY; the rule is left out"},
       {}},
      {"Lines takes a number",
       "Score: 1\nLines: many\n",
       {"f, line 2: Lines takes a whole number, not \"many\"; the rule is left out"},
       {}},
      {"a group never closed",
       "Score: 1\n{:\nSubject: a\nScore: 2\nFrom: b\n",
       {"f, line 2: \"{\" without its \"}\"; the rule is left out"},
       {4}},
      {"a } alone", "Score: 1\nSubject: a\n}\n", {"f, line 3: \"}\" without \"{:\""}, {1}},
      {"a rule without tests",
       "Score: 1\nScore: 2\nSubject: a\n",
       {"f, line 1: a rule without tests; the rule is left out"},
       {2}},
      {"two colons on a test",
       "Score: 1\nSubject:: a\nScore: 2\nSubject: b\n",
       {"f, line 2: only Score takes two colons; the rule is left out"},
       {3}},
      {"no blank after the colon",
       "Score: 1\nSubject:a\n",
       {"f, line 2: a blank must follow the colon; the rule is left out"},
       {}},
      {"a section without its ]: its rules go nowhere, the next section applies",
       "[comp.*\nScore: 1\nSubject: a\n[rec.*]\nScore: 2\nSubject: b\n",
       {"f, line 1: a section header without \"]\""},
       {2, 5}},
      {"~ before Score",
       "~Score: 1\nSubject: a\n",
       {"f, line 1: \"~\" cannot stand before Score; the rule is left out"},
       {}},
      {"a missing include, and the lines after it still count",
       "include nothere\nScore: 2\nSubject: b\n",
       {"f, line 1: cannot read nothere: No such file or directory"},
       {2}},
      {"an include of itself", "include f\nScore: 2\nSubject: b\n", {"f, line 1: f includes itself"}, {2}},
      {"CR LF lines and a last line without its end",
       "Score: 1\r\nSubject: a\r\n\r\nScore: 2\r\nFrom: b",
       {},
       {1, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    // The reader knows the text itself as f, so the row that includes f fails because of the
    // recursion and not because the file is absent. The name nothere is not in the map and gives
    // the missing file.
    const TScoreFile file = TScoreFile::Parse(row.Text, "f", Files({{"f", row.Text}}));
    EXPECT_EQ(Errors(file), row.Errors) << row.Text;
    std::vector<int> kept;
    for (const score::TRule& rule : file.Rules) kept.push_back(rule.Line);
    EXPECT_EQ(kept, row.Kept) << row.Text;
  }
}

TEST(ScoreFile, SectionsMatchGroupsByWildCardWithoutCase) {
  struct Row {
    // Filled as a pattern list and a negation flag. The flag covers the whole list, as the ~ at
    // the start of a header does.
    score::TSection Section;
    const char* Group;
    bool Want;
  };
  // A pattern must cover the whole name: a*b*c takes aXXbYYc but not aXXbYY, where nothing is left
  // for the final c.
  const Row rows[] = {
      {{{"comp.os.*"}, false}, "comp.os.linux.misc", true},
      {{{"comp.os.*"}, false}, "comp.lang.c", false},
      {{{"*"}, false}, "anything", true},
      {{{"Rec.Crafts"}, false}, "rec.crafts", true},
      {{{"*.test"}, false}, "ravlok.test", true},
      {{{"a*b*c"}, false}, "aXXbYYc", true},
      {{{"a*b*c"}, false}, "aXXbYY", false},
      // A negated list takes every group but those.
      {{{"misc.invest.*", "misc.taxes"}, true}, "misc.taxes", false},
      {{{"misc.invest.*", "misc.taxes"}, true}, "comp.lang.c", true},
  };
  for (const Row& row : rows) EXPECT_EQ(row.Section.Matches(row.Group), row.Want) << row.Group;
}

TEST(ScoreFile, MissingFileIsEmptyAndUnreadableOneIsAnError) {
  const TScoreFile missing = TScoreFile::Load("/nonexistent/score", Files({}));
  EXPECT_TRUE(missing.Rules.empty());
  EXPECT_TRUE(missing.Errors.empty());
  // Gives a reason but leaves Missing unset, which is what makes this an error rather than an
  // empty file.
  const TScoreFile unreadable = TScoreFile::Load("/x", [](const std::string&) {
    score::TFileText read;
    read.Why = "Permission denied";
    return read;
  });
  // The message carries no line number, because the file as a whole failed.
  EXPECT_EQ(Errors(unreadable), std::vector<std::string>{"/x: cannot be read: Permission denied"});
}

}  // namespace
