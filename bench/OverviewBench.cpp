// The article list of 30,000 articles on the local INN (127.0.0.1:119),
// posted once by tests/inn/over_threads.py --big (and --huge, 100,000),
// in one run, uncompressed (CompressionBench compares with COMPRESS) and
// without the header cache (HeaderCacheBench times that):
//
// - the reader's fetch with OVER (one request for the whole group) and
//   with XHDR SUBJECT and FROM (the same group, the server's capabilities
//   forgotten), against a plain socket client that sends the same GROUP
//   and OVER, or the same two XHDR, and reads the replies to their ends;
//   the goals: each fetch at most 1.2 times its plain client, medians of
//   five runs; and the fetch of 100,000 lists every one of them;
// - building the reply trees of 30,000 articles: the arrangement alone,
//   and the list's whole re-sort into that order;
// - making and freeing 30,000 list records, each in one block against a
//   block per text.
//
// The INN benchmarks report an error when the server or the group is not
// there; the trees and the records need no server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchReader.h"
#include "PlainNntpClient.h"
#include "config/StoredState.h"
#include "news/ArticleFetch.h"
#include "news/ArticleRec.h"
#include "news/Overview.h"
#include "news/ReferenceThreads.h"
#include "news/ReplyText.h"
#include "news/SessionState.h"

namespace {

constexpr const char* BigGroup = "ravlok.test.over.big";
constexpr int BigCount = 30000;
constexpr const char* HugeGroup = "ravlok.test.over.huge";
constexpr int HugeCount = 100000;

bool GroupReady() {
  static const bool ready = [] {
    const std::string command =
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/over_threads.py --big --huge";
    return std::system(command.c_str()) == 0;
  }();
  return ready;
}

// GROUP, and the group's first and last numbers; {0, 0} when refused.
std::pair<int32_t, int32_t> SelectGroup(bench::TPlainClient& c, const char* group) {
  c.Send(std::string("GROUP ") + group);
  const std::string reply = c.Line();
  if (reply.rfind("211 ", 0) != 0) return {0, 0};
  size_t position = 4;
  news::NextNumber(reply, position);
  const int32_t low = news::NextNumber(reply, position);
  return {low, news::NextNumber(reply, position)};
}

// The plain client's GROUP and, over the group's range, OVER, or XHDR
// SUBJECT and XHDR FROM, each read to its final ".".
void Plain(benchmark::State& state, const char* group, bool overview) {
  if (!GroupReady()) return state.SkipWithError("INN or the big groups are not there");
  bench::TPlainClient c;
  if (!c.Ok) return state.SkipWithError("INN does not answer");
  size_t lines = 0;
  for (auto _ : state) {
    const auto [low, high] = SelectGroup(c, group);
    const std::string range = std::to_string(low) + "-" + std::to_string(high);
    lines = 0;
    for (const char* request : {"OVER ", "XHDR SUBJECT ", "XHDR FROM "}) {
      if (overview != (request[0] == 'O')) continue;
      c.Send(request + range);
      lines += c.Reply();
    }
  }
  state.counters["lines"] = static_cast<double>(lines);
}
void BM_PlainOver(benchmark::State& state) { Plain(state, BigGroup, true); }
void BM_PlainXhdr(benchmark::State& state) { Plain(state, BigGroup, false); }
void BM_PlainOver100000(benchmark::State& state) { Plain(state, HugeGroup, true); }
// Five runs each; the medians are what the goals are read against.
#define RAVLOK_INN_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5)
RAVLOK_INN_BENCHMARK(BM_PlainOver);
RAVLOK_INN_BENCHMARK(BM_PlainXhdr);
RAVLOK_INN_BENCHMARK(BM_PlainOver100000);

// The reader's fetch of group into its list, uncompressed as the plain
// client is (the compressed fetch is CompressionBench's), in order.
void Fetch(benchmark::State& state, bool overview, uint16_t order, const char* group = BigGroup,
           int count = BigCount) {
  if (!GroupReady()) return state.SkipWithError("INN or the big groups are not there");
  // No header cache: every fetch goes to the server.
  bench::TBenchReader reader("127.0.0.1", {group}, "compression = no\ncache_size_mb = 0\n");
  if (!reader.Connected()) return state.SkipWithError("could not connect to INN");
  if (!reader.State().Session.Conn->Capabilities.Has("OVER"))
    return state.SkipWithError("INN does not list OVER");
  if (!overview) reader.State().Session.Conn->Capabilities = {};
  reader.State().Stored.Params.SortOrder.Set(order);
  int listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reader.State().Reading.Articles =
        std::make_unique<news::TArticleCollection>(reader.State().Stored.Params, 50, 25);
    state.ResumeTiming();
    news::FetchArticleList(reader.State());
    state.PauseTiming();
    listed = reader.State().Reading.Articles->Count();
    reader.State().Reading.Articles.reset();
    state.ResumeTiming();
  }
  if (listed < count) state.SkipWithError("the list is short of the group");
  if (reader.State().Reading.Headers.OverFailed) state.SkipWithError("INN refused OVER");
  state.counters["articles"] = listed;
  reader.State().Stored.Params.SortOrder.Set(config::SortOrderNumber);
}
void BM_FetchOver(benchmark::State& state) { Fetch(state, true, config::SortOrderNumber); }
void BM_FetchXhdr(benchmark::State& state) { Fetch(state, false, config::SortOrderNumber); }
void BM_FetchOverByReferences(benchmark::State& state) { Fetch(state, true, config::SortOrderReferences); }
void BM_FetchXhdrByReferences(benchmark::State& state) { Fetch(state, false, config::SortOrderReferences); }
void BM_FetchOver100000(benchmark::State& state) {
  Fetch(state, true, config::SortOrderNumber, HugeGroup, HugeCount);
}
RAVLOK_INN_BENCHMARK(BM_FetchOver);
RAVLOK_INN_BENCHMARK(BM_FetchXhdr);
RAVLOK_INN_BENCHMARK(BM_FetchOver100000);
RAVLOK_INN_BENCHMARK(BM_FetchOverByReferences);
RAVLOK_INN_BENCHMARK(BM_FetchXhdrByReferences);

// The big group's shape: threads of ten, the k-th article answering the
// ((k - 1) // 2)-th with the whole path in its References, as the set-up
// script posts them.
struct TSynthetic {
  std::vector<std::string> Ids, Refs, Subjects;
};
const TSynthetic& Synthetic() {
  static const TSynthetic made = [] {
    TSynthetic s;
    for (int index = 1; index <= BigCount; ++index) {
      const int position = (index - 1) % 10, first = index - position;
      std::vector<int> path;
      for (int p = position; p > 0;) {
        p = (p - 1) / 2;
        path.insert(path.begin(), first + p);
      }
      std::string refs;
      for (int p : path) {
        if (!refs.empty()) refs += ' ';
        refs += "<big.";
        refs += std::to_string(p);
        refs += "@threads.ravlok.example.net>";
      }
      s.Ids.push_back("<big." + std::to_string(index) + "@threads.ravlok.example.net>");
      s.Refs.push_back(refs);
      s.Subjects.push_back("Big thread " + std::to_string((index - 1) / 10));
    }
    return s;
  }();
  return made;
}

void BM_ReferenceTree30000(benchmark::State& state) {
  const TSynthetic& s = Synthetic();
  std::vector<news::TThreadItem> items;
  for (int i = 0; i < BigCount; ++i)
    items.push_back({i + 1, s.Ids[i], s.Refs[i], s.Subjects[i], !s.Refs[i].empty()});
  for (auto _ : state) benchmark::DoNotOptimize(news::ThreadByReferences(items));
  state.counters["articles"] = BigCount;
}
BENCHMARK(BM_ReferenceTree30000)->Unit(benchmark::kMillisecond);

// The open list's switch into the reply trees (Preferences, or a fetch's
// last step), records moved and depths set.
void BM_ResortIntoReferences30000(benchmark::State& state) {
  const TSynthetic& s = Synthetic();
  config::TNewsParams params = config::NewParams();
  params.SortOrder.Set(config::SortOrderNumber);
  auto list = std::make_unique<news::TArticleCollection>(params, 50, 25);
  std::vector<std::unique_ptr<news::TArticleRec>> records;
  for (int i = 0; i < BigCount; ++i) {
    std::string text(1, ' ');
    text += std::to_string(i + 1);
    text += s.Refs[i].empty() ? " " : " Re: ";
    text += s.Subjects[i];
    auto a = std::make_unique<news::TArticleRec>(i + 1, text, "Someone", s.Subjects[i]);
    a->SetMessageId(s.Ids[i]);
    a->SetReferences(s.Refs[i]);
    records.push_back(std::move(a));
  }
  list->InsertAll(std::move(records));
  for (auto _ : state) {
    state.PauseTiming();
    params.SortOrder.Set(config::SortOrderNumber);
    list = news::ReorderArticles(*list, list->Count());
    params.SortOrder.Set(config::SortOrderReferences);
    state.ResumeTiming();
    list = news::ReorderArticles(*list, 50);
  }
  state.counters["articles"] = list->Count();
}
BENCHMARK(BM_ResortIntoReferences30000)->Unit(benchmark::kMillisecond);

// Making and freeing the records of 30,000 listed articles, all six texts
// each: in the one block a fetch makes them in, against the constructor
// and setters that give the record and each text a block of their own.
template <bool OneBlock>
void MakeRecords(benchmark::State& state) {
  const TSynthetic& s = Synthetic();
  std::vector<std::string> lists, numbers;
  for (int i = 0; i < BigCount; ++i) {
    numbers.push_back(std::to_string(i + 1));
    lists.push_back(" " + numbers.back() + (s.Refs[i].empty() ? " " : " Re: ") + s.Subjects[i]);
  }
  const std::string date = "Sat, 02 Jan 2027 22:00:00 +0000", xref = "Xref: news.example.net group:1";
  // Each round frees the records of the round before once it has made its
  // own: the freed blocks then lie below live ones, as in the reader, whose
  // heap holds more than the list, and are not given back to the system
  // to be faulted in again page by page.
  std::vector<std::unique_ptr<news::TArticleRec>> records, before;
  records.reserve(BigCount);
  before.reserve(BigCount);
  for (auto _ : state) {
    for (int i = 0; i < BigCount; ++i) {
      news::TOverviewLine line;
      line.Number = i + 1;
      line.NumberText = numbers[i];
      line.Subject = std::string_view(lists[i]).substr(numbers[i].size() + 2);
      line.From = "Someone <someone@example.net>";
      line.Date = date;
      line.MessageId = s.Ids[i];
      line.References = s.Refs[i];
      line.Bytes = "1234";
      line.Lines = "20";
      line.Extra = xref;
      if constexpr (OneBlock) {
        records.push_back(news::TArticleRec::Make(
            i + 1, {lists[i], "Someone", s.Subjects[i], line.MessageId, line.References, &line}));
      } else {
        auto a = std::make_unique<news::TArticleRec>(i + 1, lists[i], "Someone", s.Subjects[i]);
        a->SetMessageId(line.MessageId);
        a->SetReferences(line.References);
        a->SetOverview(line);
        records.push_back(std::move(a));
      }
    }
    before.clear();
    std::swap(records, before);
  }
  state.counters["articles"] = BigCount;
}
void BM_RecordsInOneBlock30000(benchmark::State& state) { MakeRecords<true>(state); }
void BM_RecordsInSevenBlocks30000(benchmark::State& state) { MakeRecords<false>(state); }
BENCHMARK(BM_RecordsInOneBlock30000)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RecordsInSevenBlocks30000)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
