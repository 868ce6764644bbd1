#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/tcp/TcpKernel.h"
#include "nntp/Connection.h"

// The commands the program sends to a news server, one function each, all
// through the connection's one command path. Multi-line replies go to the
// options' sink (or into the reply's lines), within its bounds.
namespace nntp {

// The greeting (RFC 3977 5.1): Done for 200 and 201; the connection's
// PostingAllowed follows it. Always logged.
TReply ReadGreeting(TNntpConnection& Conn);

// CAPABILITIES (RFC 3977 5.2), into Conn.Capabilities: a server without the
// command (or a list cut short) lists nothing, with Known false.
TReply AskCapabilities(TNntpConnection& Conn);

// MODE READER (RFC 3977 5.3): Done for 200 and 201; PostingAllowed follows.
TReply ModeReader(TNntpConnection& Conn);

// STARTTLS (RFC 4642): on 382 the TLS handshake with the server named Host;
// Tls says how it went. Bytes that came before the handshake are dropped,
// and the capabilities asked again over TLS. Done only when TLS runs.
TReply StartTls(TNntpConnection& Conn, const std::string& Host, net::TTlsResult& Tls);

// AUTHINFO USER, and PASS when the server asks (RFC 4643 2.3): Done on 281.
// Sent as it is: no login on 480.
TReply AuthInfo(TNntpConnection& Conn, std::string_view User, const sys::TSecret& Password);

// GROUP (RFC 3977 6.1.1): Done on 211 with the numbers read; a 211 whose
// numbers cannot be read is taken as refused.
struct TGroupReply : TReply {
  int64_t Count = 0;
  int32_t Low = 0;
  int32_t High = 0;
};
TGroupReply Group(TNntpConnection& Conn, std::string_view Name);

// LIST with its arguments ("", "ACTIVE ravlok.*", "NEWSGROUPS" ...): 215.
TReply List(TNntpConnection& Conn, std::string_view Arguments, const TReadOptions& Options);

// XHDR FIELD RANGE (RFC 2980 2.6): 221; HDR FIELD RANGE (RFC 3977 8.5): 225.
TReply Xhdr(TNntpConnection& Conn, std::string_view Field, std::string_view Range,
            const TReadOptions& Options);
TReply Hdr(TNntpConnection& Conn, std::string_view Field, std::string_view Range,
           const TReadOptions& Options);

// HEAD of an article number or Message-ID (RFC 3977 6.2.2): 221.
TReply Head(TNntpConnection& Conn, std::string_view Article, const TReadOptions& Options);

// OVER RANGE (RFC 3977 8.3), or XOVER (RFC 2980 2.8) with UseXover: 224.
TReply Over(TNntpConnection& Conn, std::string_view Range, bool UseXover, const TReadOptions& Options);

// ARTICLE of a number or Message-ID (RFC 3977 6.2.1): 220, the article's
// lines into the options' sink.
TReply Article(TNntpConnection& Conn, std::string_view ArticleId, const TReadOptions& Options);

// STAT of a number or Message-ID (RFC 3977 6.2.4): Done on 223, Refused on
// 430 (no such article) and others.
TReply Stat(TNntpConnection& Conn, std::string_view ArticleId);

// DATE (RFC 3977 7.1): Done on 111.
TReply Date(TNntpConnection& Conn);

// The lines of an article as they go on the wire (dot-stuffed, see
// DotStuffed), one at a time; false after the last.
class TLineSource {
 public:
  virtual ~TLineSource() = default;
  virtual bool Next(std::string_view& Line) = 0;
};

// The lines of a few lists, one after another.
class TListSource : public TLineSource {
 public:
  explicit TListSource(std::initializer_list<std::span<const std::string>> Lists) : Lists_(Lists) {}
  bool Next(std::string_view& Line) override;

 private:
  std::vector<std::span<const std::string>> Lists_;
  size_t List_ = 0;
  size_t At_ = 0;
};

// RFC 3977 3.1.1, RFC 5321 4.5.2: a line that begins with "." is sent with
// one more "." in front.
std::string DotStuffed(std::string_view Line);

// POST (RFC 3977 6.3.1), in two steps for a caller that asks the user
// between them: BeginPost is Done on 340, the server then waits for the
// article; SendArticle sends its lines and the final "." and is Done on
// 240. An empty article ends the wait of a post the user called off. A
// final reply that never came leaves the outcome given up or closed:
// whether the server took the article is then unknown (STAT of its
// Message-ID tells).
TReply BeginPost(TNntpConnection& Conn);
TReply SendArticle(TNntpConnection& Conn, TLineSource& Article);
// Both steps at once.
TReply Post(TNntpConnection& Conn, TLineSource& Article);

// QUIT, without waiting for the answer.
void Quit(TNntpConnection& Conn);

// The range argument "Start-End".
std::string RangeText(int32_t Start, int32_t End);

}  // namespace nntp
