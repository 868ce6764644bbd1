/*
 * Checks the file name helpers behind a directory list: wildcard matching, reading a directory
 * into sorted entries, and turning a typed name into a full path. Matching and path expansion are
 * checked with tables of text, while the listing tests build real files and directories in a
 * temporary directory. A failed read is reported through the listing itself, with Ok false and no
 * entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "ui/widgets/DirListing.h"

using namespace ui;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

TEST(Wildcard, MatchesAsDosDidIgnoringCase) {
  struct TCase {
    const char* pattern;
    const char* name;
    bool match;
  };
  const TCase cases[] = {
      {"*.*", "README", true},       // every name, also without a dot
      {"*.*", ".profile", true},     //
      {"*", "a.b.c", true},          //
      {"*.txt", "NOTES.TXT", true},  // case does not matter
      {"*.txt", "notes.txt.bak", false},
      {"*.TXT", "a.txt", true},    //
      {"?.c", "a.c", true},        // '?' is exactly one character
      {"?.c", "ab.c", false},      //
      {"a*b*c", "axxbyyc", true},  // backtracking over several stars
      {"a*b*c", "axxbyy", false},  //
      {"RAVLOK.*", "ravlok.grp", true},
      {"", "", true},
      {"", "x", false},
  };
  // Both strings are printed on failure, since the table rows have no name of their own.
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
  EXPECT_TRUE(HasWildcard("*.c"));
  EXPECT_FALSE(HasWildcard("plain.c"));
}

TEST(DirectoryListing, ListsUpDirectoriesThenMatchingFilesSortedIgnoringCase) {
  TTempDir tmp;
  WriteTestFile(tmp.File("b.txt"), "");
  WriteTestFile(tmp.File("A.TXT"), "");
  WriteTestFile(tmp.File("c.doc"), "");
  ::mkdir(tmp.File("Zdir").c_str(), 0755);
  ::mkdir(tmp.File("adir").c_str(), 0755);
  ::mkdir(tmp.File("x.doc").c_str(), 0755);  // a directory is listed whatever its name

  // The names mix upper and lower case so that a plain byte order would fail: it would put Zdir
  // before adir.
  TDirListing all = ListDirectory(tmp.Path(), "*.*");
  ASSERT_TRUE(all.Ok()) << all.Error;
  EXPECT_EQ(all.Entries, (std::vector<TDirEntry>{{"..", true},
                                                 {"adir", true},
                                                 {"x.doc", true},
                                                 {"Zdir", true},
                                                 {"A.TXT", false},
                                                 {"b.txt", false},
                                                 {"c.doc", false}}));
  TDirListing txt = ListDirectory(tmp.Path(), "*.txt");
  // The pattern applies to files only: the four directory entries stay and A.TXT and b.txt follow,
  // which makes 6 and puts the first file at index 4.
  EXPECT_EQ(txt.Entries.size(), 6u);
  EXPECT_EQ(txt.Entries[4].Name, "A.TXT");
  EXPECT_EQ(txt.Entries[5].Name, "b.txt");

  EXPECT_NE(ListDirectory("/", "*.*").Entries.front().Name, "..");  // the root has no parent entry
}

TEST(DirectoryListing, ADirectoryThatCannotBeReadGivesAReason) {
  TTempDir tmp;
  WriteTestFile(tmp.File("plain"), "");
  // Two different failures: a name that does not exist, and one that exists but is a regular file.
  for (const std::string& dir : {tmp.File("missing"), tmp.File("plain")}) {
    TDirListing l = ListDirectory(dir, "*.*");
    EXPECT_FALSE(l.Ok()) << dir;
    EXPECT_TRUE(l.Entries.empty()) << dir;
  }
}

TEST(ExpandPath, ResolvesRelativeNamesAgainstTheDirectory) {
  struct TCase {
    const char* dir;
    const char* name;
    const char* full;
  };
  // The test creates none of these paths, so the results have to follow from the text alone. An
  // empty name gives the directory itself, and ".." at the root stays at the root.
  const TCase cases[] = {
      {"/home/u", "a.txt", "/home/u/a.txt"},
      {"/home/u", "sub/../b.txt", "/home/u/b.txt"},  // ".." parts are resolved
      {"/home/u", "./c", "/home/u/c"},
      {"/home/u", "/etc/x", "/etc/x"},     // absolute names stay
      {"/home/u", "sub/", "/home/u/sub"},  // no trailing slash
      {"/home/u", "..", "/home"},
      {"/", "..", "/"},
      {"/home/u", "~/x", "/home/u/~/x"},  // "~" is not the home directory
      {"/home/u", "", "/home/u"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandPath(c.dir, c.name), c.full) << c.dir << " + " << c.name;
}

}  // namespace
