/*
 * Feeds the settings parser small INI texts and compares both the typed values and the exact
 * problem messages that come back. A four-key test table covers the three kinds of value, while
 * one test walks the program's own table to check its defaults, names and meanings. Parsing is
 * tested on strings in memory first; the last test then goes through a real file, including a
 * missing one, one that is too long and a directory in its place. In these cases a problem is a
 * message in a vector, while asking for a wrong name or kind in code is an exception.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "support/TempDir.h"

using namespace config;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

// A table with one key of each kind, so the parser is tested apart from
// the program's own keys.
const TSettingDef TestTable[] = {
    {"path", TSettingKind::Text, "RAVLOK.SCO", 0, 0, "a file"},
    {"size", TSettingKind::Integer, "500", 1, 10000, "megabytes"},
    {"low", TSettingKind::Integer, "-9999", -32768, 32767, "a score"},
    {"fast", TSettingKind::Flag, "yes", 0, 0, "a switch"},
};

// Gathers the four values of TestTable so that a row is compared in one step; the defaulted
// operator== compares the members one by one.
struct TParsed {
  std::string Path;
  std::int64_t Size;
  std::int64_t Low;
  bool Fast;
  bool operator==(const TParsed&) const = default;
};

// GoogleTest uses this operator to print both sides when a comparison fails; without it the
// message would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TParsed& p) {
  return os << "{" << p.Path << ", " << p.Size << ", " << p.Low << ", " << p.Fast << "}";
}

// Must agree with the default column of TestTable: rows whose value is refused expect to fall back
// to exactly these four.
const TParsed Defaults{"RAVLOK.SCO", 500, -9999, true};

// Runs each row's text through Parse and checks the four values and the full list of problems, so
// an unexpected extra message fails a row as surely as a missing one.
TEST(SettingsTest, ParsesLinesAndReportsEachProblemWithItsLine) {
  struct {
    std::string file;
    TParsed values;
    std::vector<std::string> problems;
    const char* what;
  } rows[] = {
      {"", Defaults, {}, "an empty file: every default"},
      {"# size = 7\n\n   \n\t# fast = no\n", Defaults, {}, "comments and blank lines change nothing"},
      {"size=7\npath =x.sco\n  fast\t=   no  \n", {"x.sco", 7, -9999, false}, {}, "spaces around = or none"},
      {"size = 7\r\nfast = no\r\n", {"RAVLOK.SCO", 7, -9999, false}, {}, "CR LF line ends"},
      {"size = 7", {"RAVLOK.SCO", 7, -9999, true}, {}, "the last line without a line end"},
      {"\xEF\xBB\xBFsize = 7\n",
       {"RAVLOK.SCO", 7, -9999, true},
       {},
       "a byte-order mark before the first key"},
      {"SIZE = 7\nFast = OFF\n", {"RAVLOK.SCO", 7, -9999, false}, {}, "keys and flag words in any case"},
      {"size = 7 # a week\npath = a#b\n", {"a#b", 7, -9999, true}, {}, "a # after a space starts a comment"},
      {"fast = true\n", Defaults, {}, "true is yes"},
      {"fast = 0\n", {"RAVLOK.SCO", 500, -9999, false}, {}, "0 is no"},
      {"low = +12\nsize = 10000\n",
       {"RAVLOK.SCO", 10000, 12, true},
       {},
       "a plus sign, the upper bound itself"},
      {"low = -32768\n", {"RAVLOK.SCO", 500, -32768, true}, {}, "the lower bound itself"},
      {"path =\n", {"", 500, -9999, true}, {}, "an empty text"},
      {"size = 12MB\n",
       Defaults,
       {"RAVLOK.INI line 1: size = \"12MB\" is not a whole number; the default 500 is used."},
       "a bad integer"},
      {"size =\n",
       Defaults,
       {"RAVLOK.INI line 1: size = \"\" is not a whole number; the default 500 is used."},
       "an empty integer"},
      {"size = 99999999999999999999\n",
       Defaults,
       {"RAVLOK.INI line 1: size = \"99999999999999999999\" is not a whole number; the default 500 is used."},
       "an integer too large for any type"},
      {"\nsize = 0\n",
       Defaults,
       {"RAVLOK.INI line 2: size = \"0\" is outside 1..10000; the default 500 is used."},
       "below the bounds, counted from line 1"},
      {"low = 32768\n",
       Defaults,
       {"RAVLOK.INI line 1: low = \"32768\" is outside -32768..32767; the default -9999 is used."},
       "above the bounds"},
      {"fast = maybe\n",
       Defaults,
       {"RAVLOK.INI line 1: fast = \"maybe\" is not yes or no; the default yes is used."},
       "a bad flag"},
      {"colour = red\nsize = 7\n",
       {"RAVLOK.SCO", 7, -9999, true},
       {"RAVLOK.INI line 1: unknown key \"colour\"; ignored."},
       "an unknown key is skipped, the rest still read"},
      {"size 7\n= 3\n",
       Defaults,
       {"RAVLOK.INI line 1: \"size 7\" is not key = value; ignored.",
        "RAVLOK.INI line 2: \"= 3\" is not key = value; ignored."},
       "lines without a key"},
      {"size = 7\nsize = 8\n",
       {"RAVLOK.SCO", 8, -9999, true},
       {"RAVLOK.INI line 2: size was already given on line 1; this line counts."},
       "a duplicate key: the later line wins"},
      {"size = 7\nsize = x\n",
       Defaults,
       {"RAVLOK.INI line 2: size was already given on line 1; this line counts.",
        "RAVLOK.INI line 2: size = \"x\" is not a whole number; the default 500 is used."},
       "a duplicate with a bad value: the default, not the earlier value"},
      {"path = a\x1b[2Jb\n",
       Defaults,
       {"RAVLOK.INI line 1: path = \"a?[2Jb\" holds a control character; the default RAVLOK.SCO is used."},
       "a control character is refused and never echoed to the log"},
      {"k" + std::string(100, 'x') + " = 1\n",
       Defaults,
       {"RAVLOK.INI line 1: unknown key \"k" + std::string(39, 'x') + "...\"; ignored."},
       "a runaway key is cut short in the report"},
  };
  // Every row gets a fresh TSettings, so no value read by an earlier row can hide a wrong default
  // in a later one.
  for (const auto& row : rows) {
    TSettings settings(TestTable);
    std::vector<std::string> problems = settings.Parse(row.file);
    TParsed got{settings.Text("path"), settings.Integer("size"), settings.Integer("low"),
                settings.Flag("fast")};
    // The row's description is printed with a failure, since the loop gives the same source line
    // for every row.
    EXPECT_EQ(got, row.values) << row.what;
    EXPECT_EQ(problems, row.problems) << row.what;
  }
}

// A mistake in the program's own lookup must throw and not fall back to a default, which would
// hide the wrong name or type.
TEST(SettingsTest, ReadingAnUnknownKeyOrTheWrongKindIsAProgrammingError) {
  TSettings settings(TestTable);
  // The misspelling is deliberate: a name that is not in the table has no kind and no default to
  // return.
  EXPECT_THROW(settings.Flag("fsat"), std::logic_error);
  EXPECT_THROW(settings.Integer("fast"), std::logic_error);
  EXPECT_THROW(settings.Text("size"), std::logic_error);
  // Keys are matched without case in the file only; the program's names are exact.
  EXPECT_THROW(settings.Flag("FAST"), std::logic_error);
}

TEST(SettingsTest, TheProgramsTableHoldsValidDefaultsAndUniqueNames) {
  // The constructor throws on a default its own key would refuse.
  TSettings settings;
  std::vector<std::string> names;
  for (const TSettingDef& def : KnownSettings()) {
    EXPECT_STRNE(def.Meaning, "") << def.Name;
    // Compares the name with all those before it, so a name given twice fails at its second entry.
    for (const std::string& seen : names) EXPECT_NE(seen, def.Name);
    names.push_back(def.Name);
    // A file that writes every default is read without a problem.
    EXPECT_EQ(settings.Parse(std::string(def.Name) + " = " + def.Default + "\n"), std::vector<std::string>{})
        << def.Name;
  }
  // The lines parsed above wrote nothing but defaults, so this holds as long as the default of
  // this key is yes.
  EXPECT_TRUE(settings.Flag("compression"));
}

// Walks one TSettings object through a series of files in the same directory. The order matters:
// each step relies on the file and the values that the previous step left behind.
TEST(SettingsTest, FileIsOptionalAndAnUnusableOneGivesTheDefaults) {
  TTempDir dir;
  TSettings settings(TestTable);

  // No file: the defaults and nothing to report.
  EXPECT_EQ(LoadSettings(settings), std::vector<std::string>{});
  EXPECT_TRUE(settings.Flag("fast"));

  // One good line and one bad one: fast must change although size is refused, so a problem costs
  // its own key and not the whole file.
  WriteTestFile(SettingsFileName, "fast = no\nsize = 0\n");
  EXPECT_EQ(LoadSettings(settings),
            std::vector<std::string>{
                "RAVLOK.INI line 2: size = \"0\" is outside 1..10000; the default 500 is used."});
  EXPECT_FALSE(settings.Flag("fast"));

  // A load starts from the defaults, not from what the last one read.
  WriteTestFile(SettingsFileName, "size = 9\n");
  EXPECT_EQ(LoadSettings(settings), std::vector<std::string>{});
  // The previous file set fast to no and this one does not mention it, so yes can come only from a
  // reset to the default.
  EXPECT_TRUE(settings.Flag("fast"));
  EXPECT_EQ(settings.Integer("size"), 9);

  // The file is nine bytes over the limit: "size = 9" with its line end, then MaxSettingsFileBytes
  // of comment. The text itself would parse, so its length is the one reason to refuse it.
  WriteTestFile(SettingsFileName, "size = 9\n" + std::string(MaxSettingsFileBytes, '#'));
  EXPECT_EQ(
      LoadSettings(settings),
      std::vector<std::string>{"RAVLOK.INI was not read: it is longer than 64 KB; the defaults are used."});
  // 500 and not 9: a valid line at the start of a refused file does not count, and the 9 from the
  // previous load is gone too.
  EXPECT_EQ(settings.Integer("size"), 500);

  // The file has to go first, because mkdir fails when the name is already taken.
  ASSERT_EQ(::unlink(SettingsFileName), 0);
  ASSERT_EQ(::mkdir(SettingsFileName, 0700), 0);
  std::vector<std::string> problems = LoadSettings(settings);
  ASSERT_EQ(problems.size(), 1u);
  // rfind with position 0 can match at the start of the string alone, so this tests a prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(problems[0].rfind("RAVLOK.INI was not read: it is a directory", 0), 0u) << problems[0];
  EXPECT_EQ(settings.Integer("size"), 500);
}

}  // namespace
