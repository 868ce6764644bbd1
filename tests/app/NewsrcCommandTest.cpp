/*
 * Runs the newsrc import and export on real files and follows 30 read ranges through the two
 * places that keep them: RAVLOK.GRP, with room for 20 in a group, and the header cache, which
 * takes them all. The tests cover a working cache, no usable cache, and a group file changed
 * without the cache. The helpers use plain file names, so a TTempDir has to be alive while they
 * run, and a cache opened here is closed again before the next command starts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/NewsrcCommand.h"
#include "cache/HeaderCache.h"
#include "config/GroupStore.h"
#include "config/Newsrc.h"
#include "config/StoredState.h"
#include "news/GroupCache.h"
#include "support/ParamsSupport.h"
#include "support/TempDir.h"

using config::TReadRange;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

// The setup record, the -s option and the cache lookups share this name. The cache finds a group
// by server and group name together, so they have to agree.
constexpr const char* Server = "news.example.net";

struct TRun {
  int Code = -1;
  std::string Out, Err;
};

std::string Text(std::FILE* f) {
  // The position after the last write is the length of the file, so it can be read back in one go.
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

// One run of the newsrc commands in the current directory; server is the
// one of -s (empty: Setup's).
TRun RunNewsrc(const std::string& import, const std::string& exportTo, const std::string& server = "") {
  app::TCommandLine line;
  line.ImportNewsrc = import;
  line.ExportNewsrc = exportTo;
  line.Server = server;
  // Each run gets its own pair of streams, so a check for an absent message cannot trip over an
  // earlier run.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  TRun run;
  run.Code = app::RunNewsrcCommands(line, out, err);
  run.Out = Text(out);
  run.Err = Text(err);
  std::fclose(out);
  std::fclose(err);
  return run;
}

// Starts from filled parameters and replaces the server alone. The record has to be written before
// the command runs, which takes its server from there when -s is empty.
void WriteSetup(const std::string& server) {
  config::TNewsParams p = testing_support::FilledParams();
  p.NewsServer.Set(server);
  WriteTestFile("RAVLOK.PRM", testing_support::ParamBytes(p));
}

// Returns null, with the test marked as failed, when the file cannot be read; otherwise the caller
// owns the groups.
std::unique_ptr<config::TGroupCollection> StoredGroups() {
  config::TGroupStoreRead read = config::ReadGroupStore(ReadTestFile(config::GroupFileName));
  EXPECT_TRUE(read.Groups) << read.Reason;
  return std::move(read.Groups);
}

// The ranges in use stand at the front of a fixed array, so the first empty one ends the count; a
// full array gives ReadRangeCount.
int RangeCount(const config::TGroupRec& g) {
  int n = 0;
  while (n < config::ReadRangeCount && !g.Ranges[n].Empty()) ++n;
  return n;
}

// 30 runs with gaps between them, of different lengths.
std::vector<TReadRange> ScatteredRuns() {
  // A fixed seed gives the same runs each time, as the C++ standard defines the numbers mt19937
  // produces.
  std::mt19937 random(37);
  std::vector<TReadRange> runs;
  int next = 1;
  for (int i = 0; i < 30; ++i) {
    const int length = 1 + static_cast<int>(random() % 40);
    runs.push_back({next, next + length - 1});
    // At least one number stays unread between two runs, so none can merge and there remain 30. If
    // the first run has length 10 it is 1-10; with a random part of 0 the next starts at 12 and
    // leaves out 11.
    next += length + 1 + static_cast<int>(random() % 9);
  }
  return runs;
}

std::string RunsText(const std::vector<TReadRange>& runs) {
  return config::FormatRanges(runs.data(), runs.size());
}

// The read marks a reader opening the group would take, by the rule it
// follows between the cache and RAVLOK.GRP.
std::string ExactReadState(const std::string& server, const std::string& group) {
  std::unique_ptr<config::TGroupCollection> groups = StoredGroups();
  const config::TGroupRec* rec = groups ? groups->Find(group) : nullptr;
  if (!rec) return "(no group)";
  cache::TCacheOptions options;
  cache::THeaderCache cache(options);
  // Stays empty when the cache does not know the server or the group; the record from RAVLOK.GRP
  // is then all that ExactReadMarks has to go by.
  std::optional<cache::TReadState> state;
  if (std::optional<cache::TGroupInfo> info = cache.FindGroup(server, group))
    state = cache.ReadState(info->Id);
  std::vector<TReadRange> runs;
  const cache::TNumberSet read = news::ExactReadMarks(state, *rec);
  for (const auto& [first, last] : read.Items()) runs.push_back({first, last});
  return RunsText(runs);
}

// The server comes from Setup or from -s, and the cache file is there or not; the result has to be
// the same. Each case imports, exports, and imports its own export, and that last step must find
// nothing to change.
TEST(NewsrcCommand, ThirtyScatteredRangesGoThroughImportAndExportExactlyWithTheHeaderCache) {
  struct TCase {
    const char* Why;
    bool ServerOfSetup;  // else -s for the run
    bool CacheThere;     // else the import makes the file
  };
  const TCase cases[] = {
      {"Setup's server, no cache file yet", true, false},
      {"Setup's server, a cache file there", true, true},
      {"the server of -s", false, false},
  };
  const std::vector<TReadRange> scattered = ScatteredRuns();
  const std::string newsrc =
      "scattered.group: " + RunsText(scattered) + "\nsmall.group: 1-5,9\nnot.subscribed! 1-3\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TTempDir dir;
    if (c.ServerOfSetup) WriteSetup(Server);
    // The cache is opened and closed within this statement, which leaves a file without groups for
    // the import to find.
    if (c.CacheThere) cache::THeaderCache made{cache::TCacheOptions{}};
    const std::string runServer = c.ServerOfSetup ? "" : Server;
    WriteTestFile("in.rc", newsrc);

    TRun imported = RunNewsrc(dir.File("in.rc"), "", runServer);
    ASSERT_EQ(imported.Code, 0) << imported.Err;
    EXPECT_NE(imported.Out.find(
                  "subscribed scattered.group, read " + RunsText(scattered) +
                  "; RAVLOK.GRP keeps the 20 largest of the 30 read ranges, the header cache all of them"),
              std::string::npos)
        << imported.Out;
    // Nothing is said to be lost, for nothing is.
    EXPECT_EQ(imported.Out.find("unread again"), std::string::npos) << imported.Out;
    // Here the two places differ: 20 ranges in the group file, while the marks a reader would take
    // are still all 30.
    EXPECT_EQ(RangeCount(*StoredGroups()->Find("scattered.group")), 20);
    EXPECT_EQ(ExactReadState(Server, "scattered.group"), RunsText(scattered));
    EXPECT_EQ(ExactReadState(Server, "small.group"), "1-5,9");

    // not.subscribed is left out of the export, which is why importing that file below counts 2
    // unchanged groups and not 3.
    TRun exported = RunNewsrc("", dir.File("out.rc"), runServer);
    ASSERT_EQ(exported.Code, 0) << exported.Err;
    EXPECT_EQ(ReadTestFile("out.rc"), "scattered.group: " + RunsText(scattered) + "\nsmall.group: 1-5,9\n");

    // The file exported comes back as it went: nothing changes, nothing is
    // reported but the count.
    TRun again = RunNewsrc(dir.File("out.rc"), "", runServer);
    ASSERT_EQ(again.Code, 0) << again.Err;
    EXPECT_EQ(again.Out, "0 groups subscribed, 0 with more read marks, 2 unchanged.\n");
    EXPECT_EQ(ExactReadState(Server, "scattered.group"), RunsText(scattered));
  }
}

// Having no cache is not an error: the import ends with code 0 in each case, but 30 ranges meet 20
// places, so it has to report the 10 it leaves out.
TEST(NewsrcCommand, WithoutAHeaderCacheTheStoreKeepsTheTwentyLargestAndSaysWhatIsLost) {
  struct TCase {
    const char* Why;
    bool ServerOfSetup;
    std::string Settings;  // RAVLOK.INI
    bool Hint;             // to name the server and import again
  };
  const TCase cases[] = {
      {"caching off", true, "cache_size_mb = 0\n", false},
      {"no server named yet", false, "", true},
      {"a cache file that cannot be made", true, "cache_file = no/such/dir/RAVLOK.DB\n", false},
  };
  const std::vector<TReadRange> scattered = ScatteredRuns();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TTempDir dir;
    if (c.ServerOfSetup) WriteSetup(Server);
    if (!c.Settings.empty()) WriteTestFile("RAVLOK.INI", c.Settings);
    WriteTestFile("in.rc", "scattered.group: " + RunsText(scattered) + "\n");

    // With both names in one run the import comes first, and the export shows its result.
    TRun imported = RunNewsrc(dir.File("in.rc"), dir.File("out.rc"));
    ASSERT_EQ(imported.Code, 0) << imported.Err;
    EXPECT_NE(imported.Out.find("; 10 read ranges over the 20 a group keeps left out"), std::string::npos)
        << imported.Out;
    EXPECT_NE(imported.Out.find("as unread again"), std::string::npos) << imported.Out;
    EXPECT_EQ(imported.Out.find("header cache all of them"), std::string::npos) << imported.Out;
    // Both sides are truth values: the hint has to appear when no server is named, and has to be
    // absent when naming one would not help.
    EXPECT_EQ(imported.Out.find("Name the news server") != std::string::npos, c.Hint) << imported.Out;
    EXPECT_FALSE(TestFileExists("RAVLOK.DB"));
    // The export is what the group store holds.
    std::unique_ptr<config::TGroupCollection> groups = StoredGroups();
    const config::TGroupRec& stored = *groups->Find("scattered.group");
    EXPECT_EQ(RangeCount(stored), 20);
    EXPECT_EQ(ReadTestFile("out.rc"),
              "scattered.group: " + config::FormatRanges(stored.Ranges.data(), 20) + "\n");
  }
}

// The cache still holds all 30 ranges when the group file is rewritten below, so the export shows
// which of the two is believed.
TEST(NewsrcCommand, TheGroupStoreWinsOverTheCacheWhenChangedWithoutIt) {
  TTempDir dir;
  WriteSetup(Server);
  const std::vector<TReadRange> scattered = ScatteredRuns();
  WriteTestFile("in.rc", "scattered.group: " + RunsText(scattered) + "\n");
  ASSERT_EQ(RunNewsrc(dir.File("in.rc"), "").Code, 0);

  // RAVLOK.GRP put back from elsewhere, with other read marks: the cache's
  // are out of date and count no more, in an export as in an import.
  std::unique_ptr<config::TGroupCollection> groups = StoredGroups();
  // Emptying the whole array first leaves 1-5 as the group's only range.
  groups->Find("scattered.group")->Ranges = {};
  groups->Find("scattered.group")->Ranges[0] = {1, 5};
  // Saved directly and not through the newsrc commands, so the cache is not told of the change.
  ASSERT_TRUE(config::SaveGroupStore(*groups).Ok());
  TRun exported = RunNewsrc("", dir.File("out.rc"));
  ASSERT_EQ(exported.Code, 0) << exported.Err;
  EXPECT_EQ(ReadTestFile("out.rc"), "scattered.group: 1-5\n");

  // Joining starts from the store's 1-5; the 30 older ranges in the cache must not come back with
  // it.
  WriteTestFile("more.rc", "scattered.group: 100-101\n");
  TRun imported = RunNewsrc(dir.File("more.rc"), dir.File("out.rc"));
  ASSERT_EQ(imported.Code, 0) << imported.Err;
  EXPECT_NE(imported.Out.find("read marks of scattered.group joined: 1-5 became 1-5,100-101"),
            std::string::npos)
      << imported.Out;
  EXPECT_EQ(ReadTestFile("out.rc"), "scattered.group: 1-5,100-101\n");
  EXPECT_EQ(ExactReadState(Server, "scattered.group"), "1-5,100-101");

  // Without the cache file the export takes the store's ranges and makes
  // no cache file.
  for (const char* name : {"RAVLOK.DB", "RAVLOK.DB-wal", "RAVLOK.DB-shm"}) std::remove(name);
  // The SQLite database and its two side files are gone by now, so the ranges can come only from
  // RAVLOK.GRP.
  ASSERT_EQ(RunNewsrc("", dir.File("out.rc")).Code, 0);
  EXPECT_EQ(ReadTestFile("out.rc"), "scattered.group: 1-5,100-101\n");
  EXPECT_FALSE(TestFileExists("RAVLOK.DB"));
}

}  // namespace
