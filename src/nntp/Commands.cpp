/*
 * Builds command lines and judges the status codes that answer them. Ordinary commands go through
 * Simple or MultiLine, which fill a TRequest for TNntpConnection::Command; that path checks the
 * code, logs in on 480 and reads the block. The greeting, the password line and the article text
 * bypass it, so their functions read the status with ReadStatus and turn an unexpected code into
 * Refused themselves. What the server reveals about posting and capabilities is stored in the
 * connection. SendArticle may only follow a BeginPost that was Done.
 */
#include "nntp/Commands.h"

#include <charconv>
#include <limits>

#include "nntp/ReplyCodes.h"

namespace nntp {

namespace {

// The capability list is short; a server that sends more than this is not
// listing capabilities.
constexpr TBounds CapabilityBounds{1000, 64 * 1024};

// The request only views the line. A text built for the call, such as "GROUP " plus a name, has to
// live until Command returns, which a temporary in the calling expression does.
TRequest Request(std::string_view line, int expect, int expectAlso = 0, bool loginOn480 = true) {
  TRequest request;
  request.Line = line;
  request.Expect = expect;
  request.ExpectAlso = expectAlso;
  request.LoginOn480 = loginOn480;
  return request;
}

TReply Simple(TNntpConnection& conn, std::string_view line, int expect, int expectAlso = 0,
              bool loginOn480 = true) {
  return conn.Command(Request(line, expect, expectAlso, loginOn480));
}

// Command reads the block only after the expect status; any other code comes back as Refused with
// no lines.
TReply MultiLine(TNntpConnection& conn, std::string_view line, int expect, const TReadOptions& options) {
  TRequest request = Request(line, expect);
  request.MultiLine = true;
  request.Read = options;
  return conn.Command(request);
}

// The next blank-separated decimal number from At on; false when there is
// none.
bool NextNumber(std::string_view text, size_t& at, int64_t& value) {
  while (at < text.size() && text[at] == ' ') ++at;
  const char* first = text.data() + at;
  const char* last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(first, last, value);
  // A number that overflows, or is followed by anything but a blank or the end, is no number: "12
  // 5" gives 12, "12x" fails.
  if (error != std::errc() || (stop != last && *stop != ' ')) return false;
  at = static_cast<size_t>(stop - text.data());
  return true;
}

std::string WithArgument(std::string_view verb, std::string_view argument) {
  std::string line(verb);
  // Without an argument no blank is added, so an empty one gives plain "LIST".
  if (!argument.empty()) {
    line += ' ';
    line.append(argument);
  }
  return line;
}

void PostingFrom(TNntpConnection& conn, const TReply& reply) {
  // A reply that is not Done says nothing about posting, so the flag then keeps its earlier value.
  if (reply.Done()) conn.PostingAllowed = reply.Code == reply::PostingAllowed;
}

}  // namespace

std::string RangeText(int32_t start, int32_t end) {
  return std::to_string(start) + "-" + std::to_string(end);
}

TReply ReadGreeting(TNntpConnection& conn) {
  TReply reply;
  // ReadStatus reports Done for whatever status line arrives, so the code is checked here. This
  // has to happen before PostingFrom, or a refusing greeting would set the flag.
  conn.ReadStatus(reply, true);
  if (reply.Done() && reply.Code != reply::PostingAllowed && reply.Code != reply::PostingProhibited)
    reply.Outcome = TOutcome::Refused;
  PostingFrom(conn, reply);
  return reply;
}

TReply AskCapabilities(TNntpConnection& conn) {
  TReadOptions options;
  options.Bounds = CapabilityBounds;
  TReply reply = MultiLine(conn, "CAPABILITIES", reply::CapabilitiesFollow, options);
  // The old list goes before the outcome is looked at, so a failed request leaves no outdated
  // entries behind.
  conn.Capabilities = {};
  if (!reply.Done()) return reply;
  conn.Capabilities.Known = true;
  for (std::string& line : reply.Lines)
    if (conn.Capabilities.Lines.size() < MaxCapabilityLines)
      conn.Capabilities.Lines.push_back(std::move(line));
  // The lines were moved from, so the emptied strings are dropped; LineCount still tells how many
  // came.
  reply.Lines.clear();
  return reply;
}

TReply ModeReader(TNntpConnection& conn) {
  TReply reply = Simple(conn, "MODE READER", reply::PostingAllowed, reply::PostingProhibited);
  PostingFrom(conn, reply);
  return reply;
}

TReply StartTls(TNntpConnection& conn, const std::string& host, net::TTlsResult& tls) {
  tls = {};
  // Login on 480 is off here: it would send the user name and password before the connection is
  // encrypted.
  TReply reply = Simple(conn, "STARTTLS", reply::ContinueWithTls, 0, false);
  if (!reply.Done()) return reply;
  // RFC 7457 2.2: whatever came in the clear behind the 382 is no reply
  // over TLS (the transport drops it).
  tls = conn.StartTls(host);
  if (!tls.Ok()) {
    // The 382 made the reply Done, but the handshake decides. An abandoned one counts as given up,
    // any other failure as refused, and the conversation is marked out of step because the two
    // sides may no longer agree on what comes next.
    reply.Outcome = tls.Failure == net::TTlsFailure::Abandoned ? TOutcome::GivenUp : TOutcome::Refused;
    conn.MarkOutOfStep();
    return reply;
  }
  conn.Log("--- Connected with " + net::TcpTlsDescription(conn.Handle()));
  // RFC 4642 2.2.2: what was learnt before TLS no longer holds.
  AskCapabilities(conn);
  return reply;
}

TReply AuthInfo(TNntpConnection& conn, std::string_view user, const sys::TSecret& password) {
  TReply reply =
      Simple(conn, "AUTHINFO USER " + std::string(user), reply::AuthAccepted, reply::PasswordRequired, false);
  // A server may accept the user name alone; then the reply is already Done and no password is
  // sent.
  if (!reply.Done() || reply.Code != reply::PasswordRequired) return reply;
  reply = {};
  // The password does not go through Command, whose request line would be logged as it is.
  if (!conn.WriteSecretLine("AUTHINFO PASS", password)) {
    reply.Outcome = TOutcome::Refused;
    return reply;
  }
  conn.ReadStatus(reply);
  if (reply.Done() && reply.Code != reply::AuthAccepted) reply.Outcome = TOutcome::Refused;
  return reply;
}

TGroupReply Group(TNntpConnection& conn, std::string_view name) {
  TGroupReply group;
  // Fills only the TReply part of the result; the three numbers stay 0 unless all of them can be
  // read.
  static_cast<TReply&>(group) = Simple(conn, "GROUP " + std::string(name), reply::GroupSelected);
  if (!group.Done()) return group;
  // Skips the code and its blank. "211 12 5 20 name" gives Count 12, Low 5 and High 20. The size
  // check comes first, so a bare "211" is not read past its end.
  size_t at = 4;
  int64_t count = 0, low = 0, high = 0;
  // The numbers are parsed as 64 bits and then checked, so an article number above the 32-bit
  // range is refused and not truncated. Low may exceed High, as in an empty group.
  constexpr int64_t Most = std::numeric_limits<int32_t>::max();
  if (group.Status.size() < at || !NextNumber(group.Status, at, count) ||
      !NextNumber(group.Status, at, low) || !NextNumber(group.Status, at, high) || low < 0 || high < 0 ||
      low > Most || high > Most) {
    group.Outcome = TOutcome::Refused;
    return group;
  }
  group.Count = count;
  group.Low = static_cast<int32_t>(low);
  group.High = static_cast<int32_t>(high);
  return group;
}

TReply List(TNntpConnection& conn, std::string_view arguments, const TReadOptions& options) {
  return MultiLine(conn, WithArgument("LIST", arguments), reply::ListFollows, options);
}

TReply Xhdr(TNntpConnection& conn, std::string_view field, std::string_view range,
            const TReadOptions& options) {
  // XHDR is answered with the same code as HEAD, HDR with one of its own, so the two commands are
  // not interchangeable here.
  return MultiLine(conn, WithArgument("XHDR " + std::string(field), range), reply::HeadFollows, options);
}

TReply Hdr(TNntpConnection& conn, std::string_view field, std::string_view range,
           const TReadOptions& options) {
  return MultiLine(conn, WithArgument("HDR " + std::string(field), range), reply::HeadersFollow, options);
}

TReply Head(TNntpConnection& conn, std::string_view article, const TReadOptions& options) {
  return MultiLine(conn, WithArgument("HEAD", article), reply::HeadFollows, options);
}

TReply Over(TNntpConnection& conn, std::string_view range, bool useXover, const TReadOptions& options) {
  return MultiLine(conn, WithArgument(useXover ? "XOVER" : "OVER", range), reply::OverviewFollows, options);
}

TReply Article(TNntpConnection& conn, std::string_view articleId, const TReadOptions& options) {
  return MultiLine(conn, WithArgument("ARTICLE", articleId), reply::ArticleFollows, options);
}

TReply Stat(TNntpConnection& conn, std::string_view articleId) {
  return Simple(conn, WithArgument("STAT", articleId), reply::ArticleExists);
}

TReply Date(TNntpConnection& conn) { return Simple(conn, "DATE", reply::DateFollows); }

bool TListSource::Next(std::string_view& line) {
  // The loop steps over empty lists: with two lines, none and one line it yields three lines. The
  // source holds only spans, so the lists must outlive it.
  while (List_ < Lists_.size()) {
    if (At_ < Lists_[List_].size()) {
      line = Lists_[List_][At_++];
      return true;
    }
    ++List_;
    At_ = 0;
  }
  return false;
}

std::string DotStuffed(std::string_view line) {
  std::string sent;
  // A line "." becomes "..", which cannot be taken for the end of the article.
  if (!line.empty() && line.front() == '.') sent += '.';
  sent += line;
  return sent;
}

TReply BeginPost(TNntpConnection& conn) {
  TReply reply = Simple(conn, "POST", reply::SendArticle);
  // A late 340 may still come, so the next resynchronisation has to send "." before DATE.
  if (reply.Outcome == TOutcome::GivenUp) conn.MayAwaitArticle();
  return reply;
}

TReply SendArticle(TNntpConnection& conn, TLineSource& article) {
  // Lines go out as the source gives them, so they must be dot-stuffed already. Send results are
  // not looked at: a broken connection shows in the status read below.
  std::string_view line;
  while (article.Next(line)) conn.WriteLine(line);
  conn.WriteLine(".");
  TReply reply;
  conn.ReadStatus(reply);
  if (reply.Done() && reply.Code != reply::ArticlePosted) reply.Outcome = TOutcome::Refused;
  return reply;
}

TReply Post(TNntpConnection& conn, TLineSource& article) {
  TReply reply = BeginPost(conn);
  // Without the 340 the server would take the article's lines as commands.
  if (!reply.Done()) return reply;
  return SendArticle(conn, article);
}

void Quit(TNntpConnection& conn) {
  if (conn.IsOpen() && !conn.ClosedByServer()) conn.WriteLine("QUIT");
}

}  // namespace nntp
