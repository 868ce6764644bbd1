#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cache/HeaderCache.h"
#include "support/CacheFile.h"
#include "support/TempDir.h"

using cache::TCacheOptions;
using cache::THeaderCache;
using cache::TNumberSet;
using cache::TRowView;
using testing_support::TTempDir;

namespace {

TNumberSet Set(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  TNumberSet set;
  for (auto [a, b] : ranges) set.Add(a, b);
  return set;
}

TEST(NumberSetTest, AddRemoveAndMissingKeepRangesDisjoint) {
  struct TCase {
    const char* Why;
    TNumberSet Set;
    std::string Encoded;
  };
  TNumberSet removed = Set({{1, 100}});
  removed.Remove(10, 20);
  removed.Remove(100, 200);
  removed.Remove(1, 1);
  TNumberSet bridged = Set({{1, 3}, {7, 9}});
  bridged.Add(4, 6);
  const TCase cases[] = {
      {"touching ranges are one", Set({{1, 3}, {4, 6}}), "1-6"},
      {"added out of order", Set({{20, 30}, {1, 2}, {10, 10}}), "1-2,10,20-30"},
      {"one range swallows several", Set({{1, 2}, {5, 6}, {9, 9}, {0, 20}}), "0-20"},
      {"overlap from the left", Set({{5, 10}, {3, 6}}), "3-10"},
      {"a hole, the end and the start cut", removed, "2-9,21-99"},
      {"a gap filled exactly", bridged, "1-9"},
      {"the largest numbers", Set({{2147483646, 2147483647}, {1, 1}}), "1,2147483646-2147483647"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(c.Set.Encode(), c.Encoded);
    EXPECT_EQ(TNumberSet::Decode(c.Encoded), c.Set);
  }
  const TNumberSet s = Set({{5, 10}, {20, 30}});
  EXPECT_TRUE(s.Has(5) && s.Has(10) && s.Has(25));
  EXPECT_FALSE(s.Has(4) || s.Has(11) || s.Has(31));
  using R = TNumberSet::TRange;
  EXPECT_EQ(s.Missing(1, 40), (std::vector<R>{{1, 4}, {11, 19}, {31, 40}}));
  EXPECT_EQ(s.Missing(6, 25), (std::vector<R>{{11, 19}}));
  EXPECT_EQ(s.Missing(21, 29), std::vector<R>{});
  EXPECT_EQ(TNumberSet().Missing(3, 4), (std::vector<R>{{3, 4}}));
}

TEST(NumberSetTest, DecodeRefusesWhatEncodeNeverWrites) {
  for (const char* bad : {"1-", "-3", "5-3", "1,,2", "1,", "3,1", "1-3,4", "1 2", "a", "99999999999", "+1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TNumberSet::Decode(bad).has_value());
  }
  EXPECT_EQ(TNumberSet::Decode(""), TNumberSet());
}

// A row whose fields tell its number, with bytes a server may send.
struct TOwnedRow {
  int32_t Number;
  std::string Subject, From, Date, Id, Refs, Bytes, Lines, Extra;
  TRowView View() const { return {Number, Subject, From, Date, Id, Refs, Bytes, Lines, Extra}; }
};
TOwnedRow MakeRow(int32_t n) {
  const std::string s = std::to_string(n);
  return {n,
          "Subject \xe9\x80 " + s,
          "poster" + s + "@example.net",
          "2 Jan 2027 10:00:00 +0000",
          "<" + s + "@example.net>",
          n > 1 ? "<" + std::to_string(n - 1) + "@example.net>" : "",
          std::to_string(1000 + n),
          "",
          "Xref: news.example.net test:" + s};
}

std::vector<TOwnedRow> ReadRows(THeaderCache& c, int64_t id, int32_t first, int32_t last) {
  std::vector<TOwnedRow> rows;
  c.ForEachRow(id, first, last, [&](const TRowView& r) {
    rows.push_back({r.Number, std::string(r.Subject), std::string(r.From), std::string(r.Date),
                    std::string(r.MessageId), std::string(r.References), std::string(r.Bytes),
                    std::string(r.Lines), std::string(r.Extra)});
  });
  return rows;
}

bool SameRow(const TOwnedRow& a, const TOwnedRow& b) {
  return a.Number == b.Number && a.Subject == b.Subject && a.From == b.From && a.Date == b.Date &&
         a.Id == b.Id && a.Refs == b.Refs && a.Bytes == b.Bytes && a.Lines == b.Lines && a.Extra == b.Extra;
}

void WriteRows(THeaderCache& c, int64_t id, int32_t first, int32_t last) {
  auto w = c.Write(id);
  for (int32_t n = first; n <= last; ++n) w->Add(MakeRow(n).View());
  w->Cover(first, last);
  ASSERT_TRUE(w->Commit());
}

TEST(HeaderCacheTest, RowsCoverAndServerRangeSurviveReopening) {
  TTempDir dir;
  {
    THeaderCache c(TCacheOptions{});
    ASSERT_TRUE(c.Enabled());
    auto g = c.OpenGroup("news.example.net:119", "test.one");
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->Covered.Empty());
    WriteRows(c, g->Id, 1, 50);
    // The same group name on another server is another group.
    auto other = c.OpenGroup("other.example.net:119", "test.one");
    ASSERT_TRUE(other);
    EXPECT_NE(other->Id, g->Id);
    EXPECT_EQ(c.RowCount(other->Id), 0);
  }
  THeaderCache c(TCacheOptions{});
  EXPECT_TRUE(c.TakeNotices().empty());
  auto g = c.FindGroup("news.example.net:119", "test.one");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Covered.Encode(), "1-50");
  const auto rows = ReadRows(c, g->Id, 10, 12);
  ASSERT_EQ(rows.size(), 3u);
  for (const TOwnedRow& r : rows) EXPECT_TRUE(SameRow(r, MakeRow(r.Number))) << r.Number;
  EXPECT_EQ(c.NewestRow(g->Id), std::make_pair(int32_t{50}, std::string("<50@example.net>")));
  // What SQLite held in memory given back, everything goes on as before.
  c.ReleaseMemory();
  EXPECT_EQ(ReadRows(c, g->Id, 10, 12).size(), 3u);

  // Articles the server expired leave with their covered numbers.
  c.SetServerRange(g->Id, 21, 60);
  g = c.FindGroup("news.example.net:119", "test.one");
  EXPECT_EQ(g->Covered.Encode(), "21-50");
  EXPECT_EQ(g->Low, 21);
  EXPECT_EQ(g->High, 60);
  EXPECT_EQ(c.RowCount(g->Id), 30);

  c.DropGroupData(g->Id);
  EXPECT_EQ(c.RowCount(g->Id), 0);
  EXPECT_TRUE(c.FindGroup("news.example.net:119", "test.one")->Covered.Empty());
  EXPECT_FALSE(c.NewestRow(g->Id));
}

// Rows are kept in blocks of many articles; whatever is written over or
// taken out of them, reading gives each number once, in number order, the
// row written last.
TEST(HeaderCacheTest, RowsWrittenAgainOrTakenOutReadInOrderOnceEach) {
  struct TCase {
    const char* Why;
    std::function<void(THeaderCache&, int64_t)> Change;
    // The numbers read afterwards, and those whose row has the subject
    // "again" (written by the change).
    std::vector<int32_t> Numbers, Again;
  };
  const auto range = [](int32_t a, int32_t b) {
    std::vector<int32_t> v;
    for (int32_t n = a; n <= b; ++n) v.push_back(n);
    return v;
  };
  const auto join = [](std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const auto writeAgain = [](THeaderCache& c, int64_t id, std::vector<int32_t> numbers) {
    auto w = c.Write(id);
    for (int32_t n : numbers) {
      TOwnedRow row = MakeRow(n);
      row.Subject = "again";
      w->Add(row.View());
    }
    ASSERT_TRUE(w->Commit());
  };
  const TCase cases[] = {
      {"the middle of a list fetched again (it was given up part way before)",
       [&](THeaderCache& c, int64_t id) { writeAgain(c, id, range(140, 160)); }, range(1, 300),
       range(140, 160)},
      {"rows past the end and reaching back into it",
       [&](THeaderCache& c, int64_t id) { writeAgain(c, id, range(290, 320)); }, range(1, 320),
       range(290, 320)},
      {"a server that lists numbers out of order and one twice",
       [&](THeaderCache& c, int64_t id) {
         writeAgain(c, id, {350, 351, 340, 352, 351, 5});
       },
       join(range(1, 300), {340, 350, 351, 352}),
       {5, 340, 350, 351, 352}},
      {"rows taken out of the middle",
       [](THeaderCache& c, int64_t id) { c.RemoveRows(id, 100, 199); },
       join(range(1, 99), range(200, 300)),
       {}},
      {"the server's first number moved into a block",
       [](THeaderCache& c, int64_t id) { c.SetServerRange(id, 77, 300); },
       range(77, 300),
       {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Why);
    TTempDir dir;
    {
      THeaderCache c(TCacheOptions{});
      const int64_t id = c.OpenGroup("s", "g")->Id;
      WriteRows(c, id, 1, 300);
      t.Change(c, id);
    }
    // Read from the file as the next session finds it.
    THeaderCache c(TCacheOptions{});
    EXPECT_TRUE(c.TakeNotices().empty());
    const int64_t id = c.FindGroup("s", "g")->Id;
    std::vector<int32_t> numbers, again;
    for (const TOwnedRow& r : ReadRows(c, id, 1, 1000)) {
      numbers.push_back(r.Number);
      if (r.Subject == "again") again.push_back(r.Number);
      TOwnedRow expected = MakeRow(r.Number);
      if (r.Subject == "again") expected.Subject = "again";
      EXPECT_TRUE(SameRow(r, expected)) << r.Number;
    }
    EXPECT_EQ(numbers, t.Numbers);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, t.Again);
    EXPECT_EQ(c.RowCount(id), static_cast<int64_t>(t.Numbers.size()));
    EXPECT_EQ(c.NewestRow(id)->first, t.Numbers.back());
    // A span inside the blocks gives just its own rows.
    std::vector<int32_t> span, expectedSpan;
    for (const TOwnedRow& r : ReadRows(c, id, 150, 292)) span.push_back(r.Number);
    for (int32_t n : t.Numbers)
      if (n >= 150 && n <= 292) expectedSpan.push_back(n);
    EXPECT_EQ(span, expectedSpan);
  }
}

TEST(HeaderCacheTest, WritesWithoutCommitLeaveNothing) {
  TTempDir dir;
  THeaderCache c(TCacheOptions{});
  const int64_t id = c.OpenGroup("s", "g")->Id;
  WriteRows(c, id, 1, 10);
  {
    auto w = c.Write(id);
    for (int32_t n = 11; n <= 20; ++n) w->Add(MakeRow(n).View());
    w->Cover(11, 20);
  }
  EXPECT_EQ(c.RowCount(id), 10);
  EXPECT_EQ(c.FindGroup("s", "g")->Covered.Encode(), "1-10");
}

TEST(HeaderCacheTest, ReadStateKeepsEveryRangeAndClearKeepsIt) {
  TTempDir dir;
  TNumberSet read;
  for (int32_t n = 1; n <= 50; ++n) read.Add(n * 10, n * 10 + (n % 3));
  {
    THeaderCache c(TCacheOptions{});
    const int64_t id = c.OpenGroup("s", "g")->Id;
    EXPECT_FALSE(c.ReadState(id));
    c.SetReadState(id, read, "10-12");
    WriteRows(c, id, 1, 5);
    c.PutBody(id, 3, "<3@example.net>", "Subject: x\r\n\r\nbody\r\n");
    c.Clear();
    EXPECT_EQ(c.RowCount(id), 0);
    EXPECT_FALSE(c.Body(id, 3));
  }
  THeaderCache c(TCacheOptions{});
  auto state = c.ReadState(c.FindGroup("s", "g")->Id);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Read, read);
  EXPECT_EQ(state->Read.Items().size(), 50u);
  EXPECT_EQ(state->StoreRanges, "10-12");
}

void Overwrite(const std::string& path, long offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RunSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Makes a cache file with a group of 2,000 rows and closes it cleanly.
void MakeFile() {
  THeaderCache c(TCacheOptions{});
  WriteRows(c, c.OpenGroup("s", "g")->Id, 1, 2000);
}

TEST(HeaderCacheTest, AFileThatCannotBeUsedIsSetAsideAndMadeAnew) {
  struct TCase {
    const char* Why;
    std::function<void()> Spoil;
  };
  const TCase cases[] = {
      {"a block of the file overwritten",
       [] { Overwrite(cache::CacheFileName, 4096 * 3, std::string(4096, '\x5a')); }},
      {"bytes scattered over the file",
       [] {
         for (long at = 5000; at < 200000; at += 7919)
           Overwrite(cache::CacheFileName, at, "\xff\xff\xff\xff");
       }},
      {"its header overwritten", [] { Overwrite(cache::CacheFileName, 0, std::string(100, '\0')); }},
      {"a newer format", [] { RunSql(cache::CacheFileName, "PRAGMA user_version=7"); }},
      {"an older format", [] { RunSql(cache::CacheFileName, "PRAGMA user_version=1"); }},
      {"another program's database", [] { RunSql(cache::CacheFileName, "PRAGMA application_id=1"); }},
      {"not a database at all",
       [] {
         std::filesystem::remove(cache::CacheFileName);
         std::ofstream(cache::CacheFileName) << "[groups]\nthis is a text file\n";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TTempDir dir;
    MakeFile();
    c.Spoil();
    THeaderCache cache(TCacheOptions{});
    ASSERT_TRUE(cache.Enabled());
    const auto notices = cache.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("set aside"), std::string::npos) << notices[0];
    ASSERT_FALSE(cache.SetAsidePath().empty());
    EXPECT_TRUE(std::filesystem::exists(cache.SetAsidePath()));
    EXPECT_NE(cache.SetAsidePath().find(cache::CacheFileName), std::string::npos);
    // The new file works and starts empty.
    auto g = cache.OpenGroup("s", "g");
    ASSERT_TRUE(g);
    EXPECT_EQ(cache.RowCount(g->Id), 0);
    WriteRows(cache, g->Id, 1, 3);
    EXPECT_EQ(cache.RowCount(g->Id), 3);
  }
}

TEST(HeaderCacheTest, AFileLockedByAnotherProgramIsSetAside) {
  TTempDir dir;
  MakeFile();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(cache::CacheFileName, &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    THeaderCache c(TCacheOptions{});
    EXPECT_TRUE(c.Enabled());
    EXPECT_EQ(c.TakeNotices().size(), 1u);
    EXPECT_FALSE(c.SetAsidePath().empty());
    auto g = c.OpenGroup("s", "g");
    ASSERT_TRUE(g);
    WriteRows(c, g->Id, 1, 3);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// A file of the format that kept a row per article keeps its read marks
// and bodies and opens without a box; its rows are fetched anew.
TEST(HeaderCacheTest, AFileWithARowPerArticleKeepsItsReadMarksAndBodies) {
  TTempDir dir;
  RunSql(cache::CacheFileName, R"(
PRAGMA auto_vacuum=INCREMENTAL; PRAGMA journal_mode=WAL;
CREATE TABLE grp(id INTEGER PRIMARY KEY, server TEXT NOT NULL, name TEXT NOT NULL,
  low INTEGER NOT NULL DEFAULT 0, high INTEGER NOT NULL DEFAULT 0, covered TEXT NOT NULL DEFAULT '',
  used INTEGER NOT NULL DEFAULT 0, read_set TEXT, read_store TEXT, UNIQUE(server, name));
CREATE TABLE over(key INTEGER PRIMARY KEY, message_id BLOB, fields BLOB);
CREATE TABLE body(id INTEGER PRIMARY KEY, grp INTEGER NOT NULL, number INTEGER NOT NULL,
  message_id BLOB, text BLOB NOT NULL, UNIQUE(grp, number));
INSERT INTO grp VALUES(1, CAST('s' AS BLOB), CAST('g' AS BLOB), 1, 9, '1-9', 1, '1-3,5-7', '1-3');
INSERT INTO over VALUES((1 << 32) + 4, '<4@x>', 'subject'||char(9)||'from'||char(9)||'date'||char(9)||char(9)||'9'||char(9)||'1');
INSERT INTO body VALUES(1, 1, 5, '<5@x>', 'Subject: five');
PRAGMA user_version=2; PRAGMA application_id=1381387339;)");
  THeaderCache c(TCacheOptions{});
  ASSERT_TRUE(c.Enabled());
  EXPECT_TRUE(c.TakeNotices().empty());
  EXPECT_TRUE(c.SetAsidePath().empty());
  const auto g = c.FindGroup("s", "g");
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->Covered.Empty());
  EXPECT_EQ(c.RowCount(g->Id), 0);
  const auto read = c.ReadState(g->Id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Read.Encode(), "1-3,5-7");
  EXPECT_EQ(read->StoreRanges, "1-3");
  EXPECT_EQ(c.Body(g->Id, 5), std::string("Subject: five"));
  WriteRows(c, g->Id, 1, 9);
  EXPECT_EQ(c.RowCount(g->Id), 9);
}

TEST(HeaderCacheTest, AFullDiskStopsCachingWithOneNotice) {
  TTempDir dir;
  TCacheOptions options;
  options.MaxPages = 40;
  THeaderCache c(options);
  const int64_t id = c.OpenGroup("s", "g")->Id;
  auto w = c.Write(id);
  for (int32_t n = 1; n <= 5000; ++n) w->Add(MakeRow(n).View());
  w->Cover(1, 5000);
  EXPECT_FALSE(w->Commit());
  w.reset();
  EXPECT_FALSE(c.Enabled());
  // Later work finds nothing and says nothing more.
  auto again = c.Write(id);
  again->Add(MakeRow(1).View());
  EXPECT_FALSE(again->Commit());
  c.PutBody(id, 1, "<1@x>", "text");
  EXPECT_FALSE(c.OpenGroup("s", "g"));
  const auto notices = c.TakeNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("full"), std::string::npos);
  EXPECT_TRUE(c.TakeNotices().empty());
}

TEST(HeaderCacheTest, BodiesAndTheWholeFileStayWithinTheirBounds) {
  TTempDir dir;
  int64_t groupSize = 0;
  {
    TCacheOptions probe;
    probe.Path = "probe.db";
    THeaderCache c(probe);
    const int64_t before = c.DataSize();
    WriteRows(c, c.OpenGroup("s", "a")->Id, 1, 6000);
    groupSize = c.DataSize() - before;
  }
  ASSERT_GT(groupSize, 100000);
  TCacheOptions options;
  options.BodiesBound = 10000;
  options.SizeBound = groupSize * 5 / 2;
  THeaderCache c(options);
  const int64_t a = c.OpenGroup("s", "a")->Id;
  for (int32_t n = 1; n <= 10; ++n) c.PutBody(a, n, "<x>", std::string(2500, static_cast<char>('a' + n)));
  // Four of 2,500 bytes fit: the oldest went first.
  EXPECT_LE(c.BodiesSize(), 10000);
  EXPECT_FALSE(c.Body(a, 6));
  EXPECT_EQ(c.Body(a, 7), std::string(2500, 'h'));
  EXPECT_TRUE(c.Body(a, 10));
  // A body larger than the bound is not kept and pushes nothing out.
  c.PutBody(a, 11, "<y>", std::string(20000, 'z'));
  EXPECT_FALSE(c.Body(a, 11));
  EXPECT_TRUE(c.Body(a, 7));

  // Room for two groups and a half: the third pushes out the one used
  // longest ago, not the one opened in between, nor the one being written.
  WriteRows(c, a, 1, 6000);
  const int64_t b = c.OpenGroup("s", "b")->Id;
  WriteRows(c, b, 1, 6000);
  c.OpenGroup("s", "a");
  const int64_t d = c.OpenGroup("s", "d")->Id;
  WriteRows(c, d, 1, 6000);
  EXPECT_EQ(c.RowCount(d), 6000);
  EXPECT_EQ(c.RowCount(b), 0);
  EXPECT_TRUE(c.FindGroup("s", "b")->Covered.Empty());
  EXPECT_EQ(c.RowCount(a), 6000);
  EXPECT_TRUE(c.Body(a, 7));
  EXPECT_LE(c.DataSize(), options.SizeBound);

  // A group opened again is made the most recently used by the commit of
  // the rows fetched for it, or by Touch when none are: the other one goes.
  {
    const std::unique_ptr<THeaderCache::TWriter> w = c.Write(a);
    w->MarkUsed();
    ASSERT_TRUE(w->Commit());
  }
  const int64_t e = c.OpenGroup("s", "e")->Id;
  WriteRows(c, e, 1, 6000);
  EXPECT_EQ(c.RowCount(d), 0);
  EXPECT_EQ(c.RowCount(a), 6000);
  // Left for later, the next use of the file does it first.
  c.TouchLater(a);
  WriteRows(c, c.OpenGroup("s", "f")->Id, 1, 6000);
  EXPECT_EQ(c.RowCount(e), 0);
  EXPECT_EQ(c.RowCount(a), 6000);
  EXPECT_TRUE(c.Enabled());
  EXPECT_TRUE(c.TakeNotices().empty());
}

TEST(HeaderCacheTest, KilledWhileWritingTheFileOpensWithWhatWasCommitted) {
  TTempDir dir;
  std::mt19937 random(20270102);
  int64_t lastCount = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The writer tells of each commit, so that every other round is killed
    // only after a list went in: on a slow machine a random moment alone
    // may always fall before the first commit and test nothing.
    int committed[2];
    ASSERT_EQ(pipe(committed), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(committed[0]);
      // Lists of 3,000 articles, one after another, until killed.
      THeaderCache c(TCacheOptions{});
      const auto g = c.OpenGroup("s", "g");
      if (!g) _exit(2);
      int32_t next = g->Covered.Empty() ? 1 : g->Covered.Items().back().second + 1;
      for (;;) {
        auto w = c.Write(g->Id);
        for (int32_t n = next; n < next + 3000; ++n) w->Add(MakeRow(n).View());
        w->Cover(next, next + 2999);
        if (!w->Commit()) _exit(3);
        if (write(committed[1], "c", 1) != 1) _exit(4);
        next += 3000;
      }
    }
    close(committed[1]);
    if (round % 2 == 1) {
      pollfd first{committed[0], POLLIN, 0};
      ASSERT_EQ(poll(&first, 1, 60000), 1) << "the writer committed nothing in a minute";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 150));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(committed[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

    THeaderCache c(TCacheOptions{});
    const auto notices = c.TakeNotices();
    EXPECT_TRUE(notices.empty()) << notices[0] << "\n" << testing::PrintToString(c.TakeLog());
    ASSERT_TRUE(c.Enabled());
    const auto g = c.FindGroup("s", "g");
    if (!g) continue;
    // Every covered number has its row, and no row lies outside: a list
    // was written whole or not at all.
    int64_t covered = 0;
    for (auto [a, b] : g->Covered.Items()) covered += int64_t{b} - a + 1;
    const int64_t rows = c.RowCount(g->Id);
    EXPECT_EQ(rows, covered);
    EXPECT_GE(rows, lastCount);
    if (!g->Covered.Empty()) {
      EXPECT_EQ(g->Covered.Items().size(), 1u);
      const auto newest = c.NewestRow(g->Id);
      ASSERT_TRUE(newest);
      EXPECT_EQ(newest->first, g->Covered.Items().back().second);
      const auto last = ReadRows(c, g->Id, newest->first, newest->first);
      ASSERT_EQ(last.size(), 1u);
      EXPECT_TRUE(SameRow(last[0], MakeRow(newest->first)));
    }
    lastCount = rows;
  }
  EXPECT_GT(lastCount, 0);
}

}  // namespace

// The file is damaged under a cache already open: each operation that meets
// it sets the file aside while its own statement is still in hand, and must
// not touch that statement again (the address sanitizer shows it if it does).
TEST(HeaderCacheTest, AFileDamagedWhileOpenIsSetAsideByWhateverMeetsIt) {
  const std::vector<std::pair<const char*, std::function<void(THeaderCache&, int64_t)>>> ops = {
      {"find group", [](THeaderCache& c, int64_t) { c.FindGroup("s", "g"); }},
      {"open group", [](THeaderCache& c, int64_t) { c.OpenGroup("s", "g2"); }},
      {"server range", [](THeaderCache& c, int64_t id) { c.SetServerRange(id, 1, 30000); }},
      {"rows", [](THeaderCache& c, int64_t id) { c.ForEachRow(id, 1, 30000, [](const TRowView&) {}); }},
      {"newest row", [](THeaderCache& c, int64_t id) { c.NewestRow(id); }},
      {"row count", [](THeaderCache& c, int64_t id) { c.RowCount(id); }},
      {"read state",
       [](THeaderCache& c, int64_t id) {
         TNumberSet read;
         read.Add(1, 5000);
         c.SetReadState(id, read, "1-5000");
         c.ReadState(id);
       }},
      {"body",
       [](THeaderCache& c, int64_t id) {
         c.PutBody(id, 7, "<7@x>", std::string(20000, 'b'));
         c.Body(id, 7);
       }},
      {"drop article", [](THeaderCache& c, int64_t id) { c.DropArticle(id, 9); }},
      {"drop group", [](THeaderCache& c, int64_t id) { c.DropGroupData(id); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    TTempDir dir;
    int64_t id = 0, spare = 0;
    {
      THeaderCache c(TCacheOptions{});
      id = c.OpenGroup("s", "g")->Id;
      WriteRows(c, id, 1, 30000);
      spare = c.OpenGroup("s", "spare")->Id;
      WriteRows(c, spare, 1, 10);
    }
    THeaderCache cache(TCacheOptions{});
    ASSERT_TRUE(cache.Enabled());
    // Every statement made once, so none is made again from a damaged schema.
    for (const auto& [other, each] : ops) each(cache, spare);
    // Another connection's change makes the open one read its pages anew;
    // all of them are in the file itself when it is spoilt.
    RunSql(cache::CacheFileName, "CREATE TABLE spoil(x); PRAGMA wal_checkpoint(TRUNCATE)");
    const auto size = static_cast<long>(std::filesystem::file_size(cache::CacheFileName));
    // Every page's header but the first page's (the schema) spoilt.
    for (long at = 16384; at < size; at += 16384)
      Overwrite(cache::CacheFileName, at, std::string(32, '\x5a'));
    // This one first, then the rest (not every one reads a spoilt page).
    op(cache, id);
    for (const auto& [other, each] : ops) each(cache, id);
    EXPECT_FALSE(cache.SetAsidePath().empty());
    // The new file goes on working.
    ASSERT_TRUE(cache.Enabled());
    const int64_t fresh = cache.OpenGroup("s", "g")->Id;
    WriteRows(cache, fresh, 1, 10);
    for (const auto& [other, each] : ops) each(cache, fresh);
    EXPECT_TRUE(cache.Enabled());
  }
}

// The rows go in on a thread of their own, which uses the file's
// connection: when the file is set aside under a writer at work (the main
// thread met the damage first), the writer gives the file up, writes
// nothing more and says so at its commit, and the new file takes rows.
TEST(HeaderCacheTest, AWriterAtWorkGivesUpAFileSetAsideUnderIt) {
  TTempDir dir;
  int64_t id = 0;
  {
    THeaderCache c(TCacheOptions{});
    id = c.OpenGroup("s", "g")->Id;
    WriteRows(c, id, 1, 30000);
  }
  THeaderCache cache(TCacheOptions{});
  ASSERT_TRUE(cache.Enabled());
  const auto size = static_cast<long>(std::filesystem::file_size(cache::CacheFileName));
  for (long at = 16384; at < size; at += 16384) Overwrite(cache::CacheFileName, at, std::string(32, '\x5a'));
  std::unique_ptr<THeaderCache::TWriter> w = cache.Write(id);
  for (int32_t n = 30001; n <= 31000; ++n) {
    w->Add(MakeRow(n).View());
    if (n == 30500) cache.ForEachRow(id, 1, 30000, [](const TRowView&) {});
  }
  w->Cover(30001, 31000);
  EXPECT_FALSE(cache.SetAsidePath().empty());
  EXPECT_FALSE(w->Commit());
  w.reset();
  ASSERT_TRUE(cache.Enabled());
  const int64_t fresh = cache.OpenGroup("s", "g")->Id;
  WriteRows(cache, fresh, 1, 500);
  EXPECT_EQ(cache.RowCount(fresh), 500);
}

// A commit left for later (a list's new rows, once the list is up) is not
// in the file until Settle, or until the next call that uses the file, a
// new writer, or the cache closing; and then every row is.
TEST(HeaderCacheTest, ACommitLeftForLaterComesWithTheNextUseOfTheFile) {
  const std::vector<std::pair<const char*, std::function<void(std::unique_ptr<THeaderCache>&, int64_t)>>>
      settles = {
          {"settle",
           [](std::unique_ptr<THeaderCache>& c, int64_t) {
             EXPECT_TRUE(c->Settle());
             EXPECT_FALSE(c->Settle());
           }},
          {"a call that reads", [](std::unique_ptr<THeaderCache>& c, int64_t id) { c->RowCount(id); }},
          {"the next writer", [](std::unique_ptr<THeaderCache>& c, int64_t id) { c->Write(id); }},
          {"closing", [](std::unique_ptr<THeaderCache>& c, int64_t) { c.reset(); }},
      };
  for (const auto& [name, settle] : settles) {
    SCOPED_TRACE(name);
    TTempDir dir;
    auto c = std::make_unique<THeaderCache>(TCacheOptions{});
    const int64_t id = c->OpenGroup("s", "g")->Id;
    WriteRows(*c, id, 1, 100);
    auto w = c->Write(id);
    for (int32_t n = 101; n <= 700; ++n) w->Add(MakeRow(n).View());
    w->Cover(101, 700);
    c->CommitLater(std::move(w));
    EXPECT_EQ(testing_support::CommittedRows(cache::CacheFileName), 100);
    settle(c, id);
    EXPECT_EQ(testing_support::CommittedRows(cache::CacheFileName), 700);
    if (c) {
      EXPECT_EQ(c->RowCount(id), 700);
      EXPECT_EQ(c->FindGroup("s", "g")->Covered.Encode(), "1-700");
      EXPECT_TRUE(c->TakeNotices().empty());
    }
  }
}
