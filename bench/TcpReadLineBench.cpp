// TcpReadLine over a 50 MB reply of 60-byte lines from a loopback peer,
// against plain reads of the same bytes.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"

namespace {

constexpr size_t LineBytes = 60;  // 58 characters and CR LF
constexpr size_t ReplyLines = 50u * 1024u * 1024u / LineBytes;
constexpr size_t BlockLines = 1024;

std::string MakeBlock() {
  std::string Block;
  for (size_t I = 0; I < BlockLines; ++I) {
    std::string Line = "221 line " + std::to_string(I) + " ";
    Line.resize(LineBytes - 2, 'x');
    Block += Line + "\r\n";
  }
  return Block;
}

// A loopback listener that sends the whole reply to each client it accepts.
class TReplyPeer {
 public:
  TReplyPeer() : Block(MakeBlock()) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    bind(Fd, reinterpret_cast<sockaddr*>(&Address), Length);
    listen(Fd, 4);
    getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
    Port = ntohs(Address.sin_port);
  }
  ~TReplyPeer() { close(Fd); }

  // Accepts one client on a thread of its own and sends it the reply.
  std::thread Serve() const {
    return std::thread([this] {
      int Client = accept(Fd, nullptr, nullptr);
      if (Client < 0) return;
      for (size_t Sent = 0; Sent < ReplyLines; Sent += BlockLines) {
        size_t Bytes = std::min(BlockLines, ReplyLines - Sent) * LineBytes;
        for (size_t Done = 0; Done < Bytes;) {
          ssize_t N = send(Client, Block.data() + Done, Bytes - Done, MSG_NOSIGNAL);
          if (N <= 0) break;
          Done += static_cast<size_t>(N);
        }
      }
      close(Client);
    });
  }

  std::string Block;
  int Fd = -1;
  uint16_t Port = 0;
};

const TReplyPeer& Peer() {
  static TReplyPeer Instance;
  return Instance;
}

uint16_t Connect() {
  net::TConnectAddress Request;
  if (!net::TcpResolveName("127.0.0.1", Request.HostAddress)) return 0;
  Request.RemotePort = Peer().Port;
  return net::TcpOpen(Request) ? net::KernelStatus : 0;
}

void BM_TcpReadLine(benchmark::State& State) {
  size_t Lines = 0;
  for (auto _ : State) {
    std::thread Sender = Peer().Serve();
    const uint16_t Handle = Connect();
    net::ResetLineBuffer();
    std::string Line;
    size_t Got = 0;
    while (Got < ReplyLines && net::TcpReadLine(Handle, Line, 0, 0) == 0) {
      if (Line.size() != LineBytes - 2) break;
      ++Got;
    }
    net::TcpClose(Handle);
    Sender.join();
    if (Got != ReplyLines) State.SkipWithError("reply lines lost");
    Lines += Got;
  }
  State.counters["lines/s"] = benchmark::Counter(static_cast<double>(Lines), benchmark::Counter::kIsRate);
  State.SetBytesProcessed(static_cast<int64_t>(Lines * LineBytes));
}
BENCHMARK(BM_TcpReadLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through recv() into a buffer of the given size, no line splitting.
void BM_PlainRead(benchmark::State& State) {
  std::string Buffer(static_cast<size_t>(State.range(0)), '\0');
  size_t Bytes = 0;
  for (auto _ : State) {
    std::thread Sender = Peer().Serve();
    const uint16_t Handle = Connect();
    size_t Got = 0;
    uint16_t Count = static_cast<uint16_t>(Buffer.size());
    while (net::TcpRead(Handle, Buffer.data(), Count, 0, 0)) {
      Got += Count;
      Count = static_cast<uint16_t>(Buffer.size());
    }
    net::TcpClose(Handle);
    Sender.join();
    if (Got != ReplyLines * LineBytes) State.SkipWithError("reply bytes lost");
    Bytes += Got;
  }
  State.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(Bytes / LineBytes), benchmark::Counter::kIsRate);
  State.SetBytesProcessed(static_cast<int64_t>(Bytes));
}
BENCHMARK(BM_PlainRead)->Arg(2048)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
