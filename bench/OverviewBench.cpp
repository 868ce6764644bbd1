// The article list of 30,000 articles on the local INN (127.0.0.1:119),
// posted once by tests/inn/over_threads.py --big, in one run:
//
// - the fetch with OVER (one request for the whole group), the fetch with
//   XHDR SUBJECT and FROM (the same group, the server's capabilities
//   forgotten), and a plain socket client that sends the same GROUP and
//   OVER and reads the reply to its end; the goal for the OVER fetch is at
//   most 1.2 times the plain client and less than the XHDR fetch;
// - building the reply trees of 30,000 articles: the arrangement alone,
//   and the list's whole re-sort into that order.
//
// The INN benchmarks report an error when the server or the group is not
// there; the trees need no server.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/NewsApp.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/ArticleFetch.h"
#include "news/ArticleRec.h"
#include "news/NewsGroupsWindow.h"
#include "news/ReferenceThreads.h"
#include "news/ReplyText.h"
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

// The whole reader in a directory of its own, connected to INN, with the
// big group subscribed and focused.
class TReader {
 public:
  TReader() : driver_(80, 25) {
    dir_ = std::filesystem::temp_directory_path() / ("ravlok-over-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    config::TNewsParams p = config::NewParams();
    p.UserName.Set("Bench");
    p.Organization.Set("Bench");
    p.MailUser.Set("bench");
    p.MailHost.Set("example.net");
    p.TimeZone.Set("UTC");
    p.NewsServer.Set("127.0.0.1");
    config::Params = p;
    config::SaveParams();
    config::TGroupCollection groups;
    groups.Insert(std::make_unique<config::TGroupRec>(BigGroup));
    const std::string bytes = config::WriteGroupStore(groups).Bytes;
    if (FILE* f = std::fopen(config::GroupFileName, "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    app_ = std::make_unique<app::TNewsApp>(driver_);
    app_->ProcessPending();
    news::Connect();
    app_->ProcessPending();
  }
  ~TReader() {
    news::Reading.Articles.reset();
    app_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  bool Ready() const { return news::Session.Connected && news::NewsGroupsList; }

 private:
  ui::TMemoryDriver driver_;
  std::unique_ptr<app::TNewsApp> app_;
  std::filesystem::path dir_, previous_;
};

// A blocking client of its own: the commands, the replies read to their
// final "." through a large buffer, nothing kept.
class TPlainClient {
 public:
  TPlainClient() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(119);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    ok_ = Line().rfind("20", 0) == 0;
    Send("MODE READER");
    Line();
  }
  ~TPlainClient() {
    if (fd_ < 0) return;
    Send("QUIT");
    close(fd_);
  }
  bool Ok() const { return ok_; }
  void Send(const std::string& text) {
    const std::string bytes = text + "\r\n";
    send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  std::string Line() {
    for (;;) {
      const size_t end = buffer_.find('\n', head_);
      if (end != std::string::npos) {
        std::string l = buffer_.substr(head_, end - head_);
        head_ = end + 1;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
      }
      buffer_.erase(0, head_);
      head_ = 0;
      char chunk[65536];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return ".";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }
  // The status line and the data lines to "."; the number of data lines.
  size_t Reply() {
    if (Line()[0] >= '4') return 0;
    size_t count = 0;
    while (Line() != ".") ++count;
    return count;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string buffer_;
  size_t head_ = 0;
};

void BM_PlainOver(benchmark::State& state) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TPlainClient c;
  if (!c.Ok()) return state.SkipWithError("INN does not answer");
  size_t lines = 0;
  for (auto _ : state) {
    c.Send(std::string("GROUP ") + BigGroup);
    const std::string reply = c.Line();
    size_t position = 4;
    news::NextNumber(reply, position);
    const int32_t low = news::NextNumber(reply, position), high = news::NextNumber(reply, position);
    c.Send("OVER " + std::to_string(low) + "-" + std::to_string(high));
    lines = c.Reply();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PlainOver)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void Fetch(benchmark::State& state, bool overview, uint16_t order) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  TReader reader;
  if (!reader.Ready()) return state.SkipWithError("could not connect to INN");
  if (!news::Session.Conn->Capabilities.Has("OVER")) return state.SkipWithError("INN does not list OVER");
  if (!overview) news::Session.Conn->Capabilities = {};
  config::Params.SortOrder.Set(order);
  int listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    news::Reading.Articles = std::make_unique<news::TArticleCollection>(50, 25);
    state.ResumeTiming();
    news::FetchArticleList();
    state.PauseTiming();
    listed = news::Reading.Articles->Count();
    news::Reading.Articles.reset();
    state.ResumeTiming();
  }
  if (listed < BigCount) state.SkipWithError("the list is short of the group");
  if (news::Reading.Headers.OverFailed) state.SkipWithError("INN refused OVER");
  state.counters["articles"] = listed;
  config::Params.SortOrder.Set(config::SortOrderNumber);
}
void BM_FetchOver(benchmark::State& state) { Fetch(state, true, config::SortOrderNumber); }
void BM_FetchXhdr(benchmark::State& state) { Fetch(state, false, config::SortOrderNumber); }
void BM_FetchOverByReferences(benchmark::State& state) { Fetch(state, true, config::SortOrderReferences); }
void BM_FetchXhdrByReferences(benchmark::State& state) { Fetch(state, false, config::SortOrderReferences); }
BENCHMARK(BM_FetchOver)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FetchXhdr)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FetchOverByReferences)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_FetchXhdrByReferences)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
  config::Params.SortOrder.Set(config::SortOrderNumber);
  auto list = std::make_unique<news::TArticleCollection>(50, 25);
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
    config::Params.SortOrder.Set(config::SortOrderNumber);
    list = news::ReorderArticles(*list, list->Count());
    config::Params.SortOrder.Set(config::SortOrderReferences);
    state.ResumeTiming();
    list = news::ReorderArticles(*list, 50);
  }
  config::Params.SortOrder.Set(config::SortOrderNumber);
  state.counters["articles"] = list->Count();
}
BENCHMARK(BM_ResortIntoReferences30000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
