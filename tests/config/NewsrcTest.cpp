#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <set>

#include "config/Newsrc.h"
#include "support/TempDir.h"

using namespace config;
using testing_support::ReadTestFile;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

std::string Ranges(const TGroupRec& g) { return FormatRanges(g.Ranges.data(), g.Ranges.size()); }

TGroupRec* Subscribe(TGroupCollection& groups, const std::string& name, std::vector<TReadRange> ranges = {}) {
  auto g = std::make_unique<TGroupRec>(name);
  std::copy(ranges.begin(), ranges.end(), g->Ranges.begin());
  TGroupRec* p = g.get();
  groups.Insert(std::move(g));
  return p;
}

// The article numbers the ranges mark read.
std::set<int> ReadSet(const std::vector<TReadRange>& ranges) {
  std::set<int> read;
  for (const TReadRange& r : ranges)
    for (int n = r.First; n <= r.Last; ++n) read.insert(n);
  return read;
}
std::set<int> ReadSet(const TGroupRec& g) {
  return ReadSet(std::vector<TReadRange>(g.Ranges.begin(), g.Ranges.end()));
}

TEST(Newsrc, LinesAreReadAsOtherReadersWriteThem) {
  struct TCase {
    std::string Line;
    std::string Name;
    bool Subscribed;
    std::string Ranges;  // as written back
  };
  const TCase cases[] = {
      {"comp.lang.c: 1-120,125,130-133", "comp.lang.c", true, "1-120,125,130-133"},
      {"comp.lang.c! 1-120", "comp.lang.c", false, "1-120"},
      // No ranges: nothing read; with or without the blank.
      {"alt.test:", "alt.test", true, ""},
      {"alt.test: ", "alt.test", true, ""},
      // Blanks around the pieces, CR LF line ends, a trailing comma.
      {"alt.test:  1 - 5 , 9 ,\r", "alt.test", true, "1-5,9"},
      // Out of order, overlapping and touching runs are joined.
      {"alt.test: 30-40,1-10,11,35-50,8-9", "alt.test", true, "1-11,30-50"},
      // "1-0" (some readers write it) and other reversed runs say nothing is read.
      {"alt.test: 1-0", "alt.test", true, ""},
      {"alt.test: 0", "alt.test", true, "0"},
      {"alt.test: 2147483647", "alt.test", true, "2147483647"},
  };
  for (const TCase& c : cases) {
    TNewsrcParse parsed = ParseNewsrc(c.Line + "\n");
    ASSERT_TRUE(parsed.Errors.empty()) << c.Line << ": " << parsed.Errors[0];
    ASSERT_EQ(parsed.Groups.size(), 1u) << c.Line;
    const TNewsrcGroup& g = parsed.Groups[0];
    EXPECT_EQ(g.Name, c.Name) << c.Line;
    EXPECT_EQ(g.Subscribed, c.Subscribed) << c.Line;
    EXPECT_EQ(FormatRanges(g.Ranges.data(), g.Ranges.size()), c.Ranges) << c.Line;
    EXPECT_EQ(g.Line, 1) << c.Line;
  }
}

TEST(Newsrc, ABadLineIsNamedByItsNumberAndNothingIsImported) {
  struct TCase {
    std::string Text;
    std::string Error;
  };
  const TCase cases[] = {
      {"a.b: 1\n\nno marker here\n", "line 3: no ':' or '!' after the group name"},
      {"a.b: 1-x\n", "line 1: a.b: \"1-x\" is not an article number or a range of them"},
      {"a.b: -5\n", "line 1: a.b: \"-5\" is not an article number"},
      {"a.b: 2147483648\n", "line 1: a.b: \"2147483648\" is not an article number"},
      {": 1-5\n", "line 1: no group name before the ':'"},
      {"options -h\nx y: 1\n", "line 2: the group name \"x y\" holds a blank"},
      // A control character in the file is shown, never sent to the terminal.
      {"a\x1b[2Jb: 1\n", "line 1: the group name \"a\\x1B[2Jb\" holds"},
      {std::string(256, 'g') + ": 1\n", "line 1: the group name is longer than 255 characters"},
  };
  for (const TCase& c : cases) {
    TGroupCollection groups;
    Subscribe(groups, "kept.group", {{1, 10}});
    TNewsrcImport imported = ImportNewsrc(c.Text, groups);
    ASSERT_FALSE(imported.Status.Ok()) << c.Text;
    EXPECT_NE(imported.Status.Message.find(c.Error), std::string::npos) << imported.Status.Message;
    EXPECT_EQ(groups.Count(), 1) << c.Text;
    EXPECT_EQ(Ranges(*groups.Group(0)), "1-10");
  }
  // Every bad line is named, up to ten.
  std::string many;
  for (int i = 0; i < 12; ++i) many += "bad\n";
  TNewsrcParse parsed = ParseNewsrc(many);
  ASSERT_EQ(parsed.Errors.size(), 11u);
  EXPECT_EQ(parsed.Errors[9].rfind("line 10:", 0), 0u);
  EXPECT_EQ(parsed.Errors[10], "... and 2 more bad lines");
}

TEST(Newsrc, ImportKeepsTheGroupsThereAndSaysWhatChanged) {
  TGroupCollection groups;
  Subscribe(groups, "kept.alone", {{1, 50}});
  Subscribe(groups, "kept.joined", {{1, 10}, {20, 25}});
  Subscribe(groups, "kept.same", {{1, 10}});
  const std::string text =
      "kept.joined: 5-15,30\n"
      "kept.same: 2-3\n"
      "new.group: 1-7,9\n"
      "new.empty:\n"
      "not.here! 1-100\n"
      // Unsubscribed elsewhere, subscribed here: it stays, and gains the read marks.
      "kept.alone! 60-70\n";
  TNewsrcImport imported = ImportNewsrc(text, groups);
  ASSERT_TRUE(imported.Status.Ok()) << imported.Status.Message;
  ASSERT_EQ(groups.Count(), 5);
  EXPECT_EQ(Ranges(*groups.Find("kept.alone")), "1-50,60-70");
  EXPECT_EQ(Ranges(*groups.Find("kept.joined")), "1-15,20-25,30");
  EXPECT_EQ(Ranges(*groups.Find("kept.same")), "1-10");
  EXPECT_EQ(Ranges(*groups.Find("new.group")), "1-7,9");
  EXPECT_EQ(Ranges(*groups.Find("new.empty")), "");
  EXPECT_EQ(groups.Find("not.here"), nullptr);
  const std::vector<std::string> expected = {
      "read marks of kept.joined joined: 1-10,20-25 became 1-15,20-25,30",
      "subscribed new.group, read 1-7,9",
      "subscribed new.empty, nothing read",
      "read marks of kept.alone joined: 1-50 became 1-50,60-70",
      "2 groups subscribed, 2 with more read marks, 1 unchanged, 1 unsubscribed group of the file left out.",
  };
  EXPECT_EQ(imported.Report, expected);
  // Importing the same file again changes nothing.
  EXPECT_EQ(ImportNewsrc(text, groups).Report,
            std::vector<std::string>{"0 groups subscribed, 0 with more read marks, 5 unchanged, 1 "
                                     "unsubscribed group of the file left out."});
}

// 30 scattered ranges cannot all go into a group's 20. The ones covering
// the fewest articles are left out and named; every article still marked
// read was read, and the export gives back exactly what the group holds.
TEST(Newsrc, RoundTripOfThirtyScatteredRangesKeepsAllTheStoreCanHold) {
  std::mt19937 random(37);
  std::vector<TReadRange> original;
  int next = 1;
  for (int i = 0; i < 30; ++i) {
    const int length = 1 + static_cast<int>(random() % 40);
    original.push_back({next, next + length - 1});
    next += length + 1 + static_cast<int>(random() % 9);
  }
  std::string line = "scattered.group: " + FormatRanges(original.data(), original.size()) + "\n";
  // A group of at most 20 ranges goes through exactly.
  std::vector<TReadRange> twenty(original.begin(), original.begin() + 20);
  line += "exact.group: " + FormatRanges(twenty.data(), twenty.size()) + "\n";

  TGroupCollection groups;
  TNewsrcImport imported = ImportNewsrc(line, groups);
  ASSERT_TRUE(imported.Status.Ok()) << imported.Status.Message;
  const TGroupRec& scattered = *groups.Find("scattered.group");
  const TGroupRec& exact = *groups.Find("exact.group");
  EXPECT_EQ(ReadSet(exact), ReadSet(twenty));

  // The 20 kept are the largest; the 10 left out are named in the report.
  std::vector<TReadRange> bySize = original;
  std::stable_sort(bySize.begin(), bySize.end(), [](const TReadRange& a, const TReadRange& b) {
    return a.Last - a.First > b.Last - b.First;
  });
  std::vector<TReadRange> kept(bySize.begin(), bySize.begin() + 20),
      dropped(bySize.begin() + 20, bySize.end());
  EXPECT_EQ(ReadSet(scattered), ReadSet(kept));
  std::sort(dropped.begin(), dropped.end(), [](auto& a, auto& b) { return a.First < b.First; });
  std::size_t droppedArticles = ReadSet(dropped).size();
  const std::string expectedNote =
      "10 read ranges over the 20 a group keeps left out, " + std::to_string(droppedArticles) +
      " articles show as unread again: " + FormatRanges(dropped.data(), dropped.size());
  ASSERT_FALSE(imported.Report.empty());
  EXPECT_EQ(imported.Report[0],
            "subscribed scattered.group, read " + Ranges(scattered) + "; " + expectedNote);
  // Nothing unread is hidden: every article marked read was read before.
  for (int n : ReadSet(scattered)) EXPECT_TRUE(ReadSet(original).count(n)) << n;

  TTempDir dir;
  ASSERT_TRUE(ExportNewsrcFile(dir.File("out.rc"), groups).Ok());
  const std::string exported = ReadTestFile(dir.File("out.rc"));
  EXPECT_EQ(exported, "exact.group: " + FormatRanges(twenty.data(), twenty.size()) +
                          "\nscattered.group: " + Ranges(scattered) + "\n");
  // And back: the exported file is the group's exact read state.
  TGroupCollection again;
  ASSERT_TRUE(ImportNewsrcFile(dir.File("out.rc"), again).Status.Ok());
  EXPECT_EQ(again.Find("scattered.group")->Ranges, scattered.Ranges);
  EXPECT_EQ(again.Find("exact.group")->Ranges, exact.Ranges);
}

// Where exact read marks are kept beside the store, the import joins into
// those and only the store's copy is cut; the export writes them.
TEST(Newsrc, WithExactReadMarksNothingIsCutButTheStoresCopy) {
  std::vector<TReadRange> many;
  for (int i = 0; i < 25; ++i) many.push_back({i * 10 + 1, i * 10 + 1 + i % 4});
  TGroupCollection groups;
  TGroupRec* cut = Subscribe(groups, "cut.group", std::vector<TReadRange>(many.begin(), many.begin() + 20));
  TGroupRec* same = Subscribe(groups, "same.group", std::vector<TReadRange>(many.begin(), many.begin() + 20));
  const auto sameBefore = same->Ranges;
  const TExactReadMarks exact = [&](const TGroupRec& g) {
    return g.Name == "new.group" ? std::vector<TReadRange>{} : many;
  };
  std::vector<TReadRange> joined = many;
  joined.push_back({1000, 1000});
  TNewsrcImport imported = ImportNewsrc("cut.group: 1000\nsame.group: 11-12\nnew.group: 5\n", groups, exact);
  ASSERT_TRUE(imported.Status.Ok()) << imported.Status.Message;
  const std::vector<std::string> expected = {
      "read marks of cut.group joined: " + FormatRanges(many.data(), many.size()) + " became " +
          FormatRanges(joined.data(), joined.size()) +
          "; RAVLOK.GRP keeps the 20 largest of the 26 read ranges, the header cache all of them",
      "subscribed new.group, read 5",
      "1 group subscribed, 1 with more read marks, 1 unchanged.",
  };
  EXPECT_EQ(imported.Report, expected);
  EXPECT_EQ(imported.GroupsCut, 1u);
  ASSERT_EQ(imported.Exact.size(), 3u);
  EXPECT_EQ(imported.Exact[0].Name, "cut.group");
  EXPECT_EQ(imported.Exact[0].Ranges, joined);
  EXPECT_EQ(imported.Exact[1].Ranges, many);
  // The store holds the largest 20, none of them unread; a group that
  // gained nothing keeps the ranges it had.
  EXPECT_EQ(cut->Ranges, FitReadRanges(joined).Ranges);
  EXPECT_EQ(same->Ranges, sameBefore);
  EXPECT_EQ(FormatNewsrc(groups, exact),
            "cut.group: " + FormatRanges(many.data(), many.size()) +
                "\nnew.group:\nsame.group: " + FormatRanges(many.data(), many.size()) + "\n");
}

TEST(Newsrc, FilesThatCannotBeReadOrWrittenAreNamedWithTheReason) {
  TTempDir dir;
  TGroupCollection groups;
  Subscribe(groups, "a.b", {{1, 2}});
  TNewsrcImport missing = ImportNewsrcFile(dir.File("none.rc"), groups);
  EXPECT_EQ(missing.Status.Message, "Could not read " + dir.File("none.rc") + ": No such file or directory.");
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);
  TNewsrcImport directory = ImportNewsrcFile(dir.File("sub"), groups);
  EXPECT_NE(directory.Status.Message.find("a directory"), std::string::npos) << directory.Status.Message;

  // The old file stays whole when the new one cannot be written.
  WriteTestFile(dir.File("old.rc"), "old: 1\n");
  TStoreStatus unwritable = ExportNewsrcFile(dir.File("sub/deeper/out.rc"), groups);
  EXPECT_FALSE(unwritable.Ok());
  EXPECT_NE(unwritable.Message.find(dir.File("sub/deeper/out.rc")), std::string::npos) << unwritable.Message;
  TStoreStatus written = ExportNewsrcFile(dir.File("old.rc"), groups);
  EXPECT_EQ(written.Message, "Wrote 1 subscribed group to " + dir.File("old.rc") + ".");
  EXPECT_EQ(ReadTestFile(dir.File("old.rc")), "a.b: 1-2\n");
}

}  // namespace
