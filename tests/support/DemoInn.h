#pragma once
// Whether the demo INN that scripts/inn.sh starts answers on 127.0.0.1:119.
// Another news server may hold the port (a system one on 0.0.0.0:119, say);
// tests written for the demo server skip then instead of failing on its
// answers. The probe uses its own socket, so the transport under test is
// left as it was.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace nettest {

inline constexpr const char* DemoInnHost = "127.0.0.1";
inline constexpr uint16_t DemoInnPort = 119;

namespace detail {

// One reply line without its line end, or empty after two seconds.
inline std::string ProbeLine(int Fd) {
  std::string Line;
  pollfd Poll{Fd, POLLIN, 0};
  char C;
  while (Line.size() < 512 && poll(&Poll, 1, 2000) > 0 && recv(Fd, &C, 1, 0) == 1) {
    if (C == '\n') break;
    if (C != '\r') Line += C;
  }
  return Line;
}

inline bool ProbeSend(int Fd, const std::string& Text) {
  return send(Fd, Text.data(), Text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(Text.size());
}

}  // namespace detail

// Empty when the demo INN answers; otherwise why a test of it should skip.
inline std::string DemoInnMissing() {
  const std::string Where = std::string(DemoInnHost) + ":" + std::to_string(DemoInnPort);
  const std::string NotOurs = " on " + Where + ": it is not the demo INN of scripts/inn.sh";
  int Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (Fd < 0) return "no socket for the INN probe";
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(DemoInnPort);
  inet_pton(AF_INET, DemoInnHost, &Address.sin_addr);
  std::string Why;
  pollfd Poll{Fd, POLLOUT, 0};
  int Error = 0;
  socklen_t Length = sizeof Error;
  const bool Connecting = connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 ||
                          (errno == EINPROGRESS && poll(&Poll, 1, 2000) > 0 &&
                           getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Length) == 0 && Error == 0);
  if (!Connecting) {
    Why = "INN is not running on " + Where + " (start it with scripts/inn.sh start)";
  } else {
    const std::string Greeting = detail::ProbeLine(Fd);
    if (Greeting.rfind("200", 0) != 0 && Greeting.rfind("201", 0) != 0) {
      Why = (Greeting.empty() ? "no news server greets" : "the greeting is \"" + Greeting + "\"") + NotOurs;
    } else {
      detail::ProbeSend(Fd, "MODE READER\r\n");
      detail::ProbeLine(Fd);
      detail::ProbeSend(Fd, "GROUP ravlok.test\r\n");
      const std::string Group = detail::ProbeLine(Fd);
      if (Group.rfind("211 ", 0) != 0)
        Why = "the server has no group ravlok.test (\"" + Group + "\")" + NotOurs;
      detail::ProbeSend(Fd, "QUIT\r\n");
    }
  }
  close(Fd);
  return Why;
}

}  // namespace nettest
