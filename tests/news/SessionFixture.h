#pragma once
// What the session tests share: the logged application of the server line
// tests with a parameter record and a group store, session state put back
// afterwards, and news peers listening on the news port of a loopback
// address of their own (binding port 119 needs root).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "config/Commands.h"
#include "config/StoredState.h"
#include "support/NetTestSupport.h"
#include "support/ServerLineFixture.h"
#include "news/Session.h"
#include "news/SessionState.h"

namespace newstest {

inline bool CanBindNewsPort() { return geteuid() == 0; }

class TSessionApp : public nettest::TLoggedApp {
 public:
  explicit TSessionApp(const std::string& Server) {
    config::Params = config::NewParams();
    config::Params.NewsServer.Set(Server);
    config::Params.MailHost.Set("mail.example.net");
    config::Groups = std::make_unique<config::TGroupCollection>();
    news::ClearSessionState();
    // As the application leaves them once set up, with no groups.
    ui::TView::DisableCommands(config::StartupDisabled);
    ui::TView::EnableCommands(config::ConnectCommands);
  }
  ~TSessionApp() {
    // The test's closers may refer to what it has already destroyed.
    for (auto Step : {news::TDisconnectStep::ArticleWindow, news::TDisconnectStep::ServerList,
                      news::TDisconnectStep::ArticleList, news::TDisconnectStep::NewsGroups})
      news::SetDisconnectCloser(Step, nullptr);
    if (news::Session.Connected) news::Disconnect();
    news::ClearSessionState();
    config::Groups.reset();
    config::Params = config::NewParams();
  }

  // The queued broadcast cmNewsGroups, taken out of the pending slot.
  bool TakeNewsGroupsBroadcast() {
    if (!H.App->HasPendingEvent()) return false;
    ui::TEvent Event;
    H.App->GetProgramEvent(Event);
    return Event.What == ui::evBroadcast && Event.Message.Command == config::cmNewsGroups;
  }
};

// The scripted NNTP peer on Host port 119, where Connect looks for it.
class TNewsPortPeer : public nettest::TNntpPeer {
 public:
  TNewsPortPeer(const std::string& Scenario, const std::string& Host) : TNntpPeer(Scenario, 30, Host, 119) {}
};

// A one-connection news server in a thread on Address port 119: sends
// Greeting, answers the first line with Reply, then keeps the connection
// until the client closes it. Received holds what the client sent.
class TTwoLinePeer {
 public:
  TTwoLinePeer(const std::string& Address, std::string Greeting, std::string Reply) {
    Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int On = 1;
    setsockopt(Listener, SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    sockaddr_in In{};
    In.sin_family = AF_INET;
    In.sin_port = htons(119);
    inet_pton(AF_INET, Address.c_str(), &In.sin_addr);
    if (bind(Listener, reinterpret_cast<sockaddr*>(&In), sizeof In) != 0 || listen(Listener, 1) != 0) {
      close(Listener);
      Listener = -1;
      return;
    }
    Worker = std::thread(
        [this, Greeting = std::move(Greeting), Reply = std::move(Reply)] { Serve(Greeting, Reply); });
  }
  ~TTwoLinePeer() {
    if (Worker.joinable()) Worker.join();
    if (Listener >= 0) close(Listener);
  }
  bool Listening() const { return Listener >= 0; }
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
    char Chunk[512];
    pollfd Read{Conn, POLLIN, 0};
    while (poll(&Read, 1, 5000) > 0) {
      ssize_t N = recv(Conn, Chunk, sizeof Chunk, 0);
      if (N <= 0) break;
      Received.append(Chunk, static_cast<size_t>(N));
      if (!Answered && Received.find('\n') != std::string::npos) {
        const std::string Answer = Reply + "\r\n";
        send(Conn, Answer.data(), Answer.size(), MSG_NOSIGNAL);
        Answered = true;
      }
    }
    close(Conn);
  }

  int Listener = -1;
  std::thread Worker;
  std::string Received;
};

}  // namespace newstest
