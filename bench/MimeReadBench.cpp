// Loading the reading benchmark's 60,000-byte text from the local INN into
// the article window under a UTF-8 locale: plain, as UTF-8
// quoted-printable, and as quoted-printable with an e acute on every line
// (decoded whole by GMime, converted to UTF-8). The articles are posted by
// tests/inn/mime.py when they are missing. The same texts through the
// decoding alone, without the network, show what the decoding costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "PlainNntpClient.h"
#include "ReaderSession.h"
#include "news/ArticleDecoder.h"
#include "ui/core/TextCells.h"

namespace {

const char* const Group = "ravlok.test.mime.bench";
const char* const Ids[] = {"<mime.bench.plain@ravlok.example.net>", "<mime.bench.qp@ravlok.example.net>",
                           "<mime.bench.qp-e-acute@ravlok.example.net>"};

int Number(int Which) {
  static const bool Posted = [] {
    const std::string Command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/mime.py";
    return std::system(Command.c_str()) == 0;
  }();
  if (!Posted) return 0;
  bench::TPlainClient Client;
  return bench::ArticleNumber(Client, Group, Ids[Which]);
}

// The article as the server sends it after "220": its lines, dots doubled.
std::string Fetch(int N) {
  bench::TPlainClient Client;
  Client.Send(std::string("GROUP ") + Group);
  Client.Line();
  Client.Send("ARTICLE " + std::to_string(N));
  Client.Line();
  std::string Text;
  for (std::string Line = Client.Line(); Line != "."; Line = Client.Line()) Text += Line + "\n";
  return Text;
}

void BM_LoadIntoWindow(benchmark::State& State) {
  const int N = Number(static_cast<int>(State.range(0)));
  if (N == 0) {
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark articles (tests/inn/mime.py)");
    return;
  }
  bench::TReaderSession Session(Group);
  bench::LoadRepeatedly(State, Session, N);
}

void BM_DecodeOnly(benchmark::State& State) {
  const int N = Number(static_cast<int>(State.range(0)));
  if (N == 0) {
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark articles (tests/inn/mime.py)");
    return;
  }
  const std::string Wire = Fetch(N);
  ui::Utf8Text = true;
  size_t Bytes = 0;
  for (auto _ : State) {
    news::TArticleDecoder Decoder;
    size_t At = 0;
    while (At < Wire.size()) {
      const size_t End = Wire.find('\n', At);
      Decoder.Add(std::string_view(Wire).substr(At, End - At), true, false);
      At = End + 1;
    }
    Decoder.Finish();
    std::string Text;
    Bytes = 0;
    while (Decoder.Take(Text)) Bytes += Text.size();
    benchmark::DoNotOptimize(Bytes);
  }
  State.counters["text_bytes"] = static_cast<double>(Bytes);
}

// 0 plain, 1 UTF-8 quoted-printable, 2 quoted-printable with an e acute a line.
BENCHMARK(BM_LoadIntoWindow)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
