#pragma once
// The plain client the benchmarks hold the reader against: a blocking
// socket of its own to the local INN, no framework.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace bench {

// A blocking client of its own: the same commands, the replies read to
// their final "." through a large buffer, nothing kept.
class TPlainClient {
 public:
  TPlainClient() {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(119);
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) return;
    Ok = Line().rfind("20", 0) == 0;
    Send("MODE READER");
    Line();
  }
  ~TPlainClient() {
    if (Fd >= 0) {
      Send("QUIT");
      close(Fd);
    }
  }
  void Send(const std::string& Text) {
    const std::string Bytes = Text + "\r\n";
    send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  }
  std::string Line() {
    for (;;) {
      const size_t End = Buffer.find('\n', Head);
      if (End != std::string::npos) {
        std::string L = Buffer.substr(Head, End - Head);
        Head = End + 1;
        if (!L.empty() && L.back() == '\r') L.pop_back();
        return L;
      }
      Buffer.erase(0, Head);
      Head = 0;
      char Chunk[65536];
      // As the program does: what has arrived is taken at once, and only
      // before a wait is the acknowledgement asked for; without it both
      // wait ~40 ms per reply for the delayed acknowledgement, and the
      // comparison measures only that.
      ssize_t N = recv(Fd, Chunk, sizeof Chunk, MSG_DONTWAIT);
      if (N < 0) {
        const int On = 1;
        setsockopt(Fd, IPPROTO_TCP, TCP_QUICKACK, &On, sizeof On);
        N = recv(Fd, Chunk, sizeof Chunk, 0);
      }
      if (N <= 0) return ".";
      Buffer.append(Chunk, static_cast<size_t>(N));
    }
  }
  // Status line and data lines to "."; the number of data lines.
  size_t Reply() {
    if (Line()[0] >= '4') return 0;
    size_t Count = 0;
    while (Line() != ".") ++Count;
    return Count;
  }
  int Fd = -1;
  bool Ok = false;
  std::string Buffer;
  size_t Head = 0;
};

}  // namespace bench
