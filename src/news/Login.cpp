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

bool LoopbackCountsAsRemote = false;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The host of the connection; Setup may name another server meanwhile.
std::string ServerHost() {
  if (!Session.ServerHost.empty()) return Session.ServerHost;
  const auto server = config::ParseServerAddress(config::Params.NewsServer.Text());
  return server ? server->Host : std::string();
}

void Progress(std::string_view text) {
  net::WriteLogLine(text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

// A box of our own goes over no wait box of a connect.
uint16_t Ask(std::string_view text, uint16_t options) {
  if (!Session.Connected) config::CloseWaitBox();
  return ui::MessageBox(text, options);
}

std::string Quoted(const std::string& reply) { return reply.substr(0, QuotedReplyLength); }

// The ~/.netrc entry for the server; a file others can read is refused,
// and said so once a run.
TNetrcLookup NetrcLogin() {
  TNetrcLookup lookup = LookupNetrc(NetrcPath(), ServerHost());
  if (lookup.Outcome == TNetrcOutcome::Unsafe && !Session.NetrcWarned) {
    Session.NetrcWarned = true;
    Progress("*** ~/.netrc can be read by other users; its passwords are not used");
    Ask(NetrcUnsafeText, ui::mfError | ui::mfOKButton);
  }
  return lookup;
}

// Over a plain connection to another machine, a password goes out only
// after the user agreed (once a session).
bool MaySendInTheClear() {
  if (net::TcpIsEncrypted(Session.NewsConn)) return true;
  if (NewsServerIsLocal()) return true;
  if (Session.ClearTextAgreed) return true;
  const uint16_t answer =
      Ask("The connection to the news server is not encrypted. Send your password in the clear?",
          ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton);
  Session.ClearTextAgreed = answer == ui::cmYes;
  return Session.ClearTextAgreed;
}

enum class TAuthAnswer { Accepted, Refused, Failed };

TAuthAnswer Judge(const std::string& reply, bool abandoned) {
  if (abandoned) return TAuthAnswer::Failed;
  if (StartsWith(reply, "281")) return TAuthAnswer::Accepted;
  // RFC 4643 2.3.1: rejected, out of sequence, not permitted.
  if (StartsWith(reply, "481") || StartsWith(reply, "482") || StartsWith(reply, "502"))
    return TAuthAnswer::Refused;
  return TAuthAnswer::Failed;
}

// AUTHINFO USER, and PASS when the server asks for it.
TAuthAnswer Authenticate(const std::string& user, const sys::TSecret& password, std::string& reply) {
  net::ServerWriteLine("AUTHINFO USER " + user, net::CommandLineFlags);
  bool abandoned = net::ServerReadLine(reply, false) != net::TReadOutcome::Line;
  if (abandoned || !StartsWith(reply, "381")) return Judge(reply, abandoned);
  net::ServerWriteSecretLine("AUTHINFO PASS", password, net::CommandLineFlags);
  abandoned = net::ServerReadLine(reply, false) != net::TReadOutcome::Line;
  return Judge(reply, abandoned);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool Decline() {
  Session.LoginDeclined = true;
  return false;
}

}  // namespace

void SetLoopbackCountsAsRemote(bool remote) { LoopbackCountsAsRemote = remote; }

bool NewsServerIsLocal() { return net::TcpPeerIsLoopback(Session.NewsConn) && !LoopbackCountsAsRemote; }

bool LoginKnown() {
  if (!Session.LoginUser.empty() && !Session.LoginPassword.Empty()) return true;
  return NetrcLogin().Outcome == TNetrcOutcome::Found;
}

bool LogIn() {
  if (Session.LoginDeclined) return false;
  // RFC 8054 7: a secret sent through the compressor can leak by the size
  // of what follows it.
  if (net::TcpIsCompressed(Session.NewsConn)) {
    Progress("*** No password sent over a compressed connection; not logged in");
    return Decline();
  }
  if (!MaySendInTheClear()) {
    Progress("*** No password sent in the clear; not logged in");
    return Decline();
  }

  std::string user = Session.LoginUser;
  sys::TSecret password(Session.LoginPassword.View());
  if (user.empty() || password.Empty()) {
    TNetrcLookup netrc = NetrcLogin();
    user = netrc.Login;
    password = std::move(netrc.Password);
  }
  const std::string host = ServerHost();
  bool ask = user.empty() || password.Empty();
  for (;;) {
    if (ask) {
      if (!Session.Connected) config::CloseWaitBox();
      if (RunServerLogin(host, user, password) != ui::cmOK) {
        Progress("*** Login to news server cancelled");
        return Decline();
      }
      // No user, no login: the dialog again.
      if (user.empty()) {
        if (ui::TProgram::Application) ui::TProgram::Application->Tone(RefusedToneHz, RefusedToneMs);
        continue;
      }
    }
    ask = true;
    if (HasLineBreak(user) || HasLineBreak(password.View())) {
      Ask("A line break cannot be part of a login.", ui::mfError | ui::mfOKButton);
      password.Clear();
      continue;
    }
    std::string reply;
    const TAuthAnswer answer = Authenticate(user, password, reply);
    if (answer == TAuthAnswer::Accepted) {
      Session.LoggedIn = true;
      Session.LoginUser = user;
      Session.LoginPassword = std::move(password);
      Progress("--- Logged in as " + user);
      // RFC 4643 2.5.1: the list may change after a login.
      Session.Capabilities = AskCapabilities();
      if (Session.Capabilities.Known) Session.PostingAllowed = Session.Capabilities.Has("POST");
      return true;
    }
    Session.LoginPassword.Clear();
    password.Clear();
    if (answer == TAuthAnswer::Refused) {
      Progress("*** Login to news server refused: " + reply);
      Ask("The news server refused the login (" + Quoted(reply) + ").", ui::mfError | ui::mfOKButton);
      continue;
    }
    if (net::Conversation.ReadAbandoned) {
      Progress("*** Login to news server given up");
    } else {
      Progress("*** Login to news server failed: " + reply);
      Ask("Login to the news server failed (" + Quoted(reply) + ").", ui::mfError | ui::mfOKButton);
    }
    return Decline();
  }
}

bool LoginToRepeat(const std::string& reply) {
  if (!StartsWith(reply, "480")) return false;
  if (LogIn()) return true;
  // A session that is up ends once the command that met the 480 is done;
  // a connect in progress drops its connection itself.
  // A server that closed the connection ends the session on its own path.
  if (Session.Connected && Session.LoginDeclined && !Session.ServerClosed && ui::TProgram::Application)
    ui::TProgram::Application->PutProgramEvent(ui::TEvent::Command(config::cmDisconnect));
  return false;
}

net::TReadOutcome SendCommand(std::string_view command, std::string& reply) {
  net::ServerWriteLine(command, net::CommandLineFlags);
  net::TReadOutcome outcome = net::ServerReadLine(reply, false);
  if (outcome == net::TReadOutcome::Line && LoginToRepeat(reply)) {
    net::ServerWriteLine(command, net::CommandLineFlags);
    outcome = net::ServerReadLine(reply, false);
  }
  return outcome;
}

}  // namespace news
