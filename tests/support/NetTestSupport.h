#pragma once
// Helpers for transport tests: a socket pair whose one end is a transport
// connection, a loopback listener, and the scripted NNTP peer as a child
// process. Each restores what it changed when it goes out of scope.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"

extern char** environ;

namespace nettest {

// Sets the read time-out for the life of the object.
class TReadTimeout {
 public:
  explicit TReadTimeout(std::chrono::milliseconds Timeout) : Saved(net::TcpReadTimeout()) {
    net::SetTcpReadTimeout(Timeout);
  }
  ~TReadTimeout() { net::SetTcpReadTimeout(Saved); }

 private:
  std::chrono::milliseconds Saved;
};

// A line reader with a buffer of its own, for tests that read a transport
// connection line by line; Reason says why the last read had no line.
struct TLineReader {
  int16_t Read(uint16_t Handle, std::string& Line) { return net::TcpReadLine(Handle, Buffer, Line, Reason); }
  void Reset() { net::ResetLineBuffer(Buffer); }
  net::TLineBuffer Buffer;
  uint16_t Reason = net::StatusOk;
};

// A connected pair: Handle is the transport's end, Peer the test's end.
class TSocketPair {
 public:
  TSocketPair() {
    int Fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Fds) != 0) return;
    Peer = Fds[1];
    if (net::TcpAdoptSocket(Fds[0])) Handle = net::KernelStatus;
  }
  ~TSocketPair() {
    if (Handle != 0) net::TcpClose(Handle);
    ClosePeer();
  }
  TSocketPair(const TSocketPair&) = delete;
  TSocketPair& operator=(const TSocketPair&) = delete;

  bool Send(const std::string& Bytes) const {
    size_t Done = 0;
    while (Done < Bytes.size()) {
      ssize_t N = send(Peer, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
      if (N <= 0) return false;
      Done += static_cast<size_t>(N);
    }
    return true;
  }
  // Everything the transport sent that has arrived within Wait.
  std::string Received(std::chrono::milliseconds Wait = std::chrono::milliseconds(200)) const {
    std::string Bytes;
    char Chunk[4096];
    pollfd Poll{Peer, POLLIN, 0};
    while (poll(&Poll, 1, static_cast<int>(Wait.count())) > 0) {
      ssize_t N = recv(Peer, Chunk, sizeof Chunk, 0);
      if (N <= 0) break;
      Bytes.append(Chunk, static_cast<size_t>(N));
    }
    return Bytes;
  }
  void ClosePeer() {
    if (Peer >= 0) close(Peer);
    Peer = -1;
  }

  uint16_t Handle = 0;
  int Peer = -1;
};

// A TCP listener on a loopback address and a free port.
class TLoopbackListener {
 public:
  explicit TLoopbackListener(const char* Address = "127.0.0.1", int Backlog = 8) {
    bool Six = std::string(Address).find(':') != std::string::npos;
    Fd = socket(Six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0) return;
    sockaddr_storage Storage{};
    socklen_t Length;
    if (Six) {
      auto* In6 = reinterpret_cast<sockaddr_in6*>(&Storage);
      In6->sin6_family = AF_INET6;
      inet_pton(AF_INET6, Address, &In6->sin6_addr);
      Length = sizeof *In6;
    } else {
      auto* In = reinterpret_cast<sockaddr_in*>(&Storage);
      In->sin_family = AF_INET;
      inet_pton(AF_INET, Address, &In->sin_addr);
      Length = sizeof *In;
    }
    if (bind(Fd, reinterpret_cast<sockaddr*>(&Storage), Length) != 0 || listen(Fd, Backlog) != 0) {
      close(Fd);
      Fd = -1;
      return;
    }
    getsockname(Fd, reinterpret_cast<sockaddr*>(&Storage), &Length);
    Port = ntohs(Six ? reinterpret_cast<sockaddr_in6*>(&Storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&Storage)->sin_port);
  }
  ~TLoopbackListener() {
    for (int Client : Accepted) close(Client);
    if (Fd >= 0) close(Fd);
  }
  TLoopbackListener(const TLoopbackListener&) = delete;
  TLoopbackListener& operator=(const TLoopbackListener&) = delete;

  // The next pending connection, -1 when none comes within a second. The
  // listener closes it at the end.
  int Accept() {
    pollfd Poll{Fd, POLLIN, 0};
    if (poll(&Poll, 1, 1000) <= 0) return -1;
    int Client = accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (Client >= 0) Accepted.push_back(Client);
    return Client;
  }

  int Fd = -1;
  uint16_t Port = 0;
  std::vector<int> Accepted;
};

// How the scripted peer speaks TLS, and whether it captures the raw bytes.
struct TPeerTls {
  // Certificate and key files (PEM); none: no TLS at all.
  std::string Cert;
  std::string Key;
  // TLS from the first byte (NNTPS); otherwise only after STARTTLS.
  bool Implicit = false;
};

// The scripted NNTP peer (tests/peers/nntp_peer.py) playing one scenario,
// as a child process listening on a free port of Host (127.0.0.1 unless
// given); it reports the port once it listens.
class TNntpPeer {
 public:
  explicit TNntpPeer(const std::string& Scenario, double LifetimeSeconds = 30, const std::string& Host = "")
      : TNntpPeer(Scenario, TPeerTls{}, LifetimeSeconds, Host) {}
  // With TLS; every byte the client sends is captured (see Captured()).
  TNntpPeer(const std::string& Scenario, const TPeerTls& Tls, double LifetimeSeconds = 30,
            const std::string& Host = "")
      : Host(Host.empty() ? "127.0.0.1" : Host), Tls(Tls) {
    LogPath = TempFile();
    CapturePath = TempFile();
    Start(Scenario, LifetimeSeconds);
  }
  // The peer as Session Setup writes a news server: "host:port".
  std::string Server() const {
    return (Host.find(':') != std::string::npos ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
  }
  ~TNntpPeer() {
    Stop();
    unlink(LogPath.c_str());
    unlink(CapturePath.c_str());
  }
  TNntpPeer(const TNntpPeer&) = delete;
  TNntpPeer& operator=(const TNntpPeer&) = delete;

  // What the peer logged so far ("C: " lines are what the client sent).
  std::string Log() const { return Slurp(LogPath); }
  // The raw bytes the client sent, as they came over the wire.
  std::string Captured() const { return Slurp(CapturePath); }
  // Waits up to a few seconds for Entry to show up in the log.
  bool WaitForLog(const std::string& Entry) const {
    for (int I = 0; I < 100; ++I) {
      if (Log().find(Entry) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }

  pid_t Pid = -1;
  std::string Host;
  TPeerTls Tls;
  uint16_t Port = 0;
  bool Started = false;
  std::string LogPath;
  std::string CapturePath;

 private:
  static std::string TempFile() {
    char Template[] = "/tmp/ravlok-peer-XXXXXX";
    int Fd = mkstemp(Template);
    if (Fd >= 0) close(Fd);
    return Template;
  }
  static std::string Slurp(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
  }
  void Start(const std::string& Scenario, double LifetimeSeconds) {
    int Out[2];
    if (pipe2(Out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    std::string Script = std::string(RAVLOK_SOURCE_DIR) + "/tests/peers/nntp_peer.py";
    std::vector<std::string> Args = {
        "python3", Script, Scenario, "--log", LogPath, "--lifetime", std::to_string(LifetimeSeconds)};
    Args.insert(Args.end(), {"--host", Host, "--capture", CapturePath});
    if (!Tls.Cert.empty()) Args.insert(Args.end(), {"--tls-cert", Tls.Cert, "--tls-key", Tls.Key});
    if (Tls.Implicit) Args.push_back("--implicit-tls");
    std::vector<char*> Argv;
    for (std::string& Arg : Args) Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    if (posix_spawnp(&Pid, "python3", &Actions, nullptr, Argv.data(), environ) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    close(Out[1]);
    // The first line of its output is the port.
    std::string Text;
    pollfd Poll{Out[0], POLLIN, 0};
    char C;
    while (Pid > 0 && poll(&Poll, 1, 10000) > 0 && read(Out[0], &C, 1) == 1 && C != '\n') Text += C;
    close(Out[0]);
    Port = static_cast<uint16_t>(std::atoi(Text.c_str()));
    Started = Port != 0;
    if (!Started) Stop();
  }
  void Stop() {
    if (Pid > 0) {
      kill(Pid, SIGTERM);
      waitpid(Pid, nullptr, 0);
    }
    Pid = -1;
  }
};

// Resolves Host and opens a connection to Port; 0 when that fails.
inline uint16_t OpenTo(const std::string& Host, uint16_t Port) {
  net::TConnectAddress Request;
  if (!net::TcpResolveName(Host, Request.HostAddress)) return 0;
  Request.RemotePort = Port;
  if (!net::TcpOpen(Request)) return 0;
  return net::KernelStatus;
}

}  // namespace nettest
