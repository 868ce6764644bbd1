/*
 * Cancels one of the user's own articles by posting a cancel message for it. CancelArticle drives
 * the whole course: ChooseTarget fills a TArticleHead from the posted composition, the open
 * article's text or the server's HEAD reply, RefusalFor checks it, and after the user's yes the
 * cancel is sent over the session's connection. HeadLinesOf and HeadLines both give unfolded
 * header lines, which HeadOf turns into fields. Whatever can refuse or needs the user is settled
 * before BeginPost, because after that the server waits for an article.
 */
#include "compose/CancelArticle.h"

#include <cctype>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "compose/FollowUp.h"
#include "compose/MailArticle.h"
#include "compose/PostArticle.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "news/ArticleList.h"
#include "news/ArticleWindow.h"
#include "news/Login.h"
#include "news/PostSettle.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "sys/Clock.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/MsgBox.h"

namespace compose {
namespace {

// Header lines of HEAD longer than this are cut; no field taken here is
// near it.
constexpr size_t MaxHeadLine = 4096;
// A HEAD reply that never ends is read no further than this.
constexpr int MaxHeadLines = 2000;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

void ErrorBox(const std::string& text) { ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

// The header of article number of the current group, by HEAD on conn;
// empty lines when the server would not give it.
std::vector<std::string> HeadLines(nntp::TNntpConnection& conn, int32_t number) {
  // Folded lines joined; past MaxHeadLines the rest is read off.
  class TFolded : public nntp::TLineSink {
   public:
    bool Line(std::string_view line, bool) override {
      // Counts lines as they arrive, folded ones included, so joining does not stretch the limit:
      // 2000 are taken and the next one returns false.
      if (taken_++ >= MaxHeadLines) return false;
      if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !Lines.empty())
        Lines.back() += line;
      else
        Lines.emplace_back(line);
      return true;
    }
    std::vector<std::string> Lines;

   private:
    int taken_ = 0;
  } folded;
  nntp::TReadOptions options;
  options.Sink = &folded;
  options.JoinUpTo = MaxHeadLine;
  // The reply itself is not looked at; a failure shows in that no lines reached the sink, which
  // ChooseTarget tests. folded must outlive this call, as options holds only its address.
  nntp::Head(conn, std::to_string(number), options);
  return std::move(folded.Lines);
}

// The article the command acts on.
bool ChooseTarget(news::TNewsState& state, TArticleHead& head) {
  const news::TArticleState& reading = state.Reading;
  const news::TArticleWindow* window = reading.CurrentArticleWindow;
  // An open editor takes precedence over the highlighted article. If it holds neither a posted
  // composition nor a read-only text, the command ends here rather than fall back to the list,
  // which could cancel an article the user is not looking at.
  if (window && window->Editor) {
    if (reading.CompositionPosted()) {
      const config::TNewsParams& p = state.Stored.Params;
      head.MessageId = reading.PostedMessageId;
      head.Newsgroups = reading.PostedGroups;
      // From comes from the present parameters, the same ones RefusalFor compares it with; Subject
      // and References stay empty on this path.
      head.From = p.MailUser.Text() + "@" + p.MailHost.Text();
      return true;
    }
    if (window->ReadOnly()) {
      head = HeadOf(HeadLinesOf(window->WholeText()));
      return true;
    }
    ErrorBox("This article has not been posted: there is nothing to cancel.");
    return false;
  }
  const news::TArticleRec* article = news::FocusedArticle(state);
  if (!article) {
    ErrorBox("Read or highlight the article to cancel first.");
    return false;
  }
  // Conn is used without a test here, so a caller must have made sure of the connection, as
  // CancelArticle does first.
  const std::vector<std::string> lines = HeadLines(*state.Session.Conn, article->Number);
  if (lines.empty()) {
    ErrorBox("The server did not give the article's header.");
    return false;
  }
  head = HeadOf(lines);
  return true;
}

}  // namespace

std::vector<std::string> HeadLinesOf(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    // An empty line ends the header, so body text that looks like a field is not read; a text that
    // begins with an empty line gives no lines.
    if (end == at) break;
    const std::string_view line = text.substr(at, end - at);
    // The line end goes but the leading blank stays: "A: 1", CR LF, " b" becomes "A: 1 b". A
    // folded line with nothing before it is kept as a line of its own.
    if ((line[0] == ' ' || line[0] == '\t') && !lines.empty())
      lines.back() += line;
    else
      lines.emplace_back(line);
    // At the end of the text this moves one past its size, which ends the loop; substr at exactly
    // the size is allowed and gives an empty view.
    at = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

TArticleHead HeadOf(const std::vector<std::string>& lines) {
  TArticleHead head;
  // Names are in lower case because the name read is lowered before the comparison. The first
  // value that is not empty wins, and later fields of the same name are ignored.
  const std::pair<const char*, std::string TArticleHead::*> fields[] = {
      {"message-id", &TArticleHead::MessageId},
      {"from", &TArticleHead::From},
      {"newsgroups", &TArticleHead::Newsgroups},
      {"subject", &TArticleHead::Subject},
      {"references", &TArticleHead::References}};
  for (const std::string& line : lines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(line.substr(0, colon));
    for (const auto& [fieldName, member] : fields)
      if (name == fieldName && (head.*member).empty()) head.*member = Trimmed(line.substr(colon + 1));
  }
  // The cancel names the id alone, and its key is made of the id alone:
  // text around it would make a key that opens nothing.
  if (const std::vector<std::string> ids = MessageIds(head.MessageId); ids.size() == 1)
    head.MessageId = ids[0];
  // With no id or several, MessageId keeps its raw text, and RefusalFor turns the article down by
  // counting the ids again.
  return head;
}

bool IsOwnAddress(std::string_view from, std::string_view mailUser, std::string_view mailHost) {
  const TMailAddress address = MailAddressOf(from);
  // The host is compared without regard to case, the user exactly, as the part before the "@" may
  // be case-sensitive in mail. An empty mailUser owns nothing, so an unset parameter cannot match
  // a From without a user.
  return !mailUser.empty() && address.User == mailUser && Lower(address.Host) == Lower(mailHost);
}

std::string RefusalFor(const config::TStoredState& stored, const TArticleHead& head, std::string_view doing) {
  const config::TNewsParams& p = stored.Params;
  // An empty result means the article may be acted on. Ownership is tested first, so someone
  // else's article gets that answer even if its header lacks other fields; doing completes the
  // sentence, as "cancelled" does here.
  if (!IsOwnAddress(head.From, p.MailUser.Text(), p.MailHost.Text()))
    return "This article is from " + (head.From.empty() ? std::string("nobody named") : head.From) +
           ", not from you (" + p.MailUser.Text() + "@" + p.MailHost.Text() +
           "): only your own articles can be " + std::string(doing) + ".";
  if (MessageIds(head.MessageId).size() != 1) return "This article has no Message-ID.";
  if (head.Newsgroups.empty()) return "This article names no newsgroups.";
  return {};
}

std::string CancelQuestion(std::string_view messageId) {
  return "Cancel your article " + std::string(messageId) + "? It is removed from the server.";
}

void CancelArticle(news::TNewsState& state) {
  if (!state.Session.Connected) return;
  TArticleHead head;
  if (!ChooseTarget(state, head)) return;
  if (const std::string refusal = RefusalFor(state.Stored, head, "cancelled"); !refusal.empty()) {
    ErrorBox(refusal);
    return;
  }
  if (!state.Session.Conn->PostingAllowed) {
    ErrorBox("You are not allowed to post");
    return;
  }
  const TCancelSecret secret = PostingSecret(state, true);
  // An outcome other than Ready ends the command without a message from here.
  if (secret.Outcome != TSecretOutcome::Ready) return;
  // Only an explicit yes goes on, and the default button is No.
  if (ui::MessageBox(CancelQuestion(head.MessageId),
                     ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton | ui::mfDefaultNo) != ui::cmYes)
    return;

  // One clock reading serves both the new Message-ID and the header lines, so the two agree.
  const sys::TDateTime when = sys::LocalNow();
  const config::TNewsParams& p = state.Stored.Params;
  TPostIdentity identity;
  identity.MessageId = NewMessageId(when, p.MailUser.Text(), p.MailHost.Text());
  // The key is made from the id of the article being cancelled, not from the cancel's own id set
  // just above. HeadOf has cut the text around that id away by now.
  identity.CancelKey = CancelKeyValue(secret.Secret, head.MessageId);
  // Built before the header lines, which are given its line count.
  const std::vector<std::string> text{CancelBodyLine};

  const nntp::TReply begun = nntp::BeginPost(*state.Session.Conn);
  if (!begun.Done()) {
    ErrorBox(begun.Outcome == nntp::TOutcome::Refused ? "You are not allowed to post"
                                                      : "Cancel failed - no reply");
    return;
  }
  config::ShowWaitBox("Cancel is being sent...");
  const TSent sent = SendArticleText(
      state, CancelHeaderLines(state, head.Newsgroups, head.MessageId, when, identity, text.size()), text,
      identity.MessageId, head.Newsgroups);
  // Closed before the outcome is examined, since several cases below show a box of their own and
  // return.
  config::CloseWaitBox();
  // Posted alone goes on to the log line and the closing message. NotPosted and Unknown are kept
  // apart from Refused because no refusal by the server is reported there; each has its own text.
  switch (sent.Result) {
    case TSendResult::Posted:
      break;
    case TSendResult::Refused:
      ErrorBox("Cancel failed - Reason " + sent.Reason);
      return;
    case TSendResult::NotPosted:
      ErrorBox(news::NotPostedText(identity.MessageId));
      return;
    case TSendResult::Unknown:
      ErrorBox(news::UnknownPostText(sent.Reason));
      return;
  }
  // Logs both ids, the cancelled article's and the cancel's own, so that either can be found
  // later.
  state.Log.WriteLine("--- Cancelled " + head.MessageId + " with " + identity.MessageId);
  ui::MessageBox("The cancel of your article was sent.", ui::mfInformation | ui::mfOKButton);
}

}  // namespace compose
