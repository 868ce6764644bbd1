// The server's group list (command List All) from INN on loopback into the
// open "Server Groups" window, against a plain client that reads the same
// LIST reply to its end, in the same run. Also the same pair over a reply
// in no order from a loopback peer of our own, where the list must sort.
//
// The groups come from tests/inn/server_groups.py (run once before the
// first measurement; it adds only the groups missing). It needs root and
// INN on 127.0.0.1:119; without them the INN pair is skipped.
// RAVLOK_BENCH_GROUPS sets the number of groups (100,000 unless given).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/NewsApp.h"
#include "config/NewsParams.h"
#include "config/StoredState.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
#include "news/ServerGroups.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "sys/MemoryBudget.h"
#include "ui/drivers/MemoryDriver.h"

namespace {

int GroupCount() {
  const char* text = std::getenv("RAVLOK_BENCH_GROUPS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 100000;
}

// The whole reader on the in-memory screen, in a directory of its own.
class TReader {
 public:
  explicit TReader(const std::string& server) {
    char dir[] = "/tmp/ravlok-bench-XXXXXX";
    if (!mkdtemp(dir)) return;
    Dir = dir;
    std::filesystem::current_path(Dir);
    config::TNewsParams p = config::NewParams();
    p.NewsServer.Set(server);
    p.UserName.Set("Bench Mark");
    p.Organization.Set("Ravlok");
    p.MailUser.Set("bench");
    p.MailHost.Set("example.net");
    p.TimeZone.Set("GMT");
    config::SaveParams(p);
    App = std::make_unique<app::TNewsApp>(Driver);
    App->ProcessPending();
    news::Connect(App->State());
    App->ProcessPending();
  }
  ~TReader() {
    App.reset();
    if (!Dir.empty()) std::filesystem::remove_all(Dir);
  }
  bool Connected() const { return App && App->State().Session.Connected; }

  ui::TMemoryDriver Driver{80, 25};
  std::unique_ptr<app::TNewsApp> App;
  std::string Dir;
};

// Reads one whole LIST reply through plain recv(), finding the line ends
// and the final "." and nothing more. Returns the number of lines, -1 on
// a failure.
long PlainList(int fd) {
  static const char request[] = "LIST\r\n";
  if (send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof request - 1))
    return -1;
  static char buffer[65536];
  std::string carried;  // the start of a line that a read cut
  long lines = 0;
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return -1;
    const char* p = buffer;
    const char* end = buffer + n;
    while (const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
      std::string_view line(p, static_cast<size_t>(eol - p));
      if (!carried.empty()) line = carried.append(line);
      const bool last = line == ".\r";
      carried.clear();
      p = eol + 1;
      if (last) return lines - 1;  // the status line is not a group
      ++lines;
    }
    carried.append(p, end);
  }
}

int PlainConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Sends a greeting, then answers MODE READER, LIST and QUIT, for one
// client after another, on its own thread.
class TListPeer {
 public:
  explicit TListPeer(int groups) {
    std::vector<std::string> names;
    for (int i = 0; i < groups; ++i)
      names.push_back("ravlok.test.servergroups.bench." + std::to_string(100000 + i));
    std::shuffle(names.begin(), names.end(), std::mt19937(122));
    Reply = "215 list follows\r\n";
    for (const auto& n : names) Reply += n + " 0000000000 0000000001 y\r\n";
    Reply += ".\r\n";
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bind(Listener, reinterpret_cast<sockaddr*>(&a), length);
    listen(Listener, 4);
    getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &length);
    Port = ntohs(a.sin_port);
    Worker = std::thread([this] { Serve(); });
  }
  ~TListPeer() {
    shutdown(Listener, SHUT_RDWR);
    close(Listener);
    Worker.join();
  }

  uint16_t Port = 0;

 private:
  void Serve() {
    for (;;) {
      const int client = accept(Listener, nullptr, nullptr);
      if (client < 0) return;
      SendAll(client, "200 bench peer ready\r\n");
      std::string pending;
      char chunk[512];
      for (bool open = true; open;) {
        const ssize_t n = recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        pending.append(chunk, static_cast<size_t>(n));
        for (size_t eol; open && (eol = pending.find('\n')) != std::string::npos;) {
          const std::string line = pending.substr(0, eol);
          pending.erase(0, eol + 1);
          if (line.rfind("LIST", 0) == 0)
            SendAll(client, Reply);
          else if (line.rfind("MODE", 0) == 0)
            SendAll(client, "200 reader\r\n");
          else if (line.rfind("QUIT", 0) == 0)
            open = false;
          else
            SendAll(client, "500 what?\r\n");
        }
      }
      close(client);
    }
  }
  static void SendAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
      const ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  std::string Reply;
  int Listener = -1;
  std::thread Worker;
};

bool InnGroupsReady() {
  static const bool ready = [] {
    const std::string command = "python3 " RAVLOK_SOURCE_DIR "/tests/inn/server_groups.py --groups " +
                                std::to_string(GroupCount()) + " >&2";
    return std::system(command.c_str()) == 0;
  }();
  return ready;
}

// The reader's List All into the window, then Done (not timed).
void ListIntoWindow(benchmark::State& state, const std::string& server) {
  TReader reader(server);
  if (!reader.Connected()) {
    state.SkipWithError("could not connect");
    return;
  }
  long groups = 0;
  size_t held = 0;
  for (auto _ : state) {
    const size_t before = sys::MemoryInUse();
    news::ListAllGroups(reader.App->State());
    state.PauseTiming();
    if (!reader.App->State().ServerListBox) {
      state.SkipWithError("no window");
      break;
    }
    groups = reader.App->State().ServerListBox->Range;
    held = sys::MemoryInUse() - before;
    news::CloseServerGroupsWindow(reader.App->State());
    reader.App->ProcessPending();
    state.ResumeTiming();
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.counters["bytes_per_group"] = groups ? static_cast<double>(held) / static_cast<double>(groups) : 0;
}

void PlainClient(benchmark::State& state, uint16_t port) {
  const int fd = PlainConnect(port);
  if (fd < 0) {
    state.SkipWithError("could not connect");
    return;
  }
  char greeting[512];
  recv(fd, greeting, sizeof greeting, 0);
  static const char mode[] = "MODE READER\r\n";
  send(fd, mode, sizeof mode - 1, MSG_NOSIGNAL);
  recv(fd, greeting, sizeof greeting, 0);
  long groups = 0;
  for (auto _ : state) {
    groups = PlainList(fd);
    if (groups < 0) {
      state.SkipWithError("the reply was cut");
      break;
    }
  }
  close(fd);
  state.counters["groups"] = static_cast<double>(groups);
}

void BM_InnListAllIntoWindow(benchmark::State& state) {
  if (!InnGroupsReady()) {
    state.SkipWithError("no INN groups (needs root and INN on 127.0.0.1:119)");
    return;
  }
  ListIntoWindow(state, "127.0.0.1");
}

void BM_InnPlainClient(benchmark::State& state) {
  if (!InnGroupsReady()) {
    state.SkipWithError("no INN groups (needs root and INN on 127.0.0.1:119)");
    return;
  }
  PlainClient(state, 119);
}

TListPeer& ShuffledPeer() {
  static TListPeer peer(GroupCount());
  return peer;
}

void BM_ShuffledListAllIntoWindow(benchmark::State& state) {
  ListIntoWindow(state, "127.0.0.1:" + std::to_string(ShuffledPeer().Port));
}

void BM_ShuffledPlainClient(benchmark::State& state) { PlainClient(state, ShuffledPeer().Port); }

BENCHMARK(BM_InnPlainClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InnListAllIntoWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShuffledPlainClient)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShuffledListAllIntoWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
