#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cache/HeaderCache.h"
#include "cache/NumberSet.h"
#include "config/StoredState.h"
#include "net/server/LogWindow.h"
#include "net/server/ServerHooks.h"
#include "news/ArticleRec.h"
#include "news/HeaderPasses.h"
#include "news/Login.h"
#include "news/Scoring.h"
#include "news/Session.h"
#include "nntp/Connection.h"
#include "ui/editor/Editor.h"

// The news subsystem's application-wide values. Each family lives in one
// object; start-up resets each object as a whole, and so can a test.
namespace news {

// The longest parent References value kept for a follow-up: more than a
// header line holds, so that the follow-up can drop ids from the middle.
inline constexpr size_t MaxParentReferences = 8192;

class TArticleWindow;
class TArticleListDialog;
class TArticleListBox;
class TNewsGroupsWindow;
class TGroupListBox;
class TServerGroupsDialog;
class TServerListBox;

// An article sent whose answer never came because the connection ended
// first: the next connection to its server asks for it (news/PostSettle.h).
struct TUnsettledPost {
  std::string Host;  // the server it was sent to, as Setup named it then
  std::string MessageId;
  std::string Groups;
  bool Pending() const { return !MessageId.empty(); }
};

// The news server session.
struct TSessionState {
  // A news server session is open (from a successful greeting to the next
  // disconnect).
  bool Connected = false;
  // The server group list window is open.
  bool ServerListOpen = false;
  // Set at each connect; used in Path headers, Message-IDs and HELO.
  std::string LocalHostName;
  // The news server connection, with what it learnt (capabilities,
  // posting, the login). Open from a connect to the next disconnect;
  // a command sent while it is closed comes back closed.
  std::unique_ptr<nntp::TNntpConnection> Conn = std::make_unique<nntp::TNntpConnection>();
  // Where the session's conversations log, ask when a reply is late, and
  // tell that the server hung up; Verbose is the verbose log switch.
  net::TServerHooks Hooks;
  // The server closed the connection, or the conversation could not be
  // brought back in step; the user was told, and an open session ends at
  // the event loop's next quiet moment (EndLostSession).
  bool ServerClosed = false;
  // The host the connection was opened to, as Setup named it then: logins
  // go by it, not by a server Setup may have named since.
  std::string ServerHost;
  // The user agreed to send a password over this plain connection to a
  // host that is not this machine; forgotten when the session ends, so
  // another session, to this server or another, asks again.
  bool ClearTextAgreed = false;
  // Kept across sessions, one at a time (a later one takes the place of an
  // earlier one); settled at the next connect to its server.
  TUnsettledPost UnsettledPost;
  // Tests: a server on this machine counts as remote, so the plain-password
  // question comes up as it would for one elsewhere.
  bool LoopbackCountsAsRemote = false;
  // The message about a ~/.netrc that others can read was shown this run.
  bool NetrcWarned = false;
  // The message about a Cancel-Lock secret that cannot be used was shown
  // this run.
  bool CancelSecretWarned = false;
};

// The article list, the article window and the composition in it.
struct TArticleState {
  // The article list window of a group is open.
  bool ArticleListOpen = false;
  // The articles of the open group (being fetched, or shown in the list
  // window); null while no list exists.
  std::unique_ptr<TArticleCollection> Articles;
  // How many articles of the open list the score file killed: they are
  // not listed and count as read.
  int KilledArticles = 0;
  // How much of its group the open list holds (the window's title says
  // when Max Articles or memory cut it short).
  TListCut ListCut;
  // The one article list window and its list box while it is open.
  TArticleListDialog* ArticleListDialog = nullptr;
  TArticleListBox* ArticleListBox = nullptr;
  // The group whose articles the window lists (the one focused in the
  // news-groups window when it opened).
  config::TGroupRec* ArticleListGroup = nullptr;
  // The exact read marks of the group being listed, and its entry in the
  // header cache (0: the cache has none); the merge stores them there.
  cache::TNumberSet ReadMarks;
  const config::TGroupRec* CachedGroup = nullptr;
  int64_t CachedGroupId = 0;
  // The list came from the cache alone, without a server.
  bool OfflineList = false;
  // An article window (reading or composing) is open.
  bool ArticleWindowOpen = false;
  // The article window opened last; the save, print, post and mail
  // commands act on it.
  TArticleWindow* CurrentArticleWindow = nullptr;
  // Scan Groups is looking for the first group with unread articles.
  bool ScanningGroups = false;
  // What the server was found to offer for lists this run (XHDR, the
  // overview).
  THeaderSupport Headers;
  // The window holds a follow-up prepared from the article read.
  bool FollowUpPrepared = false;
  // The window was opened blank by Compose.
  bool NewArticleWindow = false;
  // Composition fields; each is cut to its limit where it is set.
  std::string ComposeSubject;   // 80
  std::string ComposeGroups;    // 255
  std::string ParentMessageId;  // 80
  std::string ParentFrom;       // 80
  // The parent's References, unfolded (whole ids only).
  std::string ParentReferences;  // MaxParentReferences
  // The parent's Followup-To ("poster": answers go by mail) and Reply-To
  // (where mail to its author goes, over From).
  std::string ParentFollowupTo;  // 255
  std::string ParentReplyTo;     // 255
  std::string MailToUser;        // 64
  std::string MailToHost;        // 64
  // The distribution last given in the Post dialog, when a post failed,
  // or that a postponed article had; empty: the default.
  std::string ComposeDistribution;
  // The composition replaces this article of the user's own (Supersede);
  // empty otherwise.
  std::string SupersedesId;
  // What became of the composition in the article window: empty until the
  // server accepted it (240), then the Message-ID and the groups it went
  // out with (the last time, when it was posted again). A composition that
  // starts, and the window's closing, clear it.
  std::string PostedMessageId;
  std::string PostedGroups;
  bool CompositionPosted() const { return !PostedMessageId.empty(); }
  // The postponed article's file the composition came from or was kept
  // in; empty when it has none. Posting or mailing it removes the file.
  std::string PostponedFile;
  // A keep of the composition that fails may say so in a box: not while
  // the program's windows are being taken down.
  bool PostponedBoxes = true;
};

// The news subsystem's state for one run: what the state files hold, the
// server session and the reading. The application owns the one of a run
// and hands it down by reference.
struct TNewsState {
  explicit TNewsState(config::TStoredState& stored) : Stored(stored) { Session.Hooks.LogTo = &Log; }
  // What the members leave behind as they go writes to no log.
  ~TNewsState() { Session.Hooks.LogTo = nullptr; }
  TNewsState(const TNewsState&) = delete;
  TNewsState& operator=(const TNewsState&) = delete;
  config::TStoredState& Stored;
  TSessionState Session;
  TArticleState Reading;
  // The news-groups window and its list while the window exists (see
  // news/NewsGroupsWindow.h); the focused group is the one the group
  // commands work on.
  TNewsGroupsWindow* NewsGroupsWindow = nullptr;
  TGroupListBox* NewsGroupsList = nullptr;
  // The server's group list window and its list box while it is open.
  TServerGroupsDialog* ServerGroupsWindow = nullptr;
  TServerListBox* ServerListBox = nullptr;
  // Tests: the pause that keeps Save List's status-line notice on the
  // screen; null is the real wait.
  void (*NoticePause)(int milliseconds) = nullptr;
  // Where the news connection's logins come from.
  TWindowLogins Logins{*this};
  // What a disconnect destroys, by TDisconnectStep; the windows' owners
  // register them.
  std::array<std::function<void()>, DisconnectSteps> DisconnectClosers;
  // The score file as last read and the scorer made of it.
  TLoadedScores Scores;
  // What the run's editors share (the question hook, the clipboard, the
  // search texts); every editor the reader makes gets it.
  ui::TEditorShare Editors;
  // The header cache of the run; null when none is kept (see
  // news/GroupCache.h).
  std::unique_ptr<cache::THeaderCache> Cache;
  // Keeps the composition in the article window as a postponed article
  // when it changed since it was last kept, posted or mailed; false when
  // that failed (and was said). Set by the application; the article
  // window calls it before it goes.
  std::function<bool()> KeepComposition;
  // Unread All is fetching the open list anew: what the list holds is not
  // yet a whole list and must not be merged.
  bool ArticleListRefilling = false;
  // The connection log of the run: the conversations (through
  // Session.Hooks), the stores, scoring and the cache write to it.
  net::TConnectionLog Log;
};

// Resets every news value (start-up does this).
inline void ClearSessionState(TNewsState& state) {
  state.Session = {};
  state.Session.Hooks.LogTo = &state.Log;
  state.Reading = {};
  state.Logins.Forget();
}

}  // namespace news
