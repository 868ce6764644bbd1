#include "compose/MailArticle.h"

#include <cctype>

#include "compose/ArticleIdentity.h"
#include "compose/ArticleText.h"
#include "compose/Postponed.h"
#include "config/StoredState.h"
#include "config/WaitBox.h"
#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/SessionState.h"
#include "nntp/ReplyCodes.h"
#include "ui/core/Desktop.h"
#include "ui/core/Program.h"
#include "ui/editor/Editor.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/MsgBox.h"

namespace compose {

namespace {

// TcpControl values around the end of the text; sockets ignore them.
constexpr uint32_t ControlNormal = 0x8000;
constexpr uint32_t ControlFlush = 0xF000;

// The dialogue blocks without returning to the event loop, so each log
// line is put on the screen at once.
void Progress(news::TNewsState& state, std::string_view text) {
  if (!state.Session.Hooks.Verbose) return;
  state.Log.WriteLine(text);
  if (ui::TProgram::Application) ui::TProgram::Application->UpdateScreen();
}

// RFC 5321 4.2.1: every line of a reply but the last has a hyphen right
// after its code.
bool SaysMoreFollows(std::string_view line) {
  // The size test comes first so that line[3] exists, and the casts keep bytes above 127 from
  // reaching isdigit as negative values. "250-SIZE" gives true; "250 OK" and a bare "250" give
  // false.
  return line.size() > 3 && line[3] == '-' && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) &&
         std::isdigit(static_cast<unsigned char>(line[2]));
}

bool HasCode(std::string_view line, int code) {
  return line.size() >= 3 && line.substr(0, 3) == std::to_string(code) && !SaysMoreFollows(line);
}

// The greeting and the reply to DATA are judged by their line as it came:
// one given up on is ".". A host that hung up sent no line at all.
std::optional<std::string> Expect(const TMailReply& reply, int code) {
  if (reply.Closed) return HostClosedText;
  if (HasCode(reply.Line, code)) return std::nullopt;
  return "Error " + reply.Line;
}

// The mail connection for the length of one dialogue, with the wait box
// up. Its lines are logged, and a late reply asked about, as the news
// server's are; a mail host that hangs up is no news of the news server's.
class TMailConnection : public nntp::TLineConnection {
 public:
  TMailConnection(const news::TSessionState& session, uint16_t handle) {
    Hooks_.Verbose = session.Hooks.Verbose;
    Hooks_.OnCancel = session.Hooks.OnCancel;
    Hooks_.LogTo = session.Hooks.LogTo;
    SetHooks(&Hooks_);
    Adopt(handle);
    net::TcpControl(handle, ControlNormal);
    config::ShowWaitBox(SendingText);
  }
  ~TMailConnection() override {
    Close();
    config::CloseWaitBox();
  }
  TMailConnection(const TMailConnection&) = delete;
  TMailConnection& operator=(const TMailConnection&) = delete;

  void Send(std::string_view text) { WriteLine(text); }

 private:
  net::TServerHooks Hooks_;
};

// The dialogue on an open mail connection, from the greeting to QUIT.
// Returns the error box's text when the host refused or stayed silent.
std::optional<std::string> Converse(const news::TNewsState& state, TMailConnection& mail,
                                    std::string_view user, std::string_view host, const TMailText& text) {
  if (auto failed = Expect(ReadMailReply(mail), nntp::mailreply::ServiceReady)) return failed;

  mail.Send("HELO " + state.Session.LocalHostName);
  if (auto failed = CheckMailReply(ReadMailReply(mail), {nntp::mailreply::Okay})) return failed;

  const config::TNewsParams& params = state.Stored.Params;
  mail.Send("MAIL FROM:<" + params.MailUser.Text() + "@" + params.MailHost.Text() + ">");
  if (auto failed = CheckMailReply(ReadMailReply(mail), {nntp::mailreply::Okay})) return failed;

  mail.Send("RCPT TO:<" + std::string(user) + "@" + std::string(host) + ">");
  // RFC 5321 4.2.2: 251, "user not local; will forward", accepts the
  // recipient too.
  if (auto failed =
          CheckMailReply(ReadMailReply(mail), {nntp::mailreply::Okay, nntp::mailreply::WillForward}))
    return failed;

  mail.Send("DATA");
  if (auto failed = Expect(ReadMailReply(mail), nntp::mailreply::StartMailInput)) return failed;

  for (const std::string& line : text.Header) mail.Send(std::string_view(line).substr(0, MaxSentLine));
  mail.Send("");
  for (const std::string& line : text.Lines) mail.Send(line);

  net::TcpControl(mail.Handle(), ControlFlush);
  mail.Send(".");
  if (auto failed = CheckMailReply(ReadMailReply(mail), {nntp::mailreply::Okay})) return failed;

  net::TcpControl(mail.Handle(), ControlNormal);
  mail.Send("QUIT");
  std::string_view bye;
  mail.ReadLine(bye);
  return std::nullopt;
}

// The box is shown before the text is moved into the result, so both carry the same message.
TMailResult Refuse(std::string message) {
  ui::MessageBox(message, ui::mfError | ui::mfOKButton);
  return {false, std::move(message)};
}

}  // namespace

TMailRecord MailDefaults(const news::TNewsState& state) {
  TMailRecord record;
  record.Host.Set(state.Reading.MailToHost);
  record.Subject.Set(state.Reading.ComposeSubject);
  record.User.Set(state.Reading.MailToUser);
  return record;
}

std::vector<std::string> MailHeader(const config::TStoredState& stored, std::string_view subject,
                                    const sys::TDateTime& when, bool mime) {
  const config::TNewsParams& params = stored.Params;
  std::vector<std::string> lines = FromLines(stored, mime);
  for (std::string& line : HeaderLines("Subject: ", subject, mime)) lines.push_back(std::move(line));
  lines.push_back(HeaderLine("Date: ", HeaderDate(when)));
  lines.push_back(
      HeaderLine("Message-ID: ", NewMessageId(when, params.MailUser.Text(), params.MailHost.Text())));
  if (mime)
    for (std::string& line : MimeHeaderLines()) lines.push_back(std::move(line));
  lines.push_back(UserAgentLine);
  return lines;
}

TMailText MailText(const config::TStoredState& stored, std::string_view subject, std::string_view body) {
  std::vector<std::string> lines = TextLines(body, SignatureBlock(stored));
  const std::string name = stored.Params.UserName.Text();
  std::vector<std::string_view> texts{subject, name};
  texts.insert(texts.end(), lines.begin(), lines.end());
  const bool mime = SendsAsMime(texts);
  return {MailHeader(stored, subject, sys::LocalNow(), mime), std::move(lines)};
}

bool IsAddressPart(std::string_view part) {
  for (char c : part) {
    // Without the cast, a byte above 127 could count as negative, fall below the blank and be
    // refused. An empty part passes this test, so SendMail looks for empty values first.
    const auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b == 127 || c == '<' || c == '>') return false;
  }
  return true;
}

TMailReply ReadMailReply(nntp::TLineConnection& mail) {
  TMailReply reply;
  for (int n = 0; n < MaxReplyLines; ++n) {
    std::string_view line;
    const nntp::TLineRead read = mail.ReadLine(line);
    if (read.Outcome != nntp::TOutcome::Done) {
      // What stands for the reply that did not come.
      reply.Line = ".";
      reply.GivenUp = read.Outcome == nntp::TOutcome::GivenUp;
      reply.Closed = read.Outcome == nntp::TOutcome::Closed;
      return reply;
    }
    reply.Line.assign(line);
    if (!SaysMoreFollows(reply.Line)) break;
  }
  return reply;
}

std::optional<std::string> CheckMailReply(const TMailReply& reply, std::initializer_list<int> accepted) {
  if (reply.Closed) return HostClosedText;
  const std::string line = reply.GivenUp ? TimeoutReply : reply.Line;
  for (int code : accepted)
    if (HasCode(line, code)) return std::nullopt;
  return "Error " + line;
}

TMailResult SendMail(news::TNewsState& state, std::string_view user, std::string_view host,
                     const TMailText& text) {
  if (user.empty() || host.empty()) return Refuse(NeedAddressText);
  if (!IsAddressPart(user) || !IsAddressPart(host)) return Refuse(BadAddressText);

  Progress(state, ResolvingLogLine);
  net::TConnectAddress mailHost;
  if (!net::TcpResolveName(std::string(host), mailHost.HostAddress)) return Refuse(ResolveFailedText);
  mailHost.RemotePort = SmtpPort;
  mailHost.SecondPort = 0;
  mailHost.Protocol = 6;

  Progress(state, ConnectingLogLine);
  if (!net::TcpOpen(mailHost)) return Refuse(ConnectFailedText);

  std::optional<std::string> failed;
  {
    TMailConnection mail(state.Session, net::KernelStatus);
    failed = Converse(state, mail, user, host, text);
  }
  if (failed) return Refuse(*failed);
  return {true, ""};
}

void MailArticle(news::TNewsState& state, const ui::TEditor* editor) {
  ui::TProgram* app = ui::TProgram::Application;
  if (!editor || !app || !app->Desktop) return;
  std::unique_ptr<ui::TDialog> dialog = app->ValidView(MakeMailDialog());
  if (!dialog) return;
  TMailRecord record = MailDefaults(state);
  dialog->SetData(&record);
  const uint16_t command = app->Desktop->ExecView(dialog.get());
  app->Idle();
  if (command != ui::cmOK) return;
  dialog->GetData(&record);
  if (SendMail(state, record.User.Text(), record.Host.Text(),
               MailText(state.Stored, record.Subject.Text(), editor->Text()))
          .Sent)
    CompositionSent(state);
}

}  // namespace compose
