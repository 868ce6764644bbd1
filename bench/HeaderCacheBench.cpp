// Opening the 30,000-article group of the local INN (127.0.0.1:119, posted
// once by tests/inn/over_threads.py --big) with and without the header
// cache, to the list window drawn, in one run beside a plain client:
//
// - PlainOver: a socket client of its own sends GROUP and OVER for the
//   whole group and reads the reply to its end;
// - NoCache: the reader without a cache (cache_size_mb = 0);
// - FirstWithCache: the cache empty before each open, so the open fills
//   it (goal: at most 1.1 times NoCache);
// - CachedNothingNew: every article in the cache, nothing new on the
//   server (goal: at most 5% of NoCache and at most 50 ms);
// - ThousandNew / ThousandNewCached: all but the last 1,000 read; without
//   a cache the server lists those 1,000, with one they are the new ones the
//   cache lacks (goal: the cached at most 1.2 times the uncached).
//
// The counters heap_mb and rss_mb are the heap in use and the resident
// memory with the list open: the cached list should need no more than the
// uncached one. sqlite_mb is what SQLite holds of that heap (its
// connection is open from the start, list or not); list_mb is what the
// heap grew by from just before the open to the list drawn. All modes run
// in one process, one after another, so rss_mb carries what earlier modes
// left; bench/list_memory.py measures each mode in a process of its own.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlainNntpClient.h"
#include "WholeReader.h"
#include "app/NewsApp.h"
#include "cache/HeaderCache.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/ArticleList.h"
#include "news/GroupCache.h"
#include "news/NewsGroupsWindow.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/drivers/MemoryDriver.h"

namespace {

constexpr const char* BigGroup = "ravlok.test.over.big";
constexpr int BigCount = 30000;
constexpr int NewCount = 1000;

bool GroupReady() {
  static const bool ready = [] {
    const std::string command =
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/over_threads.py --big";
    return std::system(command.c_str()) == 0;
  }();
  return ready;
}

double RssMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double HeapMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1 << 20);
}

// The whole reader with the big group subscribed, with or without the
// header cache.
class TReader : public bench::TWholeReader {
 public:
  explicit TReader(bool cached)
      : TWholeReader("cache", BigGroup, {{"RAVLOK.INI", cached ? "" : "cache_size_mb = 0\n"}}) {}
  // Opens the list and draws it.
  int Open() {
    news::OpenArticleList(State());
    App().UpdateScreen();
    return State().Reading.Articles ? State().Reading.Articles->Count() : 0;
  }
  // Closes it; then the group's read marks are Read (a range or none).
  void Close(int32_t readUpTo) {
    config::TGroupRec* group = State().Reading.ArticleListGroup;
    news::DestroyArticleListWindow(State());
    if (!group) group = State().Stored.Groups ? State().Stored.Groups->Find(BigGroup) : nullptr;
    if (!group) return;
    group->Ranges.fill(config::EmptyRange);
    if (readUpTo > 0) group->Ranges[0] = {1, readUpTo};
  }
};

void BM_PlainOver(benchmark::State& state) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  bench::TPlainClient c;
  if (!c.Ok) return state.SkipWithError("INN does not answer");
  size_t lines = 0;
  for (auto _ : state) {
    c.Send(std::string("GROUP ") + BigGroup);
    c.Line();
    c.Send("OVER 1-" + std::to_string(BigCount));
    lines = 0;
    if (c.Line().rfind("224", 0) == 0)
      while (c.Line() != ".") ++lines;
  }
  state.counters["lines"] = static_cast<double>(lines);
}

// Forgets what the cache holds above Last, as if those articles were new.
void ForgetAbove(TReader& reader, int32_t last) {
  cache::THeaderCache* c = news::HeaderCache(reader.State());
  const std::optional<cache::TGroupInfo> group =
      c->FindGroup(news::CacheServerName(reader.App().State()), BigGroup);
  if (!group) return;
  c->RemoveRows(group->Id, last + 1, INT32_MAX);
  sqlite3* db = nullptr;
  if (sqlite3_open(cache::CacheFileName, &db) == SQLITE_OK) {
    const std::string sql = "UPDATE grp SET covered = '1-" + std::to_string(last) + "'";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
}

enum class TMode { NoCache, FirstWithCache, CachedNothingNew, ThousandNew, ThousandNewCached };

void Open(benchmark::State& state, TMode mode) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  const bool cached = mode != TMode::NoCache && mode != TMode::ThousandNew;
  const bool fewNew = mode == TMode::ThousandNew || mode == TMode::ThousandNewCached;
  const int32_t readUpTo = fewNew ? BigCount - NewCount : 0;
  TReader reader(cached);
  if (!reader.Ready()) return state.SkipWithError("could not connect to INN");
  if (cached != (news::HeaderCache(reader.State()) != nullptr))
    return state.SkipWithError("the cache is not as asked");
  // Filled once for the modes that start from a full cache.
  reader.Open();
  reader.Close(readUpTo);
  int listed = 0;
  double heap = 0, rss = 0, sqlite = 0, listHeap = 0;
  bool measured = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (mode == TMode::FirstWithCache) news::HeaderCache(reader.State())->Clear();
    if (mode == TMode::ThousandNewCached) ForgetAbove(reader, readUpTo);
    const double before = HeapMb();
    state.ResumeTiming();
    listed = reader.Open();
    state.PauseTiming();
    // Taken at the second open of every mode: the connection log grows
    // with each open until its bound, and a mode of quick opens runs many
    // more of them.
    if (!measured) {
      heap = HeapMb();
      listHeap = heap - before;
      rss = RssMb();
      sqlite = static_cast<double>(sqlite3_memory_used()) / (1 << 20);
      measured = true;
    }
    reader.Close(readUpTo);
    state.ResumeTiming();
  }
  if (listed < (fewNew ? NewCount : BigCount)) state.SkipWithError("the list is short of the group");
  state.counters["listed"] = listed;
  state.counters["heap_mb"] = heap;
  state.counters["rss_mb"] = rss;
  state.counters["sqlite_mb"] = sqlite;
  state.counters["list_mb"] = listHeap;
}

void BM_NoCache(benchmark::State& state) { Open(state, TMode::NoCache); }
void BM_FirstWithCache(benchmark::State& state) { Open(state, TMode::FirstWithCache); }
void BM_CachedNothingNew(benchmark::State& state) { Open(state, TMode::CachedNothingNew); }
void BM_ThousandNew(benchmark::State& state) { Open(state, TMode::ThousandNew); }
void BM_ThousandNewCached(benchmark::State& state) { Open(state, TMode::ThousandNewCached); }

#define CACHE_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)
CACHE_BENCH(BM_PlainOver);
CACHE_BENCH(BM_NoCache);
CACHE_BENCH(BM_FirstWithCache);
CACHE_BENCH(BM_CachedNothingNew);
CACHE_BENCH(BM_ThousandNew);
CACHE_BENCH(BM_ThousandNewCached);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
