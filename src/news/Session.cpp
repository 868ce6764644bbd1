#include "news/Session.h"

#include <array>
#include <string>

#include "config/Commands.h"
#include "config/ServerAddress.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "news/Compression.h"
#include "news/GroupCache.h"
#include "news/Login.h"
#include "news/PostSettle.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "ui/core/Program.h"
#include "ui/core/View.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

// TcpControl values around the connection's life; sockets ignore them.
constexpr uint32_t ControlNormal = 0x8000;
constexpr uint32_t ControlClosing = 0x1000;

// The most of a server's reply that a box quotes.
constexpr size_t QuotedReplyLength = 60;

// A connect blocks without returning to the event loop, so each step's log
// line is put on the screen at once.
void Progress(TNewsState& state, std::string_view text) {
  state.Log.WriteLine(text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

// The wait box of a connect; it goes before any message box of our own.
class TConnectWait {
 public:
  TConnectWait() {
    if (config::ShownWaitBox() != nullptr) return;
    config::ShowWaitBox("Connecting to news server...");
    shown_ = config::ShownWaitBox() != nullptr;
  }
  ~TConnectWait() { Close(); }
  void Close() {
    if (shown_) config::CloseWaitBox();
    shown_ = false;
  }

 private:
  bool shown_ = false;
};

// The session's connection closes: bytes still buffered from it go with it,
// what it learnt is forgotten (the login's password wiped), and so is what
// the user agreed to for it.
void DropConnection(TNewsState& state) {
  LogCompressedBytes(state);
  state.Session.Conn->Close();
  state.Session.ClearTextAgreed = false;
  state.Session.ServerHost.clear();
}

// A read found the news connection closed: the user is told once; the
// session itself ends later, outside the command that was reading.
void OnServerClosed(TNewsState& state) {
  if (state.Session.ServerClosed) return;
  state.Session.ServerClosed = true;
  ui::MessageBox(state.Session.Conn->StreamDamaged()
                     ? "The compressed connection from the news server was damaged."
                     : "The news server closed the connection.",
                 ui::mfError | ui::mfOKButton);
}

// The conversation could not be brought back in step: the user is told
// once, and the session ends as after a hang-up.
void OnLostStep(TNewsState& state) {
  if (state.Session.ServerClosed) return;
  state.Session.ServerClosed = true;
  ui::MessageBox(StoppedAnsweringText, ui::mfError | ui::mfOKButton);
}

// A connect that ends before the session is open. The connection forgets
// what it learnt (the login's password wiped) as it closes.
void AbandonConnection(TNewsState& state) {
  DropConnection(state);
  state.Session.ServerClosed = false;
}

// The server closed the connection during the connect (the user was told):
// nothing more is asked of it.
bool LostDuringConnect(TNewsState& state) {
  if (!state.Session.ServerClosed) return false;
  AbandonConnection(state);
  return true;
}

// The reason a TLS start failed, as the box and the log say it.
std::string TlsFailureText(const net::TTlsResult& result, const std::string& host) {
  switch (result.Failure) {
    case net::TTlsFailure::Expired:
      return "The news server's certificate has expired.";
    case net::TTlsFailure::NotYetValid:
      return "The news server's certificate is not valid yet.";
    case net::TTlsFailure::WrongName:
      return "The news server's certificate is for another name than " + host + ".";
    case net::TTlsFailure::UnknownIssuer:
      return "The news server's certificate comes from an unknown issuer.";
    case net::TTlsFailure::Untrusted:
      return "The news server's certificate was refused: " + result.Detail + ".";
    case net::TTlsFailure::Timeout:
      return "The news server did not finish the TLS handshake in time.";
    case net::TTlsFailure::Library:
      return "TLS could not be set up: " + result.Detail + ".";
    case net::TTlsFailure::Handshake:
    case net::TTlsFailure::Abandoned:
    case net::TTlsFailure::None:
      break;
  }
  return "The TLS handshake with the news server failed: " + result.Detail + ".";
}

// Ends a connect that must not go on in the clear, with the reason in the
// log and in a box.
void RefuseConnect(TNewsState& state, TConnectWait& wait, const std::string& text) {
  Progress(state, "*** " + text);
  AbandonConnection(state);
  wait.Close();
  ui::MessageBox(text + " The connection was closed.", ui::mfError | ui::mfOKButton);
}

// Starts TLS on the new connection; on failure the connect is refused.
bool StartTls(TNewsState& state, TConnectWait& wait, const std::string& host) {
  const net::TTlsResult result = state.Session.Conn->StartTls(host);
  if (result.Failure == net::TTlsFailure::Abandoned) {
    // Esc, or the program is ending: no box, as for any wait given up.
    Progress(state, "*** TLS with news server given up");
    AbandonConnection(state);
    return false;
  }
  if (!result.Ok()) {
    RefuseConnect(state, wait, TlsFailureText(result, host));
    return false;
  }
  Progress(state, "--- Connected with " + net::TcpTlsDescription(state.Session.Conn->Handle()));
  return true;
}

// RFC 4642: STARTTLS, the handshake, and the capabilities asked again. A
// server that offers STARTTLS and then fails it gets no plain session,
// with one exception: a server on this machine that declines before any
// handshake (INN lists STARTTLS even when it has no certificate, and
// answers 580) is used as it was before, since nobody else can listen in.
bool UpgradeToTls(TNewsState& state, TConnectWait& wait, const std::string& host) {
  net::TTlsResult tls;
  const nntp::TReply reply = nntp::StartTls(*state.Session.Conn, host, tls);
  if (LostDuringConnect(state)) return false;
  if (reply.Done()) return true;
  const bool answered = reply.Code != 0;
  if (answered && reply.Code == nntp::reply::ContinueWithTls) {
    if (tls.Failure == net::TTlsFailure::Abandoned) {
      // Esc, or the program is ending: no box, as for any wait given up.
      Progress(state, "*** TLS with news server given up");
      AbandonConnection(state);
    } else {
      RefuseConnect(state, wait, TlsFailureText(tls, host));
    }
    return false;
  }
  if ((reply.Code == nntp::reply::TlsNotPossible || reply.Code == nntp::reply::NotPermitted) &&
      NewsServerIsLocal(state))
    return true;
  RefuseConnect(state, wait,
                answered ? "The news server offers STARTTLS but refused it (" +
                               reply.Status.substr(0, QuotedReplyLength) + ")."
                         : std::string("The news server did not answer STARTTLS."));
  return false;
}

// The name did not resolve, or no address took the connection (refused,
// no route, timed out): what the cache holds is read offline. A wait the
// user gave up is no sign of a missing server.
void ServerUnreachable(TNewsState& state, TConnectWait& wait) {
  if (net::KernelStatus == net::StatusAbandoned) return;
  wait.Close();
  ReadOfflineWithoutServer(state);
}

}  // namespace

void SetDisconnectCloser(TNewsState& state, TDisconnectStep step, std::function<void()> closer) {
  state.DisconnectClosers[static_cast<size_t>(step)] = std::move(closer);
}

void Connect(TNewsState& state) {
  TConnectWait wait;
  nntp::TNntpConnection& conn = *state.Session.Conn;
  state.Session.ServerClosed = false;
  state.Session.Hooks.OnClosed = [&state] { OnServerClosed(state); };
  state.Session.Hooks.OnLostStep = [&state] { OnLostStep(state); };
  conn.SetHooks(&state.Session.Hooks);
  conn.SetLoginProvider(&state.Logins);
  Progress(state, "--- Attempting to resolve host name for news server...");
  // Setup refuses a bad port; a file edited by hand may still hold one.
  const auto server = config::ParseServerAddress(state.Stored.Params.NewsServer.Text());
  net::TConnectAddress address;
  if (!server || !net::TcpResolveName(server->Host, address.HostAddress)) {
    Progress(state, "*** Unable to resolve name of news server");
    if (server) ServerUnreachable(state, wait);
    return;
  }
  address.RemotePort = server->Port;
  address.SecondPort = 0;
  address.Protocol = 6;

  Progress(state, "--- Attempting to connect to news server...");
  if (!conn.Open(address)) {
    Progress(state, "*** Unable to connect to news server");
    ServerUnreachable(state, wait);
    return;
  }
  state.Session.ClearTextAgreed = false;
  state.Session.ServerHost = server->Host;
  net::TcpControl(conn.Handle(), ControlNormal);
  if (server->Tls && !StartTls(state, wait, server->Host)) return;

  net::TTcpAddress local = 0;
  const bool haveLocal = net::TcpGetLocalAddress(conn.Handle(), local);
  Progress(state, "");
  if (!haveLocal || !net::TcpAddressToName(local, state.Session.LocalHostName))
    state.Session.LocalHostName = state.Stored.Params.MailHost.Text();

  const nntp::TReply greeting = nntp::ReadGreeting(conn);
  if (greeting.Outcome != nntp::TOutcome::Done && greeting.Outcome != nntp::TOutcome::Refused)
    Progress(state, "*** The news server sent no greeting");
  if (greeting.Code == 0 || greeting.Status.size() <= 3 || greeting.Status[0] != '2') {
    // Refused: the connection is of no further use.
    AbandonConnection(state);
    return;
  }
  bool posting = greeting.Code == nntp::reply::PostingAllowed;

  // RFC 3977 5.2; a server without the command lists nothing. One that
  // does not answer at all, given up on in the retry box, is taken as the
  // greeting left it, as when it did not answer MODE READER: the user is
  // asked once, not once per command.
  const nntp::TReply capabilities = nntp::AskCapabilities(conn);
  if (LostDuringConnect(state)) return;
  if (capabilities.Outcome != nntp::TOutcome::GivenUp) {
    if (!conn.Encrypted() && conn.Capabilities.Has("STARTTLS") && !UpgradeToTls(state, wait, server->Host))
      return;

    // RFC 3977 5.3: servers that switch modes (INN among them) answer reader
    // commands only after MODE READER; its answer, when positive, is the one
    // that tells whether posting is allowed.
    const nntp::TReply mode = nntp::ModeReader(conn);
    if (LostDuringConnect(state)) return;
    if (conn.LoginDeclined) {
      AbandonConnection(state);
      return;
    }
    if (mode.Done()) posting = mode.Code == nntp::reply::PostingAllowed;
  }
  conn.PostingAllowed = posting;
  // The list of a server that switched modes is another one now.
  if (conn.Capabilities.Has("MODE-READER")) nntp::AskCapabilities(conn);
  if (LostDuringConnect(state)) return;
  if (!conn.LoggedIn && conn.Capabilities.HasArgument("AUTHINFO", "USER") && LoginKnown(state) &&
      !LogIn(state)) {
    if (!LostDuringConnect(state)) AbandonConnection(state);
    return;
  }
  if (!StartCompression(state)) {
    if (!LostDuringConnect(state)) AbandonConnection(state);
    return;
  }

  wait.Close();
  if (!conn.PostingAllowed)
    ui::MessageBox("Posting is not allowed from your address", ui::mfError | ui::mfOKButton);

  ui::TView::DisableCommands(config::ConnectCommands);
  ui::TView::EnableCommands(config::SessionCommands);
  if (state.Stored.Groups && state.Stored.Groups->Count() > 0)
    ui::TView::EnableCommands(config::GroupCommands);
  state.Session.Connected = true;
  SettleUnsettledPost(state);
  if (ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Broadcast(config::cmNewsGroups));
}

void Disconnect(TNewsState& state) {
  Progress(state, "--- Terminating session with news server...");
  nntp::TNntpConnection& conn = *state.Session.Conn;
  net::TcpControl(conn.Handle(), ControlClosing);
  nntp::Quit(conn);
  net::TcpControl(conn.Handle(), ControlNormal);
  DropConnection(state);
  for (const auto& closer : state.DisconnectClosers)
    if (closer) closer();
  ui::TView::DisableCommands({config::cmDisconnect, config::cmUnsubscribe, config::cmListAll,
                              config::cmScanGroups, config::cmCatchUp, config::cmArticleList,
                              config::cmCancelArticle, config::cmSupersede});
  ui::TView::EnableCommands(config::ConnectCommands);
  state.Session.Connected = false;
}

void EndLostSession(TNewsState& state) {
  if (!state.Session.ServerClosed) return;
  state.Session.ServerClosed = false;
  if (!state.Session.Connected) return;
  Disconnect(state);
  config::TStoreStatus saved = config::SaveGroupStore(state.Stored);
  if (!saved.Ok()) ui::MessageBox(saved.Message, ui::mfError | ui::mfOKButton);
}

}  // namespace news
