/*
 * Settles whether an article whose answer was lost reached the server. NoteUnsettledPost stores
 * host, Message-ID and groups in the session's one UnsettledPost slot, so a second note replaces
 * the first. SettleUnsettledPost later reads that slot, asks through FindPostedArticle, and
 * empties it only on a definite answer.
 */
#include "news/PostSettle.h"

#include "net/server/LogWindow.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"
#include "ui/widgets/MsgBox.h"

namespace news {

TPostFound FindPostedArticle(nntp::TNntpConnection& conn, std::string_view messageId) {
  const nntp::TReply reply = nntp::Stat(conn, messageId);
  if (reply.Done()) return TPostFound::Posted;
  // A refusal with another code proves nothing about the article, so it falls through to Unknown
  // instead of reporting the article as not posted.
  if (reply.Outcome == nntp::TOutcome::Refused && reply.Code == nntp::reply::NoSuchArticle)
    return TPostFound::NotPosted;
  return TPostFound::Unknown;
}

std::string PostedAfterAllText(std::string_view messageId, std::string_view groups) {
  return "The article " + std::string(messageId) + " to " + std::string(groups) +
         ", whose answer never came, was posted.";
}

std::string NotPostedText(std::string_view messageId) {
  return "The article " + std::string(messageId) +
         ", whose answer never came, was not posted: the server does not have it.";
}

std::string UnknownPostText(std::string_view why) {
  return "Whether the article was posted is not known (" + std::string(why) +
         ").  The server is asked for it at the next connection.";
}

void NoteUnsettledPost(TNewsState& state, std::string_view messageId, std::string_view groups) {
  state.Session.UnsettledPost = {state.Session.ServerHost, std::string(messageId), std::string(groups)};
  state.Log.WriteLine("*** No answer to the article " + std::string(messageId) +
                      "; whether it was posted is asked at the next connection");
}

void SettleUnsettledPost(TNewsState& state) {
  TUnsettledPost& post = state.Session.UnsettledPost;
  // Another server's lack of the article would prove nothing, so a note for a different host is
  // left untouched. Conn must be set once a note matches this host.
  if (!post.Pending() || post.Host != state.Session.ServerHost || !state.Session.Conn->IsOpen()) return;
  const TPostFound found = FindPostedArticle(*state.Session.Conn, post.MessageId);
  if (found == TPostFound::Unknown) {
    state.Log.WriteLine("*** Whether the article " + post.MessageId + " was posted is still not known");
    return;
  }
  // The note is moved out and the slot reset before the box opens, so the texts below use settled,
  // not post.
  const TUnsettledPost settled = std::move(post);
  post = {};
  if (found == TPostFound::Posted) {
    state.Log.WriteLine("--- Posted " + settled.MessageId + " to " + settled.Groups);
    ui::MessageBox(PostedAfterAllText(settled.MessageId, settled.Groups), ui::mfInformation | ui::mfOKButton);
  } else {
    state.Log.WriteLine("*** Not posted: " + settled.MessageId);
    ui::MessageBox(NotPostedText(settled.MessageId), ui::mfError | ui::mfOKButton);
  }
}

}  // namespace news
