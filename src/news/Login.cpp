#include "news/Login.h"

#include "config/Commands.h"
#include "config/ServerAddress.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/LoginDialog.h"
#include "news/Netrc.h"
#include "news/SessionState.h"
#include "ui/core/Event.h"
#include "ui/core/Program.h"
#include "ui/widgets/MsgBox.h"

namespace news {

namespace {

// The most of a server's reply that a box quotes.
constexpr size_t QuotedReplyLength = 60;

// The tone of a login dialog left without a user.
constexpr int RefusedToneHz = 500;
constexpr int RefusedToneMs = 300;

// The host of the connection; Setup may name another server meanwhile.
std::string ServerHost(TNewsState& state) {
  if (!state.Session.ServerHost.empty()) return state.Session.ServerHost;
  const auto server = config::ParseServerAddress(state.Stored.Params.NewsServer.Text());
  return server ? server->Host : std::string();
}

void Progress(TNewsState& state, std::string_view text) {
  state.Log.WriteLine(text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

// A box of our own goes over no wait box of a connect.
uint16_t Ask(TNewsState& state, std::string_view text, uint16_t options) {
  if (!state.Session.Connected) config::CloseWaitBox();
  return ui::MessageBox(text, options);
}

std::string Quoted(const std::string& reply) { return reply.substr(0, QuotedReplyLength); }

// The ~/.netrc entry for the server; a file others can read is refused,
// and said so once a run.
TNetrcLookup NetrcLogin(TNewsState& state) {
  TNetrcLookup lookup = LookupNetrc(NetrcPath(), ServerHost(state));
  if (lookup.Outcome == TNetrcOutcome::Unsafe && !state.Session.NetrcWarned) {
    state.Session.NetrcWarned = true;
    Progress(state, "*** ~/.netrc can be read by other users; its passwords are not used");
    Ask(state, NetrcUnsafeText, ui::mfError | ui::mfOKButton);
  }
  return lookup;
}

// Over a plain connection to another machine, a password goes out only
// after the user agreed (once a session).
bool MaySendInTheClear(TNewsState& state) {
  if (state.Session.Conn->Encrypted()) return true;
  if (NewsServerIsLocal(state)) return true;
  if (state.Session.ClearTextAgreed) return true;
  const uint16_t answer =
      Ask(state, "The connection to the news server is not encrypted. Send your password in the clear?",
          ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton);
  state.Session.ClearTextAgreed = answer == ui::cmYes;
  return state.Session.ClearTextAgreed;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// No login came about. A session that is up ends once the command that met
// the 480 is done; a connect in progress drops its connection itself, and
// a server that closed the connection ends the session on its own path.
std::optional<nntp::TLogin> Declined(TNewsState& state) {
  if (state.Session.Connected && !state.Session.ServerClosed && ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Command(config::cmDisconnect));
  return std::nullopt;
}

}  // namespace

bool NewsServerIsLocal(TNewsState& state) {
  return net::TcpPeerIsLoopback(state.Session.Conn->Handle()) && !state.Session.LoopbackCountsAsRemote;
}

bool LoginKnown(TNewsState& state) {
  if (!state.Session.Conn->LoginUser.empty() && !state.Session.Conn->LoginPassword.Empty()) return true;
  return NetrcLogin(state).Outcome == TNetrcOutcome::Found;
}

bool LogIn(TNewsState& state) {
  state.Session.Conn->SetLoginProvider(&state.Logins);
  return state.Session.Conn->LogIn();
}

std::optional<nntp::TLogin> TWindowLogins::Login(nntp::TNntpConnection& conn, const nntp::TReply* refusal) {
  // RFC 8054 7: a secret sent through the compressor can leak by the size
  // of what follows it.
  if (net::TcpIsCompressed(conn.Handle())) {
    Progress(State, "*** No password sent over a compressed connection; not logged in");
    return Declined(State);
  }
  if (!MaySendInTheClear(State)) {
    Progress(State, "*** No password sent in the clear; not logged in");
    return Declined(State);
  }
  std::string user;
  sys::TSecret password;
  bool ask = true;
  if (refusal) {
    Progress(State, "*** Login to news server refused: " + refusal->Status);
    Ask(State, "The news server refused the login (" + Quoted(refusal->Status) + ").",
        ui::mfError | ui::mfOKButton);
    user = LastUser;
  } else {
    user = conn.LoginUser;
    password = sys::TSecret(conn.LoginPassword.View());
    if (user.empty() || password.Empty()) {
      TNetrcLookup netrc = NetrcLogin(State);
      user = netrc.Login;
      password = std::move(netrc.Password);
    }
    ask = user.empty() || password.Empty();
  }
  const std::string host = ServerHost(State);
  for (;;) {
    if (ask) {
      if (!State.Session.Connected) config::CloseWaitBox();
      if (RunServerLogin(host, user, password) != ui::cmOK) {
        Progress(State, "*** Login to news server cancelled");
        return Declined(State);
      }
      // No user, no login: the dialog again.
      if (user.empty()) {
        if (ui::TProgram::Application) ui::TProgram::Application->Tone(RefusedToneHz, RefusedToneMs);
        continue;
      }
    }
    ask = true;
    if (HasLineBreak(user) || HasLineBreak(password.View())) {
      Ask(State, "A line break cannot be part of a login.", ui::mfError | ui::mfOKButton);
      password.Clear();
      continue;
    }
    LastUser = user;
    return nntp::TLogin{std::move(user), std::move(password)};
  }
}

void TWindowLogins::LoggedIn(nntp::TNntpConnection&, const std::string& user) {
  Progress(State, "--- Logged in as " + user);
}

void TWindowLogins::LoginFailed(nntp::TNntpConnection&, const nntp::TReply& reply) {
  if (reply.Outcome == nntp::TOutcome::Refused) {
    Progress(State, "*** Login to news server failed: " + reply.Status);
    Ask(State, "Login to the news server failed (" + Quoted(reply.Status) + ").",
        ui::mfError | ui::mfOKButton);
  } else {
    Progress(State, "*** Login to news server given up");
  }
  Declined(State);
}

}  // namespace news
