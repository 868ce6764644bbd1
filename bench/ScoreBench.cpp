// Opening the article list of a group of 30,000 articles on the local INN
// (127.0.0.1:119, posted once by tests/inn/over_threads.py --big), with and
// without a score file of 200 rules, in one run: the goal is that the score
// file costs at most a tenth more than the plain open (compare the medians
// of the 9 repetitions: on a busy machine one repetition may be off by as
// much as the goal allows). Opened again, the group comes from the header
// cache; the ServerOpen pair keeps no cache, so that the server sends it
// whole every time. The rules are a usual mix: authors and subjects
// killed (few of them here), threads and authors watched, Xref, a few
// patterns without a literal, Lines, Bytes and Age. The repetitions of the
// two opens take turns at random (--benchmark_enable_random_interleaving,
// on unless the command line says otherwise), so that a machine busy with
// other work slows both alike. Also scoring alone, of the list in memory.
//
// Reports an error when the server or the group is not there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "WholeReader.h"
#include "app/NewsApp.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/ArticleList.h"
#include "news/NewsGroupsWindow.h"
#include "news/Scoring.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/drivers/MemoryDriver.h"

namespace {

constexpr const char* BigGroup = "ravlok.test.over.big";
constexpr int BigCount = 30000;

bool GroupReady() {
  static const bool ready = [] {
    const std::string command =
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/over_threads.py --big";
    return std::system(command.c_str()) == 0;
  }();
  return ready;
}

std::string Rule(const std::string& head, const std::string& tests) { return head + "\n" + tests + "\n\n"; }

// 200 rules for every group.
std::string ScoreFile() {
  std::string text = "[*]\n";
  int rules = 0;
  auto add = [&](const std::string& head, const std::string& tests) {
    text += Rule(head, tests);
    ++rules;
  };
  add("Score: =-9999 % kill author: one of the big group's", "From: ^user7@example\\.net$");
  add("Score: 100 % watch author", "From: user3@example\\.net");
  for (int i = 0; i < 100; ++i)
    add("Score: =-9999 % spammer " + std::to_string(i),
        "From: spammer" + std::to_string(i) + "@junk" + std::to_string(i % 7) + "\\.example");
  for (int i = 0; i < 50; ++i) add("Score: -9999", "Subject: \\<cheap watches " + std::to_string(i) + "\\>");
  for (int i = 0; i < 10; ++i) {
    char subject[64];
    std::snprintf(subject, sizeof subject, "Subject: ^(re: )?Big thread 1%03d$", i);
    add("Score: =-9999 % kill thread", subject);
  }
  for (int i = 0; i < 15; ++i) {
    const std::string id = "<big\\." + std::to_string(1 + 200 * i) + "@threads\\.ravlok\\.example\\.net>";
    add("Score:: 100 % watch thread", "References: " + id + "\nMessage-ID: ^" + id + "$");
  }
  for (int i = 0; i < 10; ++i) add("Score: -50", "Xref: advocacy\\." + std::to_string(i));
  add("Score: -20", "Subject: (casino|lottery) \\d+");
  add("Score: -20", "From: ^[a-z]+\\d{5,}@");
  add("Score: -20", "Subject: [A-Z]{12,}");
  add("Score: -20", "Message-ID: ^<[0-9a-f]{20,}@");
  add("Score:: -20", "Subject: ^.{0,3}$\nFrom: ^.{0,3}$");
  add("Score: -1", "Lines: 1000");
  add("Score: -1", "~Bytes: 10");
  add("Score: 1", "Age: 10000");
  add("Score: -1", "Bytes: 100000\n~From: example\\.net");
  add("Score: -1", "{::\n  Lines: 5000\n  Bytes: 500000\n}");
  for (int i = 0; i < 3; ++i) add("Score: -5", "Newsgroup: ^alt\\.\nSubject: thread");
  if (rules != 200) std::abort();
  return text;
}

// The whole reader with the big group subscribed; a score file when
// Scores is not empty.
struct TReader : bench::TWholeReader {
  explicit TReader(const std::string& scores, bool cache = true)
      : TWholeReader("score", BigGroup,
                     {{"RAVLOK.INI", cache ? "" : "cache_size_mb = 0\n"}, {"RAVLOK.SCO", scores}}) {}
};

void Open(benchmark::State& state, const std::string& scores, bool cache = true) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader reader(scores, cache);
  if (!reader.Ready()) return state.SkipWithError("could not connect to INN");
  int listed = 0, killed = 0;
  for (auto _ : state) {
    news::OpenArticleList(reader.State());
    state.PauseTiming();
    listed = reader.State().Reading.Articles ? reader.State().Reading.Articles->Count() : 0;
    killed = reader.State().Reading.KilledArticles;
    // Closed without storing anything read, so the next open lists the same.
    if (config::TGroupRec* group = reader.State().Reading.ArticleListGroup) {
      news::DestroyArticleListWindow(reader.State());
      group->Ranges.fill(config::EmptyRange);
    }
    state.ResumeTiming();
  }
  if (listed + killed < BigCount) state.SkipWithError("the list is short of the group");
  state.counters["listed"] = listed;
  state.counters["killed"] = killed;
}

void BM_OpenWithoutScoreFile(benchmark::State& state) { Open(state, ""); }
void BM_OpenWith200Rules(benchmark::State& state) { Open(state, ScoreFile()); }
BENCHMARK(BM_OpenWithoutScoreFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(9);
BENCHMARK(BM_OpenWith200Rules)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(9);
// The same without the header cache: every open asks the server for the
// whole overview.
void BM_ServerOpenWithoutScoreFile(benchmark::State& state) { Open(state, "", false); }
void BM_ServerOpenWith200Rules(benchmark::State& state) { Open(state, ScoreFile(), false); }
BENCHMARK(BM_ServerOpenWithoutScoreFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(9);
BENCHMARK(BM_ServerOpenWith200Rules)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(9);

// Scoring alone: 30,000 records of the list in memory, the file read.
void BM_ScoreListInMemory(benchmark::State& state) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader reader(ScoreFile());
  if (!reader.Ready()) return state.SkipWithError("could not connect to INN");
  // With nothing killed, so that each pass scores them all.
  news::OpenArticleList(reader.State());
  if (!reader.State().Reading.Articles) return state.SkipWithError("the list did not open");
  for (auto _ : state) news::ScoreArticles(reader.State(), BigGroup, true, true);
  state.counters["articles"] = reader.State().Reading.Articles->Count();
}
BENCHMARK(BM_ScoreListInMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
