// Opening the 30,000-article group ravlok.test.over.big of the local INN
// (127.0.0.1:119, posted once by tests/inn/over_threads.py --big; its OVER
// reply is about 6.5 MB) with and without COMPRESS DEFLATE:
//
// - through a relay of this program's own on loopback that throttles each
//   direction to 10 Mbit/s and delays it by 20 ms, as a home link would:
//   the reader's whole OVER fetch into its list, and a plain client's GROUP
//   and OVER read to the final ".", each compressed and not. Goals: the
//   compressed fetch at least 3 times as fast as the uncompressed one, on
//   at most 25% of the wire bytes ("wire_bytes", server to client, during
//   the fetch);
// - on plain loopback, the same fetches with the reader's own CPU time
//   ("cpu_ms": inflating and parsing the 6.5 MB);
// - the line reader alone over that OVER reply from a socket pair, as INN
//   sent it and compressed (raw DEFLATE, one flush at its end): what
//   inflating costs the client's CPU.
//
// Each is run five times (medians below the runs). Reports an error when
// INN or the group is not there, or INN does not offer COMPRESS DEFLATE.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchReader.h"
#include "PlainNntpClient.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleFetch.h"
#include "news/ArticleRec.h"
#include "news/SessionState.h"

namespace {

using Clock = std::chrono::steady_clock;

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

// A link of 10 Mbit/s and 20 ms each way between a listening port of
// loopback and INN: every connection accepted is relayed to 127.0.0.1:119,
// each direction through a queue whose bytes leave no sooner than the
// link's rate lets them in, and arrive its delay later.
class TThrottledRelay {
 public:
  static constexpr double BytesPerSecond = 10e6 / 8;
  static constexpr std::chrono::milliseconds Delay{20};
  // The most a read takes at once: about one segment, so the pace is even.
  static constexpr size_t Piece = 1460;

  TThrottledRelay() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    Port = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~TThrottledRelay() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    close(listener_);
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
    for (std::thread& t : threads_) t.join();
    for (int fd : sockets_) close(fd);
  }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port); }

  uint16_t Port = 0;
  // Bytes the relay delivered from the server to the client.
  std::atomic<uint64_t> ToClient{0};

 private:
  struct TLink {
    int From = -1, To = -1;
    std::atomic<uint64_t>* Delivered = nullptr;
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<std::pair<Clock::time_point, std::string>> Queue;
    bool Ended = false;
  };

  void Accept() {
    while (!stopping_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(119);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(client);
        close(server);
        continue;
      }
      for (int fd : {client, server}) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      }
      std::lock_guard<std::mutex> guard(lock_);
      sockets_.push_back(client);
      sockets_.push_back(server);
      Start(client, server, nullptr);
      Start(server, client, &ToClient);
    }
  }

  void Start(int from, int to, std::atomic<uint64_t>* delivered) {
    links_.push_back(std::make_unique<TLink>());
    TLink* link = links_.back().get();
    link->From = from;
    link->To = to;
    link->Delivered = delivered;
    threads_.emplace_back([link] { Take(*link); });
    threads_.emplace_back([link] { Deliver(*link); });
  }

  // Reads what arrives and stamps it with when it leaves the far end.
  static void Take(TLink& link) {
    Clock::time_point free = Clock::now();
    for (;;) {
      std::string piece(Piece, '\0');
      const ssize_t n = recv(link.From, piece.data(), piece.size(), 0);
      std::lock_guard<std::mutex> guard(link.Lock);
      if (n <= 0) {
        link.Ended = true;
        link.Ready.notify_one();
        return;
      }
      piece.resize(static_cast<size_t>(n));
      free = std::max(free, Clock::now()) +
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(n / BytesPerSecond));
      link.Queue.emplace_back(free + Delay, std::move(piece));
      link.Ready.notify_one();
    }
  }

  static void Deliver(TLink& link) {
    for (;;) {
      std::pair<Clock::time_point, std::string> next;
      {
        std::unique_lock<std::mutex> guard(link.Lock);
        link.Ready.wait(guard, [&] { return link.Ended || !link.Queue.empty(); });
        if (link.Queue.empty()) {
          shutdown(link.To, SHUT_WR);
          return;
        }
        next = std::move(link.Queue.front());
        link.Queue.pop_front();
      }
      std::this_thread::sleep_until(next.first);
      if (send(link.To, next.second.data(), next.second.size(), MSG_NOSIGNAL) <= 0) return;
      if (link.Delivered) *link.Delivered += next.second.size();
    }
  }

  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<int> sockets_;
  std::vector<std::unique_ptr<TLink>> links_;
  std::vector<std::thread> threads_;
};

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The reader's fetch of the big group, connected to Server, compressed or
// not; WireBytes reads the bytes the server sent so far (0: not counted).
template <typename TWireBytes>
void ReaderFetch(benchmark::State& state, const std::string& server, bool compressed, TWireBytes wireBytes) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  // No header cache: every fetch goes to the server.
  bench::TBenchReader reader(server, {BigGroup},
                             std::string(compressed ? "" : "compression = no\n") + "cache_size_mb = 0\n");
  if (!reader.Connected()) return state.SkipWithError("could not connect to INN");
  if (net::TcpIsCompressed(reader.State().Session.Conn->Handle()) != compressed)
    return state.SkipWithError("INN does not offer COMPRESS DEFLATE");
  int listed = 0;
  uint64_t wire = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reader.State().Reading.Articles =
        std::make_unique<news::TArticleCollection>(reader.State().Stored.Params, 50, 25);
    const uint64_t before = wireBytes();
    const double cpuBefore = ThreadCpuMs();
    state.ResumeTiming();
    news::FetchArticleList(reader.State());
    state.PauseTiming();
    cpu = ThreadCpuMs() - cpuBefore;
    wire = wireBytes() - before;
    listed = reader.State().Reading.Articles->Count();
    reader.State().Reading.Articles.reset();
    state.ResumeTiming();
  }
  if (listed < BigCount) state.SkipWithError("the list is short of the group");
  state.counters["articles"] = listed;
  state.counters["wire_bytes"] = static_cast<double>(wire);
  state.counters["cpu_ms"] = cpu;
}

// A plain client's GROUP and OVER of the big group, read to the final ".".
void PlainFetch(benchmark::State& state, uint16_t port, bool compressed) {
  if (!GroupReady()) return state.SkipWithError("INN or the big group is not there");
  bench::TPlainClient client(port);
  if (!client.Ok) return state.SkipWithError("INN does not answer");
  if (compressed && !client.Compress()) return state.SkipWithError("INN does not offer COMPRESS DEFLATE");
  size_t lines = 0, wire = 0;
  double cpu = 0;
  for (auto _ : state) {
    const size_t before = client.WireBytes;
    const double cpuBefore = ThreadCpuMs();
    client.Send(std::string("GROUP ") + BigGroup);
    client.Line();
    client.Send("OVER 1-" + std::to_string(BigCount));
    lines = client.Reply();
    cpu = ThreadCpuMs() - cpuBefore;
    wire = client.WireBytes - before;
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["wire_bytes"] = static_cast<double>(wire);
  state.counters["cpu_ms"] = cpu;
}

void BM_ThrottledReader(benchmark::State& state) {
  TThrottledRelay relay;
  ReaderFetch(state, relay.Server(), state.range(0) != 0, [&] { return relay.ToClient.load(); });
}
void BM_ThrottledPlainClient(benchmark::State& state) {
  TThrottledRelay relay;
  PlainFetch(state, relay.Port, state.range(0) != 0);
}
void BM_LoopbackReader(benchmark::State& state) {
  ReaderFetch(state, "127.0.0.1", state.range(0) != 0, [] { return uint64_t{0}; });
}
void BM_LoopbackPlainClient(benchmark::State& state) { PlainFetch(state, 119, state.range(0) != 0); }

// The big group's OVER reply as INN sends it, status line to ".".
const std::string& OverReply() {
  static const std::string text = [] {
    std::string t;
    if (!GroupReady()) return t;
    bench::TPlainClient client;
    client.Send(std::string("GROUP ") + BigGroup);
    client.Line();
    client.Send("OVER 1-" + std::to_string(BigCount));
    for (std::string line = client.Line();; line = client.Line()) {
      t += line + "\r\n";
      if (line == ".") break;
    }
    return t;
  }();
  return text;
}

std::string RawDeflate(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string wire(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(wire.data());
  z.avail_out = static_cast<uInt>(wire.size());
  deflate(&z, Z_SYNC_FLUSH);
  wire.resize(wire.size() - z.avail_out);
  deflateEnd(&z);
  return wire;
}

void BM_LineReaderOverReply(benchmark::State& state) {
  const bool compressed = state.range(0) != 0;
  const std::string& text = OverReply();
  if (text.size() < 1000000) return state.SkipWithError("INN or the big group is not there");
  const std::string wire = compressed ? RawDeflate(text) : text;
  size_t lines = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    net::TcpAdoptSocket(fds[0]);
    const uint16_t handle = net::KernelStatus;
    net::TLineBuffer buffer;
    uint16_t reason = 0;
    if (compressed) net::TcpStartCompression(handle, buffer);
    std::thread writer([&] {
      for (size_t at = 0; at < wire.size();) {
        const ssize_t n = send(fds[1], wire.data() + at, wire.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
    });
    const double before = ThreadCpuMs();
    state.ResumeTiming();
    lines = 0;
    std::string_view line;
    while (net::TcpReadLineView(handle, buffer, line, reason) == 0 && line != ".") ++lines;
    state.PauseTiming();
    cpu = ThreadCpuMs() - before;
    writer.join();
    net::TcpClose(handle);
    close(fds[1]);
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["text_bytes"] = static_cast<double>(text.size());
  state.counters["wire_bytes"] = static_cast<double>(wire.size());
  state.counters["cpu_ms"] = cpu;
}

// Argument: 1 compressed, 0 not.
#define RAVLOK_FETCH_BENCHMARK(name) \
  BENCHMARK(name)                    \
      ->ArgName("compressed")        \
      ->Arg(0)                       \
      ->Arg(1)                       \
      ->Iterations(1)                \
      ->Repetitions(5)               \
      ->UseRealTime()                \
      ->Unit(benchmark::kMillisecond)
RAVLOK_FETCH_BENCHMARK(BM_ThrottledReader);
RAVLOK_FETCH_BENCHMARK(BM_ThrottledPlainClient);
RAVLOK_FETCH_BENCHMARK(BM_LoopbackReader);
RAVLOK_FETCH_BENCHMARK(BM_LoopbackPlainClient);
RAVLOK_FETCH_BENCHMARK(BM_LineReaderOverReply);

}  // namespace

BENCHMARK_MAIN();
