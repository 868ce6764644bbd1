#include "compose/MailArticle.h"

#include <cctype>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "compose/Postponed.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/server/ServerLine.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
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

// TcpControl values around the end of the text; sockets ignore them.
constexpr uint32_t ControlNormal = 0x8000;
constexpr uint32_t ControlFlush = 0xF000;

// The dialogue blocks without returning to the event loop, so each log
// line is put on the screen at once.
void Progress(std::string_view text) {
  if (!net::Conversation.VerboseLog) return;
  net::WriteLogLine(text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

void Send(std::string_view text) { net::ServerWriteLine(text, net::TextLineFlags); }

// RFC 5321 4.2.1: every line of a reply but the last has a hyphen right
// after its code.
bool SaysMoreFollows(std::string_view line) {
  return line.size() > 3 && line[3] == '-' && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

bool HasCode(std::string_view line, std::string_view code) {
  return line.substr(0, 3) == code && !SaysMoreFollows(line);
}

// The greeting and the reply to DATA are judged by their line as it came:
// one given up on is ".". A host that hung up sent no line at all.
std::optional<std::string> Expect(const TMailReply& reply, std::string_view code) {
  if (reply.Closed) return HostClosedText;
  if (HasCode(reply.Line, code)) return std::nullopt;
  return "Error " + reply.Line;
}

// The mail connection for the length of one dialogue. The news
// conversation's unread bytes are set aside while the mail host talks and
// put back afterwards, so neither conversation reads the other's lines.
class TMailConnection {
 public:
  explicit TMailConnection(uint16_t handle) : MailConn(handle), NewsBuffer(net::LineBuffer) {
    net::ResetLineBuffer();
    net::Conversation.CurrentConn = MailConn;
    net::TcpControl(MailConn, ControlNormal);
    config::ShowWaitBox(SendingText);
  }
  ~TMailConnection() {
    net::TcpClose(MailConn);
    net::LineBuffer = NewsBuffer;
    net::Conversation.CurrentConn = news::Session.NewsConn;
    config::CloseWaitBox();
  }
  TMailConnection(const TMailConnection&) = delete;
  TMailConnection& operator=(const TMailConnection&) = delete;

  uint16_t Handle() const { return MailConn; }

 private:
  uint16_t MailConn;
  net::TLineBuffer NewsBuffer;
};

// The dialogue on an open mail connection, from the greeting to QUIT.
// Returns the error box's text when the host refused or stayed silent.
std::optional<std::string> Converse(const TMailConnection& mail, std::string_view user, std::string_view host,
                                    const TMailText& text) {
  if (auto failed = Expect(ReadMailReply(), "220")) return failed;

  Send("HELO " + news::Session.LocalHostName);
  if (auto failed = CheckMailReply(ReadMailReply(), {"250"})) return failed;

  const config::TNewsParams& params = config::Params;
  Send("MAIL FROM:<" + params.MailUser.Text() + "@" + params.MailHost.Text() + ">");
  if (auto failed = CheckMailReply(ReadMailReply(), {"250"})) return failed;

  Send("RCPT TO:<" + std::string(user) + "@" + std::string(host) + ">");
  // RFC 5321 4.2.2: 251, "user not local; will forward", accepts the
  // recipient too.
  if (auto failed = CheckMailReply(ReadMailReply(), {"250", "251"})) return failed;

  Send("DATA");
  if (auto failed = Expect(ReadMailReply(), "354")) return failed;

  for (const std::string& line : text.Header) Send(std::string_view(line).substr(0, MaxSentLine));
  Send("");
  for (const std::string& line : text.Lines) Send(line);

  net::TcpControl(mail.Handle(), ControlFlush);
  net::ServerWriteLine(".", net::CommandLineFlags);
  if (auto failed = CheckMailReply(ReadMailReply(), {"250"})) return failed;

  net::TcpControl(mail.Handle(), ControlNormal);
  Send("QUIT");
  std::string bye;
  net::ServerReadLine(bye, false);
  return std::nullopt;
}

TMailResult Refuse(std::string message) {
  ui::MessageBox(message, ui::mfError | ui::mfOKButton);
  return {false, std::move(message)};
}

}  // namespace

std::unique_ptr<ui::TDialog> MakeMailDialog() {
  using ui::TRect;
  auto d = std::make_unique<ui::TDialog>(TRect(5, 6, 73, 17), MailDialogTitle);
  auto* hostLine = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 4, 63, 5), 64));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 4, 16, 5), "    At Host", hostLine));
  auto* subjectLine = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 6, 63, 7), 80));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 6, 16, 7), "     Subject", subjectLine));
  d->Insert(std::make_unique<ui::TButton>(TRect(20, 8, 30, 10), "~M~ail", ui::cmOK, ui::bfDefault));
  d->Insert(std::make_unique<ui::TButton>(TRect(40, 8, 52, 10), "~C~ancel", ui::cmCancel, ui::bfNormal));
  // Inserted last although it sits at the top, so it has the focus first;
  // its record field comes last too.
  auto* userLine = d->Insert(std::make_unique<ui::TInputLine>(TRect(18, 2, 63, 3), 64));
  d->Insert(std::make_unique<ui::TLabel>(TRect(3, 2, 16, 3), "To EMail ID", userLine));
  return d;
}

TMailRecord MailDefaults() {
  TMailRecord record;
  record.Host.Set(news::Reading.MailToHost);
  record.Subject.Set(news::Reading.ComposeSubject);
  record.User.Set(news::Reading.MailToUser);
  return record;
}

std::vector<std::string> MailHeader(std::string_view subject, const sys::TDateTime& when, bool mime) {
  const config::TNewsParams& params = config::Params;
  std::vector<std::string> lines = FromLines(mime);
  for (std::string& line : HeaderLines("Subject: ", subject, mime)) lines.push_back(std::move(line));
  lines.push_back(HeaderLine("Date: ", HeaderDate(when)));
  lines.push_back(
      HeaderLine("Message-ID: ", NewMessageId(when, params.MailUser.Text(), params.MailHost.Text())));
  if (mime)
    for (std::string& line : MimeHeaderLines()) lines.push_back(std::move(line));
  lines.push_back(UserAgentLine);
  return lines;
}

TMailText MailText(std::string_view subject, std::string_view body) {
  std::vector<std::string> lines = TextLines(body, SignatureBlock());
  const std::string name = config::Params.UserName.Text();
  std::vector<std::string_view> texts{subject, name};
  texts.insert(texts.end(), lines.begin(), lines.end());
  const bool mime = SendsAsMime(texts);
  return {MailHeader(subject, sys::LocalNow(), mime), std::move(lines)};
}

bool IsAddressPart(std::string_view part) {
  for (char c : part) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b == 127 || c == '<' || c == '>') return false;
  }
  return true;
}

TMailReply ReadMailReply() {
  TMailReply reply;
  for (int n = 0; n < MaxReplyLines; ++n) {
    const net::TReadOutcome outcome = net::ServerReadLine(reply.Line, false);
    if (outcome != net::TReadOutcome::Line) {
      reply.GivenUp = outcome == net::TReadOutcome::GivenUp;
      reply.Closed = outcome == net::TReadOutcome::Closed;
      return reply;
    }
    if (!SaysMoreFollows(reply.Line)) break;
  }
  return reply;
}

std::optional<std::string> CheckMailReply(const TMailReply& reply,
                                          std::initializer_list<std::string_view> accepted) {
  if (reply.Closed) return HostClosedText;
  const std::string line = reply.GivenUp ? TimeoutReply : reply.Line;
  for (std::string_view code : accepted)
    if (HasCode(line, code)) return std::nullopt;
  return "Error " + line;
}

TMailResult SendMail(std::string_view user, std::string_view host, const TMailText& text) {
  if (user.empty() || host.empty()) return Refuse(NeedAddressText);
  if (!IsAddressPart(user) || !IsAddressPart(host)) return Refuse(BadAddressText);

  Progress(ResolvingLogLine);
  net::TConnectAddress mailHost;
  if (!net::TcpResolveName(std::string(host), mailHost.HostAddress)) return Refuse(ResolveFailedText);
  mailHost.RemotePort = SmtpPort;
  mailHost.SecondPort = 0;
  mailHost.Protocol = 6;

  Progress(ConnectingLogLine);
  if (!net::TcpOpen(mailHost)) return Refuse(ConnectFailedText);

  std::optional<std::string> failed;
  {
    TMailConnection mail(net::KernelStatus);
    failed = Converse(mail, user, host, text);
  }
  if (failed) return Refuse(*failed);
  return {true, ""};
}

void MailArticle(const ui::TEditor* editor) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!editor || !app || !app->Desktop) return;
  std::unique_ptr<ui::TDialog> dialog = app->ValidView(MakeMailDialog());
  if (!dialog) return;
  TMailRecord record = MailDefaults();
  dialog->SetData(&record);
  const uint16_t command = app->Desktop->ExecView(dialog.get());
  app->Idle();
  if (command != ui::cmOK) return;
  dialog->GetData(&record);
  if (SendMail(record.User.Text(), record.Host.Text(), MailText(record.Subject.Text(), editor->Text())).Sent)
    CompositionSent();
}

}  // namespace compose
