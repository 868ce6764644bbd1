// The article list over a group of 30,000 articles on the local INN
// (127.0.0.1:119), posted once by tests/inn/articles_list.py --big:
//
// - the fetch into Articles, by number and by thread, against a plain
//   socket client that sends the same GROUP and XHDR commands and reads
//   the replies to their ends, in the same run; and the memory the list
//   holds per article, measured through the memory budget;
// - the merge of the read marks with the re-sort before it, on a list in
//   thread order;
// - one keypress (Down, PgDn, End) on the open list to the finished screen
//   on the in-memory driver; and the thread keys on it in thread order:
//   fold all, unfold all, and next unread stepping from the top of the
//   list to its bottom.
//
// The INN benchmarks report an error when the server or the group is not
// there; the merge runs without a server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PlainNntpClient.h"
#include "app/NewsApp.h"
#include "config/Commands.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "net/tcp/LineBuffer.h"
#include "news/ArticleFetch.h"
#include "news/ArticleList.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReplyText.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "sys/MemoryBudget.h"
#include "ui/drivers/MemoryDriver.h"

namespace {

constexpr const char* BigGroup = "ravlok.test.list.big";
constexpr int BigCount = 30000;

// Posts the group once (a minute or so the first time) and tells whether
// it is there.
bool GroupReady() {
  static const bool Ready = [] {
    const std::string Command =
        "/usr/bin/python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/articles_list.py --big";
    return std::system(Command.c_str()) == 0;
  }();
  return Ready;
}

// The whole reader in a directory of its own, connected to INN, with the
// big group subscribed and focused.
class TReader {
 public:
  TReader() : Driver(80, 25) {
    Dir = std::filesystem::temp_directory_path() / (std::string("ravlok-bench-") + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    Previous = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    config::TNewsParams P = config::NewParams();
    for (auto* Field : {&P.UserName, &P.Organization}) Field->Set("Bench");
    P.MailUser.Set("bench");
    P.MailHost.Set("example.net");
    P.TimeZone.Set("UTC");
    P.NewsServer.Set("127.0.0.1");
    config::SaveParams(P);
    config::TGroupCollection Groups;
    Groups.Insert(std::make_unique<config::TGroupRec>(BigGroup));
    {
      std::string Bytes = config::WriteGroupStore(Groups).Bytes;
      FILE* F = std::fopen(config::GroupFileName, "wb");
      std::fwrite(Bytes.data(), 1, Bytes.size(), F);
      std::fclose(F);
    }
    App = std::make_unique<app::TNewsApp>(Driver);
    App->ProcessPending();
    news::Connect(App->State());
    App->ProcessPending();
  }
  ~TReader() {
    App.reset();
    std::filesystem::current_path(Previous);
    std::filesystem::remove_all(Dir);
  }
  bool Ready() const { return State().Session.Connected && State().NewsGroupsList; }
  config::TGroupRec* Group() const { return State().Stored.Groups->Group(0); }
  news::TNewsState& State() const { return App->State(); }

  ui::TMemoryDriver Driver;
  std::unique_ptr<app::TNewsApp> App;
  std::filesystem::path Dir, Previous;
};

void BM_PlainClient(benchmark::State& state) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  bench::TPlainClient C;
  if (!C.Ok) return state.SkipWithError("INN does not answer");
  size_t Lines = 0;
  for (auto _ : state) {
    C.Send(std::string("GROUP ") + BigGroup);
    const std::string Reply = C.Line();
    size_t Position = 4;
    news::NextNumber(Reply, Position);
    const int32_t Low = news::NextNumber(Reply, Position), High = news::NextNumber(Reply, Position);
    const std::string Range = std::to_string(Low) + std::string("-") + std::to_string(High);
    C.Send("XHDR SUBJECT " + Range);
    Lines = C.Reply();
    C.Send("XHDR FROM " + Range);
    Lines += C.Reply();
  }
  state.counters["lines"] = static_cast<double>(Lines);
}
BENCHMARK(BM_PlainClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Fetch(benchmark::State& state, uint16_t SortOrder) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader R;
  if (!R.Ready()) return state.SkipWithError("could not connect to INN");
  // The XHDR fetch, as the plain client's: INN lists OVER, which the
  // overview benchmark measures.
  R.State().Session.Conn->Capabilities = {};
  R.State().Stored.Params.SortOrder.Set(SortOrder);
  size_t Held = 0;
  int Listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    R.State().Reading.Articles.reset();
    const size_t Before = sys::MemoryInUse();
    R.State().Reading.Articles = std::make_unique<news::TArticleCollection>(R.State().Stored.Params, 50, 25);
    state.ResumeTiming();
    news::FetchArticleList(R.State());
    state.PauseTiming();
    Listed = R.State().Reading.Articles->Count();
    Held = sys::MemoryInUse() - Before;
    state.ResumeTiming();
  }
  if (Listed < BigCount) state.SkipWithError("the list is short of the group");
  state.counters["articles"] = Listed;
  state.counters["bytes/article"] = static_cast<double>(Held) / Listed;
  R.State().Reading.Articles.reset();
}
void BM_FetchByNumber(benchmark::State& state) { Fetch(state, 0); }
void BM_FetchByThread(benchmark::State& state) { Fetch(state, 1); }
BENCHMARK(BM_FetchByNumber)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FetchByThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// 30,000 articles of 250 threads in thread order (Params' sort order is
// set to it), every third one read.
std::unique_ptr<news::TArticleCollection> ThreadList(config::TNewsParams& Params) {
  Params.SortOrder.Set(1);
  std::vector<std::unique_ptr<news::TArticleRec>> Items;
  for (int N = 1; N <= BigCount; ++N) {
    const std::string Subject = std::string("Big topic ") + std::to_string(N % 250);
    auto A =
        std::make_unique<news::TArticleRec>(N, std::string(" ") + std::to_string(N) + " Re: " + Subject,
                                            std::string("User Number ") + std::to_string(N % 40), Subject);
    A->SetRead(N % 3 == 0);
    Items.push_back(std::move(A));
  }
  auto List = std::make_unique<news::TArticleCollection>(Params, 50, 25);
  List->InsertAll(std::move(Items));
  return List;
}

void BM_MergeAfterResort(benchmark::State& state) {
  config::TGroupRec Group(BigGroup);
  config::TStoredState Stored;
  news::TNewsState State{Stored};
  config::TNewsParams& Params = Stored.Params;
  Params = config::NewParams();
  for (auto _ : state) {
    state.PauseTiming();
    auto List = ThreadList(Params);
    Group.Ranges.fill(config::EmptyRange);
    Group.Ranges[0] = {1, 0};
    Group.FirstArticle = 1;
    Group.LastArticle = BigCount;
    state.ResumeTiming();
    // What the window's destruction does: number order, then the merge.
    Params.SortOrder.Set(0);
    List = news::ReorderArticles(*List, List->Count());
    Params.SortOrder.Set(1);
    news::MergeReadRanges(State, Group, *List);
    benchmark::DoNotOptimize(Group.Ranges);
  }
}
BENCHMARK(BM_MergeAfterResort)->Unit(benchmark::kMillisecond);

void Keypress(benchmark::State& state, uint16_t Key) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader R;
  if (!R.Ready()) return state.SkipWithError("could not connect to INN");
  R.State().Stored.Params.SortOrder.Set(1);
  news::OpenArticleList(R.State());
  R.App->ProcessPending();
  if (!R.State().Reading.ArticleListBox || R.State().Reading.Articles->Count() < BigCount)
    return state.SkipWithError("the list did not open");
  news::TArticleListBox* Box = R.State().Reading.ArticleListBox;
  for (auto _ : state) {
    state.PauseTiming();
    // The middle of the list at the top of the window, so that every key
    // moves the focus.
    Box->FocusItem(BigCount - 1);
    Box->FocusItem(BigCount / 2);
    R.App->ProcessPending();
    state.ResumeTiming();
    R.Driver.PushKey(Key);
    R.App->ProcessPending();
  }
  if (Box->Focused == BigCount / 2) state.SkipWithError("the key did not move the focus");
  // Leaving without merging: the benchmark's marks are not the user's.
  R.State().Reading.Articles = std::make_unique<news::TArticleCollection>(R.State().Stored.Params);
}
void BM_KeyDown(benchmark::State& state) { Keypress(state, ui::kbDown); }
void BM_KeyPgDn(benchmark::State& state) { Keypress(state, ui::kbPgDn); }
void BM_KeyEnd(benchmark::State& state) { Keypress(state, ui::kbEnd); }
BENCHMARK(BM_KeyDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyPgDn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyEnd)->Unit(benchmark::kMicrosecond);

// The list of the big group in thread order, open on the screen.
news::TArticleListBox* OpenThreadList(TReader& R) {
  R.State().Stored.Params.SortOrder.Set(1);
  news::OpenArticleList(R.State());
  R.App->ProcessPending();
  if (!R.State().Reading.ArticleListBox || R.State().Reading.Articles->Count() < BigCount) return nullptr;
  return R.State().Reading.ArticleListBox;
}

// F2 on a list whose threads are all unfolded (Folded false) or all
// folded: the key does the opposite to every thread.
void FoldAllKey(benchmark::State& state, bool Folded) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader R;
  if (!R.Ready()) return state.SkipWithError("could not connect to INN");
  news::TArticleListBox* Box = OpenThreadList(R);
  if (!Box) return state.SkipWithError("the list did not open");
  for (auto _ : state) {
    state.PauseTiming();
    Box->Threads.SetAllFolded(Folded);
    Box->ShowRows(BigCount / 2);
    R.App->ProcessPending();
    state.ResumeTiming();
    R.Driver.PushKey(ui::kbF2);
    R.App->ProcessPending();
  }
  if (Box->Threads.AnyUnfolded() != Folded) state.SkipWithError("the key did not fold or unfold");
  state.counters["rows"] = Box->Range;
  R.State().Reading.Articles = std::make_unique<news::TArticleCollection>(R.State().Stored.Params);
}
void BM_KeyFoldAll(benchmark::State& state) { FoldAllKey(state, false); }
void BM_KeyUnfoldAll(benchmark::State& state) { FoldAllKey(state, true); }
BENCHMARK(BM_KeyFoldAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyUnfoldAll)->Unit(benchmark::kMicrosecond);

// F6 over and over from the top of the list: each key goes to the next
// unread article, across the threads; at the bottom the focus goes back
// to the top, untimed.
void BM_KeyNextUnread(benchmark::State& state) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader R;
  if (!R.Ready()) return state.SkipWithError("could not connect to INN");
  news::TArticleListBox* Box = OpenThreadList(R);
  if (!Box) return state.SkipWithError("the list did not open");
  int Steps = 0;
  for (auto _ : state) {
    if (Box->Focused + 1 >= Box->Range) {
      state.PauseTiming();
      Box->ShowRows(0);
      R.App->ProcessPending();
      state.ResumeTiming();
    }
    R.Driver.PushKey(ui::kbF6);
    R.App->ProcessPending();
    ++Steps;
  }
  if (Steps > 0 && Box->Focused == 0) state.SkipWithError("the key did not move the focus");
  R.State().Reading.Articles = std::make_unique<news::TArticleCollection>(R.State().Stored.Params);
}
BENCHMARK(BM_KeyNextUnread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
