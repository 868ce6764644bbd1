#pragma once
#include <optional>
#include <string>

#include "nntp/Connection.h"

// Logging in to the news server (RFC 4643, AUTHINFO USER and PASS), at
// connect time or when a command is answered 480: the library sends the
// commands; the logins come from here.
namespace news {

struct TNewsState;

// The logins of the news connection: this session's own when one was
// accepted already, else the one ~/.netrc holds for the server, else what
// the user types in the "Server Login" dialog. Over a plain connection to
// anything but this machine the user is asked, once a session, before a
// password goes out in the clear. A refused login (481, 482, 502) is
// reported and the dialog offered again; one accepted is logged as "---
// Logged in as USER". Once a session is up, a login the user turned down
// (or one that failed) ends it as soon as the running command returns
// (cmDisconnect is queued).
class TWindowLogins : public nntp::TLoginProvider {
 public:
  explicit TWindowLogins(TNewsState& state) : State(state) {}
  std::optional<nntp::TLogin> Login(nntp::TNntpConnection& Conn, const nntp::TReply* Refusal) override;
  void LoggedIn(nntp::TNntpConnection& Conn, const std::string& User) override;
  void LoginFailed(nntp::TNntpConnection& Conn, const nntp::TReply& Reply) override;
  // A new run of the session: no user tried yet.
  void Forget() { LastUser.clear(); }

 private:
  TNewsState& State;
  // The user last tried, offered again in the dialog after a refusal.
  std::string LastUser;
};

// Logs in on the news connection through the session's logins. True once
// the server accepted one; false when the user cancelled or the server
// answered otherwise (the connection then counts as declined and the
// session cannot go on).
bool LogIn(TNewsState& state);

// A login is at hand without asking: this session's, or ~/.netrc's for the
// server (a ~/.netrc that others can read is refused with a message, once
// a run).
bool LoginKnown(TNewsState& state);

// The news server runs on this machine (its address is a loopback one):
// nobody else sees the connection, so a password may go in the clear
// without asking, and a server that offers STARTTLS but cannot start it
// may be used unencrypted.
bool NewsServerIsLocal(TNewsState& state);

}  // namespace news
