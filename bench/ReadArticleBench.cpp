// ARTICLE of a 60,000-byte article from the local INN into the article
// window (loaded, then drawn once), against a plain client that sends the
// same command and reads the reply line by line to its end, in the same
// run. The article is posted by tests/inn/reading.py when it is missing.
// BM_PaintArticle is one full paint of the loaded article's screen alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "PlainNntpClient.h"
#include "ReaderSession.h"

namespace {

const char* const Group = "ravlok.test.read.bench";
const char* const MessageId = "<bench.1@read.ravlok.example.net>";

int FindOrPostArticle() {
  {
    bench::TPlainClient Client;
    if (!Client.Ok) return 0;
    if (const int N = bench::ArticleNumber(Client, Group, MessageId)) return N;
  }
  const std::string Command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/reading.py";
  if (std::system(Command.c_str()) != 0) return 0;
  bench::TPlainClient Client;
  return bench::ArticleNumber(Client, Group, MessageId);
}

int Number() {
  static const int N = FindOrPostArticle();
  return N;
}

const char* const Missing = "INN on 127.0.0.1:119 lacks the benchmark article (tests/inn/reading.py)";

void BM_PlainClient(benchmark::State& State) {
  bench::TPlainClient Client;
  if (!Client.Ok || Number() == 0 || bench::ArticleNumber(Client, Group, MessageId) != Number()) {
    State.SkipWithError(Missing);
    return;
  }
  const std::string Request = "ARTICLE " + std::to_string(Number());
  size_t Lines = 0;
  for (auto _ : State) {
    Client.Send(Request);
    Lines = Client.Reply();
  }
  State.counters["lines"] = static_cast<double>(Lines);
}

void BM_ReadIntoWindow(benchmark::State& State) {
  if (Number() == 0) {
    State.SkipWithError(Missing);
    return;
  }
  bench::TReaderSession Session(Group);
  bench::LoadRepeatedly(State, Session, Number());
}

void BM_PaintArticle(benchmark::State& State) {
  if (Number() == 0) {
    State.SkipWithError(Missing);
    return;
  }
  bench::TReaderSession Session(Group);
  if (!Session.Connected() ||
      !news::LoadArticle(Session.State, Number(), " 1 A body of 60,000 bytes", Session.Editing)) {
    State.SkipWithError("the article did not load");
    return;
  }
  for (auto _ : State) {
    Session.App.NeedsRedraw = true;
    Session.App.UpdateScreen();
  }
  news::DestroyArticleWindow(Session.State);
}

BENCHMARK(BM_PaintArticle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIntoWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
