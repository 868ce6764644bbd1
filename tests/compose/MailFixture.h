#pragma once
// What the mail tests share: a live news session on the scripted news peer
// (mailing happens while one is open), the scripted SMTP peer and the real
// SMTP server (aiosmtpd) as child processes on port 25 of a loopback
// address of the test's own, and a port that refuses.
//
// Mail goes to port 25 of the host the user names, so each test that talks
// SMTP takes an address 127.0.0.25..31 of its own; binding port 25 needs
// root, and a test skips with the reason when it cannot.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/StoredState.h"
#include "news/SessionFixture.h"
#include "support/NewsConn.h"
#include "support/PeerProcess.h"

namespace mailtest {

// One address per test, so that they can run side by side.
inline constexpr const char* StoreAddress = "127.0.0.25";     // aiosmtpd, the message as stored
inline constexpr const char* PeerAddress = "127.0.0.26";      // scripted SMTP peer, the table of cases
inline constexpr const char* RefuseAddress = "127.0.0.27";    // bound, not listening
inline constexpr const char* AppStoreAddress = "127.0.0.29";  // aiosmtpd, the whole application
inline constexpr const char* VerboseAddress = "127.0.0.30";   // scripted SMTP peer, the verbose log
// 127.0.0.28 is the end-to-end run's (tests/e2e/test_mail.py), 127.0.0.31 the
// whole-session run's (tests/e2e/test_whole_session.py).

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines a scripted peer's log (news or mail) says the client sent.
inline std::vector<std::string> ClientLinesOf(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("C: ", 0) == 0) lines.push_back(line.substr(3));
  return lines;
}

// Why port 25 of host cannot be ours, or "" when it can (checked by
// binding it for a moment).
inline std::string Port25Unavailable(const std::string& host) {
  if (geteuid() != 0) return "listening on port 25 needs root; run the tests as root";
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(25);
  inet_pton(AF_INET, host.c_str(), &in.sin_addr);
  int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
  const int error = errno;
  close(s);
  if (ok) return "";
  return host + " port 25 is taken (" + std::string(strerror(error)) + "); is a mail server listening on it?";
}

// The scripted SMTP peer (tests/peers/smtp_peer.py) playing one scenario on
// port 25 of host.
class TSmtpPeer {
 public:
  TSmtpPeer(const std::string& scenario, const std::string& host) {
    Why = Port25Unavailable(host);
    if (!Why.empty()) return;
    char name[] = "/tmp/ravlok-smtp-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    LogPath = name;
    Process = std::make_unique<testing_support::TPeerProcess>(std::vector<std::string>{
        "python3", std::string(RAVLOK_SOURCE_DIR) + "/tests/peers/smtp_peer.py", scenario, "--host", host,
        "--port", "25", "--log", LogPath, "--lifetime", "30"});
    Ready = Process->FirstLine == "25";
    if (!Ready) Why = "the SMTP peer did not start: " + Process->FirstLine;
  }
  ~TSmtpPeer() {
    Process.reset();
    if (!LogPath.empty()) unlink(LogPath.c_str());
  }

  std::string Log() const { return ReadWhole(LogPath); }
  // Waits up to a few seconds for entry to show up in the log.
  bool WaitForLog(const std::string& entry) const {
    for (int i = 0; i < 100; ++i) {
      if (Log().find(entry) != std::string::npos) return true;
      usleep(50000);
    }
    return false;
  }
  // The lines the client sent, in order.
  std::vector<std::string> ClientLines() const { return ClientLinesOf(Log()); }

  bool Ready = false;
  std::string Why;

 private:
  std::string LogPath;
  std::unique_ptr<testing_support::TPeerProcess> Process;
};

// A real SMTP server: aiosmtpd (Debian's python3-aiosmtpd, which belongs
// to /usr/bin/python3) on port 25 of host, storing each message it accepts.
class TSmtpStore {
 public:
  explicit TSmtpStore(const std::string& host) {
    char name[] = "/tmp/ravlok-mailstore-XXXXXX";
    if (mkdtemp(name)) Folder = name;
    Why = Port25Unavailable(host);
    if (!Why.empty()) return;
    struct stat st;
    if (stat("/usr/lib/python3/dist-packages/aiosmtpd", &st) != 0) {
      Why = "python3-aiosmtpd is not installed (scripts/deps.sh installs it)";
      return;
    }
    Process = std::make_unique<testing_support::TPeerProcess>(std::vector<std::string>{
        "/usr/bin/python3", std::string(RAVLOK_SOURCE_DIR) + "/tests/peers/smtp_store.py", Folder, "--host",
        host, "--port", "25", "--lifetime", "60"});
    Ready = Process->FirstLine == "ready 25";
    if (!Ready) Why = "aiosmtpd did not start: " + Process->FirstLine;
  }
  ~TSmtpStore() {
    Process.reset();
    if (!Folder.empty()) std::filesystem::remove_all(Folder);
  }

  // The n-th message stored (1 is the first) as it arrived, waiting up to
  // a few seconds for it; "" when it does not come.
  std::string Message(int n) const {
    for (int i = 0; i < 100 && !Exists(n); ++i) usleep(50000);
    return Exists(n) ? ReadWhole(File(n, ".eml")) : "";
  }
  // Its envelope as the server recorded it (JSON).
  std::string Envelope(int n) const { return ReadWhole(File(n, ".json")); }
  // How many messages are stored now.
  int Count() const {
    int n = 0;
    while (Exists(n + 1)) ++n;
    return n;
  }

  bool Ready = false;
  std::string Why;

 private:
  std::string File(int n, const char* suffix) const {
    char name[24];
    snprintf(name, sizeof name, "/%03d%s", n, suffix);
    return Folder + name;
  }
  bool Exists(int n) const {
    struct stat st;
    return stat(File(n, ".eml").c_str(), &st) == 0;
  }

  std::string Folder;
  std::unique_ptr<testing_support::TPeerProcess> Process;
};

// Port 25 of host bound but not listening, so a connect there is refused
// whatever else runs on the machine.
class TRefusingPort25 {
 public:
  explicit TRefusingPort25(const std::string& host) {
    Why = geteuid() != 0 ? "binding port 25 needs root; run the tests as root" : "";
    if (!Why.empty()) return;
    Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(25);
    inet_pton(AF_INET, host.c_str(), &in.sin_addr);
    if (bind(Socket, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0)
      Why = host + " port 25 is taken (" + std::string(strerror(errno)) + ")";
  }
  ~TRefusingPort25() {
    if (Socket >= 0) close(Socket);
  }
  std::string Why;

 private:
  int Socket = -1;
};

// A news session open on the scripted news peer, with the user's own
// address and name in the parameters and no signature; what it changes is
// put back afterwards.
class TMailSession : public newstest::TSessionApp {
 public:
  explicit TMailSession(const std::string& newsServer) : TSessionApp(newsServer, newstest::OwnState) {
    State.Stored.Params.UserName.Set("Ada Lovelace");
    State.Stored.Params.MailUser.Set("ada");
    State.Stored.Params.MailHost.Set("example.net");
    State.Stored.Params.TimeZone.Set("GMT");
    State.Stored.SignatureLines = {};
    State.Stored.SignatureCount = 0;
  }
  ~TMailSession() {
    State.Stored.SignatureLines = {};
    State.Stored.SignatureCount = 0;
  }

  bool Connect() {
    news::Connect(State);
    TakeNewsGroupsBroadcast();
    return State.Session.Connected && State.Session.Conn->IsOpen();
  }
  // The news server's answer to a MODE READER sent now on its connection.
  std::string NewsAnswer() { return testing_support::NewsCommand(State, "MODE READER"); }
};

}  // namespace mailtest
