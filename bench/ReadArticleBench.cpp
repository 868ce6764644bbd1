// ARTICLE of a 60,000-byte article from the local INN into the article
// window (loaded, then drawn once), against a plain client that sends the
// same command and reads the reply line by line to its end, in the same
// run. The article is posted by tests/inn/reading.py when it is missing.
// BM_PaintArticle is one full paint of the loaded article's screen alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "PlainNntpClient.h"
#include "edit/EditorDialogs.h"
#include "net/server/ServerLine.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "news/ReadArticle.h"
#include "news/SessionState.h"
#include "ui/core/Program.h"
#include "ui/drivers/MemoryDriver.h"
#include "ui/editor/Editor.h"

namespace {

const char* const Group = "ravlok.test.read.bench";
const char* const MessageId = "<bench.1@read.ravlok.example.net>";

// The article's number in the group, 0 when it is not there.
int ArticleNumber(bench::TPlainClient& Client) {
  if (!Client.Ok) return 0;
  Client.Send(std::string("GROUP ") + Group);
  if (Client.Line().rfind("211 ", 0) != 0) return 0;
  Client.Send("XHDR Message-ID 1-");
  int Number = 0;
  if (Client.Line().rfind("221", 0) != 0) return 0;
  for (std::string Line = Client.Line(); Line != "."; Line = Client.Line())
    if (Line.size() > std::string(MessageId).size() && Line.substr(Line.find(' ') + 1) == MessageId)
      Number = std::atoi(Line.c_str());
  return Number;
}

int FindOrPostArticle() {
  {
    bench::TPlainClient Client;
    if (!Client.Ok) return 0;
    if (const int N = ArticleNumber(Client)) return N;
  }
  const std::string Command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/reading.py";
  if (std::system(Command.c_str()) != 0) return 0;
  bench::TPlainClient Client;
  return ArticleNumber(Client);
}

int Number() {
  static const int N = FindOrPostArticle();
  return N;
}

void BM_PlainClient(benchmark::State& State) {
  bench::TPlainClient Client;
  if (!Client.Ok || Number() == 0 || ArticleNumber(Client) != Number()) {
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark article (tests/inn/reading.py)");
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
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark article (tests/inn/reading.py)");
    return;
  }
  ui::TMemoryDriver Driver(80, 25);
  ui::TProgram App(Driver);
  App.InitScreenViews();
  ui::EditorDialog = edit::EditorDialogHandler;
  net::TConnectAddress Request;
  if (!net::TcpResolveName("127.0.0.1", Request.HostAddress)) return;
  Request.RemotePort = 119;
  if (!net::TcpOpen(Request)) {
    State.SkipWithError("cannot connect to 127.0.0.1:119");
    return;
  }
  const uint16_t Conn = net::KernelStatus;
  net::Conversation.CurrentConn = Conn;
  std::string Line;
  net::ServerReadLine(Line, false);
  net::ServerWriteLine("MODE READER", net::CommandLineFlags);
  net::ServerReadLine(Line, false);
  net::ServerWriteLine(std::string("GROUP ") + Group, net::CommandLineFlags);
  net::ServerReadLine(Line, false);

  news::TEditingShare Share{edit::Editing.BufferOverflow, edit::Editing.LastFileDir};
  size_t Bytes = 0;
  for (auto _ : State) {
    if (!news::LoadArticle(Number(), " 1 A body of 60,000 bytes", Share)) {
      State.SkipWithError("the article did not load");
      break;
    }
    App.UpdateScreen();
    Bytes = news::Reading.CurrentArticleWindow->Editor->TextLength();
    State.PauseTiming();
    news::DestroyArticleWindow();
    ui::TEvent Skip;
    if (App.HasPendingEvent()) App.GetProgramEvent(Skip);
    State.ResumeTiming();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
  State.counters["text_bytes"] = static_cast<double>(Bytes);
  net::TcpClose(Conn);
  net::ResetLineBuffer();
  news::ClearSessionState();
}

void BM_PaintArticle(benchmark::State& State) {
  if (Number() == 0) {
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark article (tests/inn/reading.py)");
    return;
  }
  ui::TMemoryDriver Driver(80, 25);
  ui::TProgram App(Driver);
  App.InitScreenViews();
  ui::EditorDialog = edit::EditorDialogHandler;
  net::TConnectAddress Request;
  if (!net::TcpResolveName("127.0.0.1", Request.HostAddress)) return;
  Request.RemotePort = 119;
  if (!net::TcpOpen(Request)) return;
  const uint16_t Conn = net::KernelStatus;
  net::Conversation.CurrentConn = Conn;
  std::string Line;
  net::ServerReadLine(Line, false);
  net::ServerWriteLine(std::string("GROUP ") + Group, net::CommandLineFlags);
  net::ServerReadLine(Line, false);
  news::TEditingShare Share{edit::Editing.BufferOverflow, edit::Editing.LastFileDir};
  news::LoadArticle(Number(), " 1 A body of 60,000 bytes", Share);
  for (auto _ : State) {
    ui::TProgram::NeedsRedraw = true;
    App.UpdateScreen();
  }
  news::DestroyArticleWindow();
  net::TcpClose(Conn);
  net::ResetLineBuffer();
  news::ClearSessionState();
}

BENCHMARK(BM_PaintArticle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIntoWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
