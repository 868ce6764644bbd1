// ARTICLE of a 60,000-byte article from the local INN into the article
// window (loaded, then drawn once), against a plain client that sends the
// same command and reads the reply to its end, in the same run. The
// article is posted by tests/inn/reading.py when it is missing.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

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

// A plain blocking client: one socket, a receive buffer, no framework.
class TPlainClient {
 public:
  TPlainClient() {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(119);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
      close(Fd);
      Fd = -1;
    }
  }
  ~TPlainClient() {
    if (Fd >= 0) close(Fd);
  }
  bool Ok() const { return Fd >= 0; }
  void Send(const std::string& Line) {
    const std::string Bytes = Line + "\r\n";
    send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  }
  // Reads until the received bytes end with End; hands back all of them.
  std::string ReadUntil(const std::string& End) {
    std::string Bytes;
    char Chunk[65536];
    while (Bytes.size() < End.size() || Bytes.compare(Bytes.size() - End.size(), End.size(), End) != 0) {
      ssize_t N = recv(Fd, Chunk, sizeof Chunk, 0);
      if (N <= 0) break;
      Bytes.append(Chunk, static_cast<size_t>(N));
    }
    return Bytes;
  }
  std::string Line() { return ReadUntil("\r\n"); }

 private:
  int Fd = -1;
};

// The article's number in the group, 0 when it is not there.
int ArticleNumber(TPlainClient& Client) {
  Client.Line();
  Client.Send("MODE READER");
  Client.Line();
  Client.Send(std::string("GROUP ") + Group);
  if (Client.Line().rfind("211 ", 0) != 0) return 0;
  Client.Send("XHDR Message-ID 1-");
  const std::string Reply = Client.ReadUntil("\r\n.\r\n");
  const size_t At = Reply.find(std::string(" ") + MessageId + "\r\n");
  if (Reply.rfind("221", 0) != 0 || At == std::string::npos) return 0;
  const size_t Start = Reply.rfind("\r\n", At);
  return std::atoi(Reply.c_str() + Start + 2);
}

int FindOrPostArticle() {
  {
    TPlainClient Client;
    if (!Client.Ok()) return 0;
    if (const int N = ArticleNumber(Client)) return N;
  }
  const std::string Command = "python3 " + std::string(RAVLOK_SOURCE_DIR) + "/tests/inn/reading.py";
  if (std::system(Command.c_str()) != 0) return 0;
  TPlainClient Client;
  return ArticleNumber(Client);
}

int Number() {
  static const int N = FindOrPostArticle();
  return N;
}

void BM_PlainClient(benchmark::State& State) {
  TPlainClient Client;
  if (!Client.Ok() || Number() == 0 || ArticleNumber(Client) != Number()) {
    State.SkipWithError("INN on 127.0.0.1:119 lacks the benchmark article (tests/inn/reading.py)");
    return;
  }
  const std::string Request = "ARTICLE " + std::to_string(Number());
  size_t Bytes = 0;
  for (auto _ : State) {
    Client.Send(Request);
    const std::string Reply = Client.ReadUntil("\r\n.\r\n");
    Bytes = Reply.size();
    benchmark::DoNotOptimize(Reply.data());
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Bytes));
  State.counters["reply_bytes"] = static_cast<double>(Bytes);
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

BENCHMARK(BM_PlainClient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadIntoWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
