#pragma once
#include <string>
#include <string_view>

#include "net/server/ServerLine.h"

// Logging in to the news server (RFC 4643, AUTHINFO USER and PASS), at
// connect time or when a command is answered 480.
namespace news {

// Logs in on the news connection. The login is this session's own when
// one was accepted already, else the one ~/.netrc holds for the server,
// else what the user types in the "Server Login" dialog. Over a plain
// connection to anything but this machine the user is asked, once a
// session, before a password goes out in the clear. A refused login (481, 482, 502)
// is reported and the dialog offered again. True once the server accepted
// it: the connection log says "--- Logged in as USER", the capabilities are
// asked again and posting follows them. False when the user cancelled or
// the server answered otherwise: Session.LoginDeclined is then set and the
// session cannot go on.
bool LogIn();

// A login is at hand without asking: this session's, or ~/.netrc's for the
// server (a ~/.netrc that others can read is refused with a message, once
// a run).
bool LoginKnown();

// The reply to a command the caller just sent: when it is 480, logs in and
// returns true, and the caller sends its command again. False for any
// other reply, and when no login came about; the reply then stands as the
// command's failure. Once a session is up, a login the user cancelled ends
// it as soon as the running command returns (cmDisconnect is queued).
bool LoginToRepeat(const std::string& reply);

// Sends Command and reads the first line of its reply into Reply; when
// that is 480, logs in and sends the command once more. The way commands
// that a server may guard with a login (GROUP, ARTICLE, POST, LIST ...)
// are sent.
net::TReadOutcome SendCommand(std::string_view command, std::string& reply);

// The news server runs on this machine (its address is a loopback one):
// nobody else sees the connection, so a password may go in the clear
// without asking, and a server that offers STARTTLS but cannot start it
// may be used unencrypted.
bool NewsServerIsLocal();

// Tests only: treats a loopback peer as a remote host, so that what
// happens with a remote one can be seen.
void SetLoopbackCountsAsRemote(bool remote);

}  // namespace news
