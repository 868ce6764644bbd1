#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compose/CancelLock.h"
#include "compose/SendDialogs.h"
#include "sys/Clock.h"

namespace ui {
class TDialog;
class TEditor;
}  // namespace ui
namespace config {
struct TStoredState;
}
namespace news {
struct TNewsState;
}

// Posting the text being composed to the news server (command cmPost).
namespace compose {

// What a post carries beyond the dialog's values: its own Message-ID and
// Cancel-Lock, and when it supersedes an article of the user's own, that
// article's id and the key that opens its lock.
struct TPostIdentity {
  std::string MessageId;
  std::string CancelLock;  // "sha256:...", or empty when there is no secret
  std::string Supersedes;  // empty unless it replaces an article
  std::string CancelKey;   // for Supersedes
};

// The header lines of an article, in the order they are sent, from the
// dialog's values, the parameter record, the session and the composition
// fields (References from the parent's); lineCount is the Lines header's
// value. With mime (SendsAsMime of the text) values that are not ASCII go
// as encoded words and the MIME header lines come before User-Agent.
std::vector<std::string> PostHeaderLines(news::TNewsState& state, const TPostDialogRec& fields,
                                         const sys::TDateTime& when, const TPostIdentity& identity,
                                         size_t lineCount, bool mime = false);

// RFC 5537 5.3: the header of the article that cancels target (posted to
// the groups it was in, Newsgroups value groups), with its Cancel-Key;
// identity.MessageId is the cancel's own id.
std::vector<std::string> CancelHeaderLines(news::TNewsState& state, std::string_view groups,
                                           std::string_view target, const sys::TDateTime& when,
                                           const TPostIdentity& identity, size_t lineCount);

// The log line of an accepted post: "--- Posted <id> to GROUPS".
std::string PostedLogLine(std::string_view messageId, std::string_view groups);

// The composition was accepted as messageId in groups: the composition's
// posted state (the reading state's PostedMessageId, PostedGroups) is set, the
// connection log says so and the window's title shows it (when window is
// the article window).
void RecordPosted(news::TNewsState& state, std::string_view messageId, std::string_view groups);

// What the title of a composition window starts with once it was posted.
inline constexpr const char* PostedTitlePrefix = "Posted: ";

// The Cancel-Lock secret from its file (made on first use). One that
// cannot be used is told in a box: every time when required (cancel,
// supersede), else once a run (the post then goes without a lock).
TCancelSecret PostingSecret(news::TNewsState& state, bool required);

// A new article's identity at when: a new Message-ID, its Cancel-Lock when
// the secret is Ready, and for supersedes (when not empty) that id and its
// Cancel-Key.
TPostIdentity IdentityFor(const config::TStoredState& stored, const sys::TDateTime& when,
                          const TCancelSecret& secret, std::string_view supersedes);

// What became of an article sent after POST's 340.
enum class TSendResult {
  Posted,     // accepted (240), or found on the server after its answer was given up
  Refused,    // another answer; Reason is the server's line
  NotPosted,  // its answer was given up, and the server does not have it
  Unknown,    // no answer, and none to STAT either; Reason says why
};
struct TSent {
  TSendResult Result = TSendResult::Unknown;
  std::string Reason;
};

// After POST's 340: sends header, the empty line, text and ".", and reads
// the reply. An answer given up is settled by asking the server for
// messageId (STAT, once the conversation is back in step). When it stays
// unknown, or the connection ended first, the article is noted for the
// next connection to the server (news::NoteUnsettledPost, under groups).
TSent SendArticleText(news::TNewsState& state, const std::vector<std::string>& header,
                      const std::vector<std::string>& text, std::string_view messageId,
                      std::string_view groups);

// The question on posting a composition already posted (the default
// answer is No).
inline constexpr const char* PostAgainText = "This article was posted already. Post it again?";

// Whether an article with these dialog values and this text goes as MIME:
// its body and signature lines, subject, organization and the user's name.
bool PostsAsMime(const config::TStoredState& stored, const TPostDialogRec& fields,
                 const std::vector<std::string>& text);

// Command cmPost for the text of editor: asks first when the composition
// was posted already, and offers mail when the parent's Followup-To says
// "poster"; then sends POST, asks for the groups, subject and
// distribution, and sends the header block (with a Cancel-Lock made from
// the secret file), the text and the signature. An accepted post is
// recorded (RecordPosted) and a box says so. The text stays as it was
// whatever happens; every failure is shown in a box. Does nothing without
// an editor.
void PostArticle(news::TNewsState& state, const ui::TEditor* editor);

}  // namespace compose
