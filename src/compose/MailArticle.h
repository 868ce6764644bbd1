#pragma once
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/SendDialogs.h"
#include "nntp/Connection.h"
#include "sys/Clock.h"

namespace ui {
class TEditor;
}
namespace config {
struct TStoredState;
}
namespace news {
struct TNewsState;
}

// Mailing the composition to one person (command cmEmail): the "EMail
// Article" dialog, then the SMTP dialogue straight with the recipient's
// host on its port 25, on a line connection of its own (its own buffer,
// logged as the news server's lines are), closed at the end of every path.
namespace compose {

inline constexpr uint16_t SmtpPort = 25;
inline constexpr const char* NeedAddressText = "You must specify UserID and Host.";
inline constexpr const char* BadAddressText = "Invalid EMail address.";
inline constexpr const char* ResolveFailedText = "Unable to resolve name of EMail host...";
inline constexpr const char* ConnectFailedText = "Unable to connect to EMail host...";
inline constexpr const char* ResolvingLogLine = "--- Attempting to resolve host name for EMail host...";
inline constexpr const char* ConnectingLogLine = "--- Attempting to connect to EMail host...";
inline constexpr const char* SendingText = "Article is being sent...";
// What a 250 check reads in place of a reply the user gave up waiting for.
inline constexpr const char* TimeoutReply = "999 Timeout on read.";
// The box when the host hung up before it took the article.
inline constexpr const char* HostClosedText =
    "The EMail host closed the connection before it took the article.";

// The defaults the dialog opens with: the composition's recipient and
// subject (the reading state's MailToHost, ComposeSubject, MailToUser).
TMailRecord MailDefaults(const news::TNewsState& state);

// True when part may stand as the user or the host of an SMTP path: no
// blank, control character, "<" or ">", so that nothing typed (or taken
// from an article's From line) can end the command it goes into.
bool IsAddressPart(std::string_view part);

// What goes after DATA: the header lines (the empty line after them is
// added when sending; each is cut to 255 characters) and the text lines,
// the body and the signature block exactly as they go on the wire.
struct TMailText {
  std::vector<std::string> Header;
  std::vector<std::string> Lines;
};

// The header of a mailed article (From, Subject, Date, Message-ID,
// User-Agent), Date and Message-ID from the one clock reading when.
// There is no To line: the envelope names the recipient. With mime
// (SendsAsMime of the text) a subject or name that is not ASCII goes as
// encoded words and the MIME header lines come before User-Agent.
std::vector<std::string> MailHeader(const config::TStoredState& stored, std::string_view subject,
                                    const sys::TDateTime& when, bool mime = false);

// The whole message for subject and the composition's text: the header
// above, then the body as the user wrote it and the signature block
// (the stored SignatureLines), as posting sends them; as MIME when the
// body, the signature, the subject or the user's name is not ASCII.
TMailText MailText(const config::TStoredState& stored, std::string_view subject, std::string_view body);

// One SMTP reply, read to its last line (RFC 5321 4.2.1). Line is that
// last line, or "." when the user gave up waiting (GivenUp) or the host
// closed the connection (Closed).
struct TMailReply {
  std::string Line;
  bool GivenUp = false;
  bool Closed = false;
};

// Reads a reply from the mail connection: lines "250-..." are
// read past (each is logged as every server line is) until the line whose
// code is followed by a blank or nothing. A reply that never ends is cut
// after MaxReplyLines lines; its last line then still says more follows
// and fails every check.
inline constexpr int MaxReplyLines = 1000;
TMailReply ReadMailReply(nntp::TLineConnection& mail);

// The test of a reply after HELO, MAIL FROM, RCPT TO and the final ".": a
// reply given up on reads as TimeoutReply. Returns nothing when the code of
// the last line is one of accepted (the dialogue goes on), otherwise the
// error box's text, "Error " and the line; HostClosedText when the host
// hung up instead of answering.
std::optional<std::string> CheckMailReply(const TMailReply& reply, std::initializer_list<int> accepted);

// What one mailing came to. Message is what the error box said; empty
// when the message was accepted.
struct TMailResult {
  bool Sent = false;
  std::string Message;
};

// Checks user and host, resolves host, connects to its port 25 and holds
// the SMTP dialogue (HELO, MAIL FROM, RCPT TO, DATA, the text, ".", QUIT),
// with the wait box up from the connect on. A failure shows its error box
// once the mail connection is closed. Needs the stored Params and the
// session (LocalHostName, and its hooks for the log and the retry box).
TMailResult SendMail(news::TNewsState& state, std::string_view user, std::string_view host,
                     const TMailText& text);

// Command cmEmail for the text of editor: the dialog, filled from
// MailDefaults, run modally on the desktop (then one idle pass); on Mail
// the message is sent with SendMail. Nothing in the editor, the
// composition fields or the enabled commands changes, so mailing may be
// repeated. Does nothing without an editor.
void MailArticle(news::TNewsState& state, const ui::TEditor* editor);

}  // namespace compose
