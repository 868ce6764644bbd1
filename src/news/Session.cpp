#include "news/Session.h"

#include <array>
#include <string>

#include "config/Commands.h"
#include "config/ServerAddress.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/server/ServerLine.h"
#include "net/tcp/LineBuffer.h"
#include "news/Capabilities.h"
#include "news/SessionState.h"
#include "ui/core/Program.h"
#include "ui/core/View.h"
#include "ui/widgets/MsgBox.h"

namespace news {

net::TConnectAddress NewsServerAddress;

namespace {

// TcpControl values around the connection's life; sockets ignore them.
constexpr uint32_t ControlNormal = 0x8000;
constexpr uint32_t ControlClosing = 0x1000;

std::array<std::function<void()>, 4>& Closers() {
  static std::array<std::function<void()>, 4> Slots;
  return Slots;
}

// A connect blocks without returning to the event loop, so each step's log
// line is put on the screen at once.
void Progress(std::string_view Text) {
  net::WriteLogLine(Text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

// The wait box of a connect; it goes before any message box of our own.
class TConnectWait {
 public:
  TConnectWait() {
    if (config::WaitBox != nullptr) return;
    config::ShowWaitBox("Connecting to news server...");
    Shown = config::WaitBox != nullptr;
  }
  ~TConnectWait() { Close(); }
  void Close() {
    if (Shown) config::CloseWaitBox();
    Shown = false;
  }

 private:
  bool Shown = false;
};

bool StartsWith(const std::string& Text, std::string_view Prefix) { return Text.rfind(Prefix, 0) == 0; }

// The connection belongs to no session any more; bytes still buffered from
// it must not be taken for the next connection's replies.
void DropConnection() {
  net::TcpClose(Session.NewsConn);
  net::ResetLineBuffer();
  Session.Capabilities = {};
}

// A read found the news connection closed: the user is told once; the
// session itself ends later, outside the command that was reading.
void OnServerClosed(uint16_t Conn) {
  if (Conn == 0 || Conn != Session.NewsConn || Session.ServerClosed) return;
  Session.ServerClosed = true;
  ui::MessageBox("The news server closed the connection.", ui::mfError | ui::mfOKButton);
}

// A connect that ends before the session is open.
void AbandonConnection() {
  DropConnection();
  Session.NewsConn = 0;
  Session.ServerClosed = false;
  net::Conversation.CurrentConn = 0;
}

}  // namespace

void SetDisconnectCloser(TDisconnectStep Step, std::function<void()> Closer) {
  Closers()[static_cast<size_t>(Step)] = std::move(Closer);
}

void Connect() {
  TConnectWait Wait;
  Session.ServerClosed = false;
  net::SetConnectionClosedHook(OnServerClosed);
  Progress("--- Attempting to resolve host name for news server...");
  // Setup refuses a bad port; a file edited by hand may still hold one.
  const auto Server = config::ParseServerAddress(config::Params.NewsServer.Text());
  if (!Server || !net::TcpResolveName(Server->Host, NewsServerAddress.HostAddress)) {
    Progress("*** Unable to resolve name of news server");
    return;
  }
  NewsServerAddress.RemotePort = Server->Port;
  NewsServerAddress.SecondPort = 0;
  NewsServerAddress.Protocol = 6;

  Progress("--- Attempting to connect to news server...");
  if (!net::TcpOpen(NewsServerAddress)) {
    Progress("*** Unable to connect to news server");
    return;
  }
  Session.NewsConn = net::KernelStatus;
  net::Conversation.CurrentConn = Session.NewsConn;
  net::TcpControl(Session.NewsConn, ControlNormal);

  net::TTcpAddress Local = 0;
  const bool HaveLocal = net::TcpGetLocalAddress(Session.NewsConn, Local);
  Progress("");
  if (!HaveLocal || !net::TcpAddressToName(Local, Session.LocalHostName))
    Session.LocalHostName = config::Params.MailHost.Text();

  std::string Greeting;
  net::ServerReadLine(Greeting, true);
  if (Greeting.size() <= 3 || Greeting[0] != '2') {
    // Refused: the connection is of no further use.
    AbandonConnection();
    return;
  }
  bool Posting = StartsWith(Greeting, "200");

  // RFC 3977 5.3: servers that switch modes (INN among them) answer reader
  // commands only after MODE READER; its answer, when positive, is the one
  // that tells whether posting is allowed.
  net::ServerWriteLine("MODE READER", net::CommandLineFlags);
  std::string Mode;
  const net::TReadOutcome ModeRead = net::ServerReadLine(Mode, false);
  if (ModeRead == net::TReadOutcome::Closed) {
    AbandonConnection();
    return;
  }
  if (!Mode.empty() && Mode[0] == '2') Posting = StartsWith(Mode, "200");
  Session.PostingAllowed = Posting;
  // RFC 3977 5.2, asked in reader mode, whose list is the one that counts;
  // a server without the command lists nothing. One that did not answer
  // MODE READER at all is not asked: the user gave up on it once already.
  if (ModeRead == net::TReadOutcome::Line) {
    Session.Capabilities = AskCapabilities();
    if (Session.ServerClosed) {
      AbandonConnection();
      return;
    }
  }

  Wait.Close();
  if (!Session.PostingAllowed)
    ui::MessageBox("Posting is not allowed from your address", ui::mfError | ui::mfOKButton);

  ui::TView::DisableCommands(config::ConnectCommands);
  ui::TView::EnableCommands(config::SessionCommands);
  if (config::Groups && config::Groups->Count() > 0) ui::TView::EnableCommands(config::GroupCommands);
  Session.Connected = true;
  if (ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Broadcast(config::cmNewsGroups));
}

void Disconnect() {
  Progress("--- Terminating session with news server...");
  net::TcpControl(Session.NewsConn, ControlClosing);
  net::ServerWriteLine("QUIT", net::CommandLineFlags);
  net::TcpControl(Session.NewsConn, ControlNormal);
  DropConnection();
  for (const auto& Closer : Closers())
    if (Closer) Closer();
  ui::TView::DisableCommands({config::cmDisconnect, config::cmUnsubscribe, config::cmListAll,
                              config::cmScanGroups, config::cmCatchUp, config::cmArticleList});
  ui::TView::EnableCommands(config::ConnectCommands);
  Session.Connected = false;
}

void EndLostSession() {
  if (!Session.ServerClosed) return;
  Session.ServerClosed = false;
  if (!Session.Connected) return;
  Disconnect();
  config::TStoreStatus Saved = config::SaveGroupStore();
  if (!Saved.Ok()) ui::MessageBox(Saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace news
