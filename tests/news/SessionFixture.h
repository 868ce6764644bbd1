#pragma once
// What the session tests share: the logged application of the server line
// tests with a parameter record and a group store, session state put back
// afterwards, and news peers listening on a free port of loopback, given
// to the program as "host:port".
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "news/Login.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "support/NetTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/ServerLineFixture.h"
#include "support/TempDir.h"
#include "ui/core/Keys.h"

namespace newstest {

// A session test's program works on the logged application's own state
// (Run); OwnState names that in the constructor.
struct TOwnState {};
inline constexpr TOwnState OwnState{};

class TSessionApp : public nettest::TLoggedApp {
 public:
  // HOME is an empty directory of the test's own, so no ~/.netrc of the
  // machine's user is read.
  TSessionApp(const std::string& Server, TOwnState) { SetUp(Server); }
  ~TSessionApp() {
    // The test's closers may refer to what it has already destroyed.
    for (auto Step : {news::TDisconnectStep::ArticleWindow, news::TDisconnectStep::ServerList,
                      news::TDisconnectStep::ArticleList, news::TDisconnectStep::NewsGroups})
      news::SetDisconnectCloser(State, Step, nullptr);
    if (State.Session.Connected) news::Disconnect(State);
    news::ClearSessionState(State);
    State.Log.Close();
    Stored.Groups.reset();
    Stored.Params = config::NewParams();
  }

  // Writes Text as HOME's .netrc with the given permissions.
  void WriteNetrc(const std::string& Text, mode_t Mode = 0600) const {
    const std::string Path = Home.File(".netrc");
    testing_support::WriteTestFile(Path, Text);
    chmod(Path.c_str(), Mode);
  }

  // The queued broadcast cmNewsGroups, taken out of the pending slot.
  bool TakeNewsGroupsBroadcast() {
    if (!H.App->HasPendingEvent()) return false;
    ui::TEvent Event;
    H.App->GetProgramEvent(Event);
    return Event.What == ui::evBroadcast && Event.Message.Command == config::cmNewsGroups;
  }

  // What the state the program works on (State, the logged application's
  // own) stands on.
  config::TStoredState& Stored = Run.Stored;
  testing_support::TTempDir Home;
  testing_support::TScopedEnv HomeEnv{"HOME", Home.Path()};

 private:
  void SetUp(const std::string& Server) {
    Stored.Params = config::NewParams();
    Stored.Params.NewsServer.Set(Server);
    Stored.Params.MailHost.Set("mail.example.net");
    Stored.Groups = std::make_unique<config::TGroupCollection>();
    news::ClearSessionState(State);
    ShowLog(State.Log);
    // As the application leaves them once set up, with no groups.
    ui::TView::DisableCommands(config::StartupDisabled);
    ui::TView::EnableCommands(config::ConnectCommands);
  }
};

// Answers what the program waits in (boxes, the login dialog): each time it
// waits for input that is not queued, the next step sees the screen (kept
// in Screens) and queues keys. With no step left the wait ends the test.
class TScreenAnswers {
 public:
  using TStep = std::function<void(ui::TMemoryDriver&)>;
  TScreenAnswers(testing_support::TUiHarness& H, std::vector<TStep> Steps) : H(H), Steps(std::move(Steps)) {
    H.Driver.SetStarvedHandler([this] { return Answer(); });
  }
  ~TScreenAnswers() { H.Driver.SetStarvedHandler(nullptr); }

  // Steps: one key; the user and password typed into the login dialog
  // (focus on User) and Ok; a password alone (focus on Password) and Ok.
  static TStep Press(uint16_t Key) {
    return [Key](ui::TMemoryDriver& D) { D.PushKey(Key); };
  }
  static TStep Login(const std::string& User, const std::string& Password) {
    return [=](ui::TMemoryDriver& D) {
      D.PushText(User);
      D.PushKey(ui::kbTab);
      D.PushText(Password);
      D.PushKey(ui::kbEnter);
    };
  }
  static TStep PasswordOnly(const std::string& Password) {
    return [=](ui::TMemoryDriver& D) {
      D.PushText(Password);
      D.PushKey(ui::kbEnter);
    };
  }

  size_t Shown() const { return Screens.size(); }
  std::vector<std::string> Screens;

 private:
  bool Answer() {
    if (Next >= Steps.size()) return false;
    Screens.push_back(H.Driver.ScreenText());
    Steps[Next++](H.Driver);
    return true;
  }

  testing_support::TUiHarness& H;
  std::vector<TStep> Steps;
  size_t Next = 0;
};

// A one-connection news server in a thread on a free port of 127.0.0.1:
// sends Greeting, answers CAPABILITIES with 500 (an old server), the first
// other line with Reply, then keeps the connection until the client closes
// it. Received holds what the client sent.
class TTwoLinePeer {
 public:
  TTwoLinePeer(std::string Greeting, std::string Reply) {
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int On = 1;
    setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in In{};
    In.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &In.sin_addr);
    socklen_t Length = sizeof In;
    if (bind(Listener, reinterpret_cast<sockaddr*>(&In), sizeof In) != 0 || listen(Listener, 1) != 0 ||
        getsockname(Listener, reinterpret_cast<sockaddr*>(&In), &Length) != 0) {
      close(Listener);
      Listener = -1;
      return;
    }
    Port = ntohs(In.sin_port);
    Worker = std::thread(
        [this, Greeting = std::move(Greeting), Reply = std::move(Reply)] { Serve(Greeting, Reply); });
  }
  ~TTwoLinePeer() {
    if (Worker.joinable()) Worker.join();
    if (Listener >= 0) close(Listener);
  }
  bool Listening() const { return Listener >= 0; }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port); }
  // Waits for the client to close, then hands back all it sent.
  std::string Finish() {
    if (Worker.joinable()) Worker.join();
    return Received;
  }

 private:
  void Serve(const std::string& Greeting, const std::string& Reply) {
    pollfd Poll{Listener, POLLIN, 0};
    if (poll(&Poll, 1, 5000) <= 0) return;
    int Conn = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (Conn < 0) return;
    const std::string Hello = Greeting + "\r\n";
    send(Conn, Hello.data(), Hello.size(), MSG_NOSIGNAL);
    bool Answered = false;
    size_t Seen = 0;  // where the next line the client sent begins
    char Chunk[512];
    pollfd Read{Conn, POLLIN, 0};
    while (poll(&Read, 1, 5000) > 0) {
      ssize_t N = recv(Conn, Chunk, sizeof Chunk, 0);
      if (N <= 0) break;
      Received.append(Chunk, static_cast<size_t>(N));
      for (size_t End; !Answered && (End = Received.find('\n', Seen)) != std::string::npos; Seen = End + 1) {
        const bool Capabilities = Received.compare(Seen, 12, "CAPABILITIES") == 0;
        const std::string Answer = (Capabilities ? std::string("500 what?") : Reply) + "\r\n";
        send(Conn, Answer.data(), Answer.size(), MSG_NOSIGNAL);
        Answered = !Capabilities;
      }
    }
    close(Conn);
  }

  int Listener = -1;
  uint16_t Port = 0;
  std::thread Worker;
  std::string Received;
};

// A port of 127.0.0.1 that is bound but not listening, so a connect to it
// is refused whatever else runs on the machine.
class TRefusingPort {
 public:
  TRefusingPort() {
    Socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in In{};
    In.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &In.sin_addr);
    socklen_t Length = sizeof In;
    if (bind(Socket, reinterpret_cast<sockaddr*>(&In), sizeof In) == 0 &&
        getsockname(Socket, reinterpret_cast<sockaddr*>(&In), &Length) == 0)
      Port = ntohs(In.sin_port);
  }
  ~TRefusingPort() { close(Socket); }
  std::string Server() const { return "127.0.0.1:" + std::to_string(Port); }

 private:
  int Socket = -1;
  uint16_t Port = 0;
};

}  // namespace newstest
