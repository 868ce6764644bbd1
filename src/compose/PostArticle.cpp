/*
 * Posts the composition over the news connection. PostArticle sends POST first and opens the
 * dialog only after the server answers 340, so the server is waiting for an article while the user
 * fills in the fields. From then on every way out has to send the closing "." and read its answer,
 * either after the real article or through EndUnsent; otherwise the next command would be taken as
 * article text. The header comes from the dialog's values together with config::Params,
 * news::Session and news::Reading.
 */
#include "compose/PostArticle.h"

#include <algorithm>
#include <span>

#include "compose/ArticleText.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/ServerLine.h"
#include "net/tcp/TcpKernel.h"
#include "news/Login.h"
#include "news/SessionState.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/MsgBox.h"

namespace compose {
namespace {

using ui::TRect;

// TcpControl values around the article's final line; sockets ignore them.
constexpr uint32_t ControlFlush = 0xF000;
constexpr uint32_t ControlNormal = 0x8000;

// Why there is no reply to show: the user gave up waiting, or the server
// hung up.
std::string NoReply(net::TReadOutcome outcome) {
  return outcome == net::TReadOutcome::Closed ? "the server closed the connection"
                                              : "no reply from the server";
}

void ErrorBox(const std::string& text) { ui::MessageBox(text, ui::mfError | ui::mfOKButton); }

// Serves both the session's own flag and a server that answers POST with anything but 340.
void NotAllowed() { ErrorBox("You are not allowed to post"); }

void PostingFailed(const std::string& reason) { ErrorBox("Posting failed - Reason " + reason); }

// A reply shorter than the code compares as different, so an empty one counts as a refusal.
bool Replied(const std::string& reply, const char* code) { return reply.compare(0, 3, code) == 0; }

// After 340 the server waits for an article; an empty one ends the wait.
// The answer is of no interest.
void EndUnsent() {
  net::ServerWriteLine(".", net::CommandLineFlags);
  std::string reply;
  // The answer still has to be read, or it would be taken for the reply to the next command.
  net::ServerReadLine(reply, false);
}

}  // namespace

// The input lines go in as Distribution, Groups, Subject, the field order of TPostDialogRec, with
// the same limits of 15, 128 and 80. SetData and GetData depend on that match.
std::unique_ptr<ui::TDialog> CreatePostDialog() {
  auto d = std::make_unique<ui::TDialog>(TRect(5, 6, 73, 17), "Post Article");
  auto* distribution = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 4, 34, 5), 15));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 4, 16, 5), "Distribution", distribution));
  auto* groups = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 6, 63, 7), 128));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 6, 16, 7), "      Groups", groups));
  d->Insert(std::make_unique<ui::TButton>(TRect(20, 8, 30, 10), "~P~ost", ui::cmOK, ui::bfDefault));
  d->Insert(std::make_unique<ui::TButton>(TRect(40, 8, 52, 10), "~C~ancel", ui::cmCancel, ui::bfNormal));
  // Inserted last, so the subject has the focus when the dialog opens.
  auto* subject = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 2, 63, 3), 80));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 2, 16, 3), "     Subject", subject));
  return d;
}

std::vector<std::string> PostHeaderLines(const TPostDialogRec& fields, const sys::TDateTime& when,
                                         size_t lineCount, bool mime) {
  const config::TNewsParams& p = config::Params;
  const news::TArticleState& reading = news::Reading;
  std::vector<std::string> lines;
  auto add = [&lines](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); };
  lines.push_back(HeaderLine("Path: ", news::Session.LocalHostName));
  lines.push_back(HeaderLine("Newsgroups: ", fields.Groups.Text()));
  add(FromLines(mime));
  // Only a follow-up has a parent; a new article goes without a References line.
  if (!reading.ParentMessageId.empty())
    lines.push_back(ReferencesLine(reading.ParentMessageId, reading.ParentReferences));
  add(HeaderLines("Subject: ", fields.Subject.Text(), mime));
  lines.push_back(HeaderLine("Date: ", HeaderDate(when, p.TimeZone.Text())));
  add(HeaderLines("Organization: ", p.Organization.Text(), mime));
  lines.push_back(
      HeaderLine("Message-ID: ", LocalMessageId(when, p.MailUser.Text(), news::Session.LocalHostName)));
  lines.push_back(HeaderLine("Distribution: ", fields.Distribution.Text()));
  if (mime) add(MimeHeaderLines());
  lines.push_back(NewsreaderLine);
  // Counts the body and signature lines only, not the header or the empty line after it.
  lines.push_back("Lines: " + std::to_string(lineCount));
  return lines;
}

bool PostsAsMime(const TPostDialogRec& fields, const std::vector<std::string>& text) {
  const config::TNewsParams& p = config::Params;
  // Named strings, because texts keeps only views and the characters must live until SendsAsMime
  // returns. Groups and Distribution are not tested, as their header lines are written without the
  // mime choice.
  const std::string subject = fields.Subject.Text(), organization = p.Organization.Text(),
                    name = p.UserName.Text();
  std::vector<std::string_view> texts{subject, organization, name};
  texts.insert(texts.end(), text.begin(), text.end());
  return SendsAsMime(texts);
}

void PostArticle(const ui::TEditor* editor) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!editor || !app || !app->Desktop) return;
  // Settled before anything is sent, so the server is not left waiting for an article.
  if (!news::Session.PostingAllowed) {
    NotAllowed();
    return;
  }
  // SendCommand and the line calls below carry no handle, so the current connection is set to the
  // news server first.
  net::Conversation.CurrentConn = news::Session.NewsConn;
  std::string reply;
  // Nothing more is sent when the answer never came: the server may not be
  // waiting for an article at all.
  if (const net::TReadOutcome outcome = news::SendCommand("POST", reply);
      outcome != net::TReadOutcome::Line) {
    PostingFailed(NoReply(outcome));
    return;
  }
  if (!Replied(reply, "340")) {
    NotAllowed();
    return;
  }

  auto dialog = app->ValidView(CreatePostDialog());
  if (!dialog) {
    // The server has already said 340, so even a dialog that cannot be shown must end the wait.
    EndUnsent();
    return;
  }
  TPostDialogRec fields{};
  fields.Distribution.Set("world");
  fields.Groups.Set(news::Reading.ComposeGroups);
  fields.Subject.Set(news::Reading.ComposeSubject);
  dialog->SetData(&fields);
  const uint16_t ended = app->Desktop->ExecView(dialog.get());
  app->Idle();
  if (ended != ui::cmOK) {
    EndUnsent();
    return;
  }
  config::ShowWaitBox("Article is being sent...");
  dialog->GetData(&fields);
  // The wait box is already up here, so this path takes it down before ending the server's wait.
  if (fields.Groups.Empty()) {
    config::CloseWaitBox();
    EndUnsent();
    return;
  }

  // Built once and used three times, so the Lines value, the MIME decision and the lines sent
  // agree: 14 strings here give "Lines: 14" and 14 lines after the header.
  const std::vector<std::string> text = TextLines(editor->Text(), SignatureBlock());
  for (const std::string& line :
       PostHeaderLines(fields, sys::LocalNow(), text.size(), PostsAsMime(fields, text)))
    net::ServerWriteLine(line, net::TextLineFlags);
  // Ends the header; without it the first text lines would be read as header lines.
  net::ServerWriteLine("", net::TextLineFlags);
  for (const std::string& line : text) net::ServerWriteLine(line, net::TextLineFlags);

  net::TcpControl(news::Session.NewsConn, ControlFlush);
  net::ServerWriteLine(".", net::CommandLineFlags);
  const net::TReadOutcome outcome = net::ServerReadLine(reply, false);
  // Put back before the outcome is looked at, so it happens on failure too: unlike the mail
  // connection, this one stays in use afterwards.
  net::TcpControl(news::Session.NewsConn, ControlNormal);
  // Closed before any error box opens. For a refusal, reply still holds the server's line, so "441
  // failed" is shown as "Posting failed - Reason 441 failed".
  config::CloseWaitBox();
  // A reply given up on, or a connection gone, is no proof that the
  // article arrived.
  if (outcome != net::TReadOutcome::Line)
    PostingFailed(NoReply(outcome));
  else if (!Replied(reply, "240"))
    PostingFailed(reply);
}

}  // namespace compose
