/*
 * Turns the text in the editor into a news article, sends it and settles what became of it.
 * PostArticle drives the rest: permission, questions and the Cancel-Lock secret come first, then
 * POST, the dialog, the header and text lines, and the sending. Once the server has agreed to take
 * an article it waits for one, so a path that gives up after that must go through EndUnsent. The
 * result decides what happens to the shared reading state: RecordPosted marks an accepted
 * composition as sent, while KeepComposition saves the others with the dialog's values.
 */
#include "compose/PostArticle.h"

#include <algorithm>
#include <span>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "compose/MailArticle.h"
#include "compose/Postponed.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/ArticleWindow.h"
#include "news/PostSettle.h"
#include "news/SessionState.h"
#include "nntp/Commands.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/MsgBox.h"

namespace compose {
namespace {

// TcpControl values around the article's final line; sockets ignore them.
constexpr uint32_t ControlFlush = 0xF000;
constexpr uint32_t ControlNormal = 0x8000;

// Why there is no reply to show: the user gave up waiting, or the server
// hung up.
std::string NoReply(nntp::TOutcome outcome) {
  return outcome == nntp::TOutcome::Closed ? "the server closed the connection" : "no reply from the server";
}

bool Answered(const nntp::TReply& reply) {
  // A refusal is an answer too. PostArticle needs the difference because a missing answer leaves
  // open what the server expects next.
  return reply.Outcome == nntp::TOutcome::Done || reply.Outcome == nntp::TOutcome::Refused;
}

void ErrorBox(const std::string& text) { ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

void NotAllowed() { ErrorBox("You are not allowed to post"); }

void PostingFailed(const std::string& reason) { ErrorBox("Posting failed - Reason " + reason); }

// After 340 the server waits for an article; an empty one ends the wait.
// The answer is of no interest.
void EndUnsent(nntp::TNntpConnection& conn) {
  nntp::TListSource none({});
  nntp::SendArticle(conn, none);
}

constexpr const char* PosterText =
    "The author asks for answers by mail (Followup-To: poster). Mail your answer instead?";

}  // namespace

TCancelSecret PostingSecret(news::TNewsState& state, bool required) {
  TCancelSecret secret = LoadCancelSecret(CancelSecretFileName, true);
  // A required secret that is unusable brings up the box each time; an optional one stays quiet
  // once CancelSecretWarned is set, which a required warning does too. The secret is returned in
  // either case, so callers must look at Outcome before using it.
  if (secret.Outcome != TSecretOutcome::Ready && (required || !state.Session.CancelSecretWarned)) {
    state.Session.CancelSecretWarned = true;
    std::string text = CancelSecretProblem(secret.Outcome, CancelSecretFileName);
    if (!required) text += " Articles go without a Cancel-Lock.";
    ErrorBox(text);
  }
  return secret;
}

TPostIdentity IdentityFor(const config::TStoredState& stored, const sys::TDateTime& when,
                          const TCancelSecret& secret, std::string_view supersedes) {
  const config::TNewsParams& p = stored.Params;
  TPostIdentity identity;
  // The id comes first because the lock is computed from it.
  identity.MessageId = NewMessageId(when, p.MailUser.Text(), p.MailHost.Text());
  if (secret.Outcome == TSecretOutcome::Ready) {
    identity.CancelLock = CancelLockValue(secret.Secret, identity.MessageId);
    // The key is made from the same secret and the id of the old article, so it fits that
    // article's lock as long as the secret has not changed since.
    if (!supersedes.empty()) identity.CancelKey = CancelKeyValue(secret.Secret, supersedes);
  }
  identity.Supersedes = std::string(supersedes);
  return identity;
}

TSent SendArticleText(news::TNewsState& state, const std::vector<std::string>& header,
                      const std::vector<std::string>& text, std::string_view messageId,
                      std::string_view groups) {
  nntp::TNntpConnection& conn = *state.Session.Conn;
  // A single empty string is the empty line between header and text; without it the text would be
  // read as more header lines.
  const std::vector<std::string> blank(1);
  nntp::TListSource article({header, blank, text});
  net::TcpControl(conn.Handle(), ControlFlush);
  const nntp::TReply reply = nntp::SendArticle(conn, article);
  net::TcpControl(conn.Handle(), ControlNormal);
  if (reply.Done()) return {TSendResult::Posted, {}};
  if (reply.Outcome == nntp::TOutcome::Refused) return {TSendResult::Refused, reply.Status};
  // A reply given up on, or a connection gone, is no proof either way:
  // the server is asked whether it has the article.
  if (reply.Outcome == nntp::TOutcome::GivenUp) {
    switch (news::FindPostedArticle(conn, messageId)) {
      case news::TPostFound::Posted:
        state.Log.WriteLine("--- The server has " + HeaderValue(messageId) + ", whose answer was given up");
        return {TSendResult::Posted, {}};
      case news::TPostFound::NotPosted:
        return {TSendResult::NotPosted, {}};
      case news::TPostFound::Unknown:
        break;
    }
  }
  // Reached when the query gave no answer either, since break leaves just the switch, and when the
  // connection closed, where nothing more can be asked on it. The result stays Unknown rather than
  // claiming a failure, which could lead the user to post a second copy.
  news::NoteUnsettledPost(state, messageId, groups);
  return {TSendResult::Unknown, NoReply(reply.Outcome)};
}

std::vector<std::string> PostHeaderLines(news::TNewsState& state, const TPostDialogRec& fields,
                                         const sys::TDateTime& when, const TPostIdentity& identity,
                                         size_t lineCount, bool mime) {
  const config::TNewsParams& p = state.Stored.Params;
  const news::TArticleState& reading = state.Reading;
  std::vector<std::string> lines;
  auto add = [&lines](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
  lines.push_back(HeaderLine("Path: ", state.Session.LocalHostName));
  lines.push_back(HeaderLine("Newsgroups: ", fields.Groups.Text()));
  add(FromLines(state.Stored, mime));
  // A new article has no parent id and so gets no References; a follow-up's are made from its
  // parent's references and the parent's own id.
  if (!reading.ParentMessageId.empty())
    add(ReferencesLines(FollowUpReferences(reading.ParentReferences, reading.ParentMessageId)));
  add(HeaderLines("Subject: ", fields.Subject.Text(), mime));
  lines.push_back(HeaderLine("Date: ", HeaderDate(when)));
  add(HeaderLines("Organization: ", p.Organization.Text(), mime));
  lines.push_back(HeaderLine("Message-ID: ", identity.MessageId));
  lines.push_back(HeaderLine("Distribution: ", fields.Distribution.Text()));
  if (!identity.Supersedes.empty()) lines.push_back(HeaderLine("Supersedes: ", identity.Supersedes));
  if (!identity.CancelLock.empty()) lines.push_back(HeaderLine("Cancel-Lock: ", identity.CancelLock));
  if (!identity.CancelKey.empty()) lines.push_back(HeaderLine("Cancel-Key: ", identity.CancelKey));
  if (mime) add(MimeHeaderLines());
  lines.push_back(UserAgentLine);
  // lineCount leaves out the header and the empty line: PostArticle passes text.size(), so 12
  // entries give "Lines: 12".
  lines.push_back("Lines: " + std::to_string(lineCount));
  return lines;
}

// Writes the key but ignores identity.CancelLock and identity.Supersedes, so CancelKey must have
// been made for target and not for the cancel's own id.
std::vector<std::string> CancelHeaderLines(news::TNewsState& state, std::string_view groups,
                                           std::string_view target, const sys::TDateTime& when,
                                           const TPostIdentity& identity, size_t lineCount) {
  std::vector<std::string> lines;
  lines.push_back(HeaderLine("Path: ", state.Session.LocalHostName));
  lines.push_back(HeaderLine("Newsgroups: ", groups));
  lines.push_back(FromLine(state.Stored));
  lines.push_back(HeaderLine("Subject: cmsg cancel ", target));
  lines.push_back(HeaderLine("Control: cancel ", target));
  lines.push_back(HeaderLine("Date: ", HeaderDate(when)));
  lines.push_back(HeaderLine("Message-ID: ", identity.MessageId));
  if (!identity.CancelKey.empty()) lines.push_back(HeaderLine("Cancel-Key: ", identity.CancelKey));
  lines.push_back(UserAgentLine);
  lines.push_back("Lines: " + std::to_string(lineCount));
  return lines;
}

std::string PostedLogLine(std::string_view messageId, std::string_view groups) {
  return "--- Posted " + HeaderValue(messageId) + " to " + HeaderValue(groups);
}

void RecordPosted(news::TNewsState& state, std::string_view messageId, std::string_view groups) {
  news::TArticleState& reading = state.Reading;
  // State and log are brought up to date before the window is looked at, so a composition without
  // a window is still recorded. CompositionSent also drops the postponed copy, which would
  // otherwise stay in the list.
  reading.PostedMessageId = std::string(messageId);
  reading.PostedGroups = std::string(groups);
  state.Log.WriteLine(PostedLogLine(messageId, groups));
  CompositionSent(state);
  news::TArticleWindow* window = reading.CurrentArticleWindow;
  if (window == nullptr) return;
  // rfind from position 0 tests just the start of the title, so posting the same composition twice
  // does not give "Posted: Posted: ".
  if (window->Title.rfind(PostedTitlePrefix, 0) != 0) window->Title = PostedTitlePrefix + window->Title;
  if (window->Frame) window->Frame->DrawView();
}

bool PostsAsMime(const config::TStoredState& stored, const TPostDialogRec& fields,
                 const std::vector<std::string>& text) {
  const config::TNewsParams& p = stored.Params;
  const std::string subject = fields.Subject.Text(), organization = p.Organization.Text(),
                    name = p.UserName.Text();
  // The views point into the three named strings and into text, so these must live until
  // SendsAsMime returns. Groups and distribution are not looked at.
  std::vector<std::string_view> texts{subject, organization, name};
  texts.insert(texts.end(), text.begin(), text.end());
  return SendsAsMime(texts);
}

void PostArticle(news::TNewsState& state, const ui::TEditor* editor) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!editor || !app || !app->Desktop) return;
  nntp::TNntpConnection& conn = *state.Session.Conn;
  if (!conn.PostingAllowed) {
    NotAllowed();
    return;
  }
  news::TArticleState& reading = state.Reading;
  if (reading.CompositionPosted() &&
      ui::MessageBox(PostAgainText,
                     ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton | ui::mfDefaultNo) != ui::cmYes)
    return;
  // GNKSA: the author asked for answers by mail.
  if (MeansPoster(reading.ParentFollowupTo)) {
    if (ui::MessageBox(PosterText, ui::mfConfirmation | ui::mfYesButton | ui::mfNoButton) == ui::cmYes) {
      // Mailing takes the place of posting. POST has not been sent yet, so this path can end
      // without EndUnsent.
      MailArticle(state, editor);
      return;
    }
  }
  // Asked before POST, so that no box keeps the server waiting.
  // A supersede without its key would not replace anything.
  const bool superseding = !reading.SupersedesId.empty();
  const TCancelSecret secret = PostingSecret(state, superseding);
  if (superseding && secret.Outcome != TSecretOutcome::Ready) return;

  // Nothing more is sent when the answer never came: the server may not be
  // waiting for an article at all.
  const nntp::TReply begun = nntp::BeginPost(conn);
  if (!Answered(begun)) {
    PostingFailed(NoReply(begun.Outcome));
    return;
  }
  // A refused POST opens no transfer, so EndUnsent must not be called here: what it sends would be
  // taken as a command.
  if (!begun.Done()) {
    NotAllowed();
    return;
  }

  auto dialog = app->ValidView(CreatePostDialog());
  // From here to SendArticleText the server is waiting for an article, so each way out has to call
  // EndUnsent; without it the next command would become part of an article.
  if (!dialog) {
    EndUnsent(conn);
    return;
  }
  TPostDialogRec fields{};
  // An empty stored distribution is shown as "world", the same reading KeepComposition uses when
  // it compares the dialog's values with the stored ones.
  fields.Distribution.Set(reading.ComposeDistribution.empty() ? "world" : reading.ComposeDistribution);
  fields.Groups.Set(reading.ComposeGroups);
  fields.Subject.Set(reading.ComposeSubject);
  dialog->SetData(&fields);
  const uint16_t ended = app->Desktop->ExecView(dialog.get());
  app->Idle();
  if (ended != ui::cmOK) {
    EndUnsent(conn);
    return;
  }
  config::ShowWaitBox("Article is being sent...");
  dialog->GetData(&fields);
  if (fields.Groups.Empty()) {
    config::CloseWaitBox();
    EndUnsent(conn);
    return;
  }

  // One clock reading serves both Message-ID and Date, so the two cannot disagree.
  const sys::TDateTime when = sys::LocalNow();
  const TPostIdentity identity = IdentityFor(state.Stored, when, secret, reading.SupersedesId);
  const std::vector<std::string> text = TextLines(editor->Text(), SignatureBlock(state.Stored));
  const std::string groups = fields.Groups.Text();
  const TSent sent = SendArticleText(
      state,
      PostHeaderLines(state, fields, when, identity, text.size(), PostsAsMime(state.Stored, fields, text)),
      text, identity.MessageId, groups);
  config::CloseWaitBox();
  switch (sent.Result) {
    case TSendResult::Posted:
      break;
    case TSendResult::Refused:
      PostingFailed(sent.Reason);
      break;
    case TSendResult::NotPosted:
      ErrorBox(news::NotPostedText(identity.MessageId));
      break;
    case TSendResult::Unknown:
      ErrorBox(news::UnknownPostText(sent.Reason));
      break;
  }
  // Refused, NotPosted and Unknown all keep the composition with the values typed in the dialog,
  // so a later attempt starts from them. RecordPosted must not run for these, as it would remove
  // the postponed copy.
  if (sent.Result != TSendResult::Posted) {
    KeepComposition(state, {groups, fields.Subject.Text(), fields.Distribution.Text()});
    return;
  }
  RecordPosted(state, identity.MessageId, groups);
  if (!identity.Supersedes.empty())
    state.Log.WriteLine("--- Superseded " + identity.Supersedes + " with " + identity.MessageId);
  ui::MessageBox("The article was posted to " + groups + ".", ui::mfInformation | ui::mfOKButton);
}

}  // namespace compose
