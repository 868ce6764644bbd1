#pragma once
#include <cstddef>
#include <functional>

#include "net/tcp/TcpKernel.h"

// Opening and leaving the one news server session (commands cmConnect and
// cmDisconnect). Both run from the application's command dispatch and work
// on the run's state handed to them: the parameter record, the session of
// news/SessionState.h, and the connection log.
namespace news {

struct TNewsState;

// Resolves the parameter record's NewsServer, connects to its port (119, or 563 for
// nntps://, unless it names one) and, for nntps://, starts TLS; learns the
// local host's name and reads the greeting. Then asks the capabilities,
// upgrades a plain connection with STARTTLS when they offer it (a failed
// upgrade or certificate ends the connect with a box saying why), asks for
// reader mode, and logs in when the server takes AUTHINFO USER and a login
// is known without asking. On success the command sets switch to the
// connected state, Connected is set and the broadcast cmNewsGroups is
// queued. Every step and failure is logged. A server that cannot be
// reached (the name does not resolve, the connection is refused, finds no
// route or times out) leaves the subscribed groups the cache holds to be
// read offline (see ReadOfflineWithoutServer).
void Connect(TNewsState& state);

// Sends QUIT without waiting for the answer, closes the connection, forgets
// the session's capabilities and login (the password wiped), destroys the
// session's windows (see below), switches the command sets back and clears
// Connected.
void Disconnect(TNewsState& state);

// Ends a session whose server closed the connection, or whose conversation
// could not be brought back in step after a reply given up (the user was
// told: StoppedAnsweringText), as Disconnect does (its windows destroyed in
// order, the open article list merged), and saves the group store; the
// program goes on, not connected. Does nothing unless one of those
// happened. The application calls it between events, where no command
// still uses the session's windows.
void EndLostSession(TNewsState& state);
inline constexpr const char* StoppedAnsweringText =
    "The news server stopped answering in order.  The session with it ends.";

// The windows a disconnect destroys, in the order it destroys them: the
// article list's destruction still uses the news-groups window.
enum class TDisconnectStep { ArticleWindow, ServerList, ArticleList, NewsGroups };
inline constexpr size_t DisconnectSteps = 4;

// Each window's owner registers a routine that destroys its window if it
// is open (and does nothing otherwise). An empty routine clears the slot.
void SetDisconnectCloser(TNewsState& state, TDisconnectStep step, std::function<void()> closer);

}  // namespace news
