#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
#include "nntp/Capabilities.h"
#include "sys/Secret.h"

// One conversation with a server over one transport connection: the
// connection object, what a reply came to, and the one command path that
// every command of the news server goes through.
namespace nntp {

// How a command, or a read, ended.
enum class TOutcome {
  Done,       // the reply the command asks for, read to its end
  Refused,    // another status line: the server said no
  GivenUp,    // the wait was given up (Esc, No in the retry box, the caller cancelled)
  Closed,     // the server closed the connection
  OutOfStep,  // a reply overran its bounds, or the conversation could not be brought back in step
};

const char* OutcomeName(TOutcome Outcome);

// What the owner does when no line came within the read time-out.
enum class TNoLineAnswer { Retry, GiveUp };

// What the owner of a connection supplies once: where the log goes, what a
// wait that timed out does (the windows ask, a test gives up), and who hears
// that the server closed the connection. The defaults log nothing and give
// up.
class TConnectionHooks {
 public:
  virtual ~TConnectionHooks() = default;
  // Every line sent and received goes to the log too.
  bool Verbose = false;
  // One line of the connection log (without a line end).
  virtual void Log(std::string_view Line) { (void)Line; }
  // No line came within the read time-out; Status is the transport's.
  virtual TNoLineAnswer NoLine(uint16_t Status) {
    (void)Status;
    return TNoLineAnswer::GiveUp;
  }
  // The server closed the connection (called once, after the read that
  // found it).
  virtual void Closed() {}
  // The conversation could not be brought back in step (see
  // TNntpConnection::Resynchronise): no command goes over the connection
  // any more (called once).
  virtual void LostStep() {}
};

// Progress and cancel of one long reply, implemented by the caller: the
// windows paint the count and look for Esc, a test counts. Both are called
// between lines, at most every ProgressSlice and at least that often while
// lines keep coming.
class TProgress {
 public:
  virtual ~TProgress() = default;
  virtual void Advance(size_t Lines) { (void)Lines; }
  // True gives the reply up (the conversation is then out of step).
  virtual bool Cancelled() { return false; }
};
inline constexpr std::chrono::milliseconds ProgressSlice{100};

// Takes the data lines of a multi-line reply, dot-stuffing undone. Cut: the
// line was longer than the read keeps (see TReadOptions::JoinUpTo). False
// takes no more: the rest of the reply is read off and dropped.
class TLineSink {
 public:
  virtual ~TLineSink() = default;
  virtual bool Line(std::string_view Line, bool Cut) = 0;
};

// The most a multi-line reply may hold before the read stops and the
// conversation counts as out of step.
struct TBounds {
  size_t MaxLines = 4'000'000;
  size_t MaxBytes = size_t{1} << 30;
};

// How a multi-line reply is read.
struct TReadOptions {
  // Where the lines go; none: into TReply::Lines.
  TLineSink* Sink = nullptr;
  TBounds Bounds;
  // 0: lines as the line reader hands them, a long one in pieces of at most
  // net::MaxLineLength bytes, each piece but the last marked cut. Otherwise
  // the pieces of one line are joined, up to this many bytes; a longer line
  // is kept to that length and marked cut.
  size_t JoinUpTo = 0;
  TProgress* Progress = nullptr;
};

// What a command came to.
struct TReply {
  TOutcome Outcome = TOutcome::Closed;
  // The status line's code (0 when none was read) and the line itself.
  int Code = 0;
  std::string Status;
  // The data lines, when no sink took them.
  std::vector<std::string> Lines;
  // Data lines read (also those a sink took).
  size_t LineCount = 0;
  bool Done() const { return Outcome == TOutcome::Done; }
};

// One command as the command path sends it.
struct TRequest {
  std::string_view Line;
  // The status that means success; a second one that does too (0: none).
  int Expect = 0;
  int ExpectAlso = 0;
  // A multi-line block follows the Expect status.
  bool MultiLine = false;
  // A 480 logs in through the login provider and sends the command once more.
  bool LoginOn480 = true;
  // The block is left to the caller, who reads it with a TBlockReader.
  bool LeaveBlock = false;
  TReadOptions Read;
};

// A login to try.
struct TLogin {
  std::string User;
  sys::TSecret Password;
};

class TNntpConnection;

// Where a login comes from when the server asks for one (480): the windows'
// dialog, ~/.netrc, a test's table.
class TLoginProvider {
 public:
  virtual ~TLoginProvider() = default;
  // The login to try next; Refusal is null the first time and the server's
  // refusal (481, 482, 502) after a refused one. None: no login (the
  // connection then counts as declined).
  virtual std::optional<TLogin> Login(TNntpConnection& Conn, const TReply* Refusal) = 0;
  // The server accepted User.
  virtual void LoggedIn(TNntpConnection& Conn, const std::string& User) {
    (void)Conn;
    (void)User;
  }
  // The login ended otherwise than refused or accepted (no answer, another
  // reply); Reply says how.
  virtual void LoginFailed(TNntpConnection& Conn, const TReply& Reply) {
    (void)Conn;
    (void)Reply;
  }
};

// One line read: how it went, and whether the line is the start of a
// longer one whose rest comes with the next read.
struct TLineRead {
  TOutcome Outcome = TOutcome::Closed;
  bool Cut = false;
};

// A connection to a line-based server (news or mail): the transport handle,
// a line buffer of its own, the log sink and whether the conversation is in
// step. It closes its transport connection when it goes.
class TLineConnection {
 public:
  TLineConnection() = default;
  virtual ~TLineConnection();
  TLineConnection(const TLineConnection&) = delete;
  TLineConnection& operator=(const TLineConnection&) = delete;

  // Opens a transport connection (see net::TcpOpen); an open one is closed
  // first.
  bool Open(const net::TConnectAddress& Address);
  // Takes over an open transport connection.
  void Adopt(uint16_t Handle);
  // Closes the transport connection and drops what was buffered from it.
  void Close();
  uint16_t Handle() const { return Handle_; }
  bool IsOpen() const { return Handle_ != 0; }
  bool Encrypted() const { return Handle_ != 0 && net::TcpIsEncrypted(Handle_); }
  // The server closed (or reset) the connection, or its compressed stream
  // was damaged (StreamDamaged): no line can come any more.
  bool ClosedByServer() const { return ClosedByServer_; }
  bool StreamDamaged() const { return Damaged_; }
  // From here on the connection runs compressed both ways (RFC 8054, after
  // its 206): see net::TcpStartCompression. False when it cannot.
  bool StartCompression();
  // Runs the TLS handshake with the server named Host (see
  // net::TcpStartTls); what the buffer held, having come in the clear, is
  // dropped.
  net::TTlsResult StartTls(const std::string& Host);

  // A reply was given up or overran its bounds: lines of it may still be on
  // the way, and the next line read is not the next command's.
  bool InStep() const { return InStep_; }
  void MarkOutOfStep() { InStep_ = false; }
  void MarkInStep() { InStep_ = true; }
  // It could not be brought back in step: nothing more is sent or read
  // until the connection closes.
  bool LostStep() const { return LostStep_; }

  void SetHooks(TConnectionHooks* Hooks) { Hooks_ = Hooks; }
  TConnectionHooks& Hooks() { return Hooks_ ? *Hooks_ : Quiet_; }

  // The next line: Done with Line set (valid until the next read), or why
  // there is none. A time-out goes to the hooks (retry or give up).
  TLineRead ReadLine(std::string_view& Line, bool AlwaysLog = false);
  // As ReadLine, but the pieces of a long line are joined up to MaxLength
  // bytes (Cut: there was more); the rest of a longer one is dropped.
  TLineRead ReadLongLine(std::string& Line, size_t MaxLength);
  // Sends Text and the line end. Text is cut at its first CR or LF (noted
  // in the log), so a line can never carry a second command. False when
  // the send failed.
  bool WriteLine(std::string_view Text);
  // Sends Command, a blank and Secret as one line; the log shows the secret
  // masked. A secret that holds a line break is not sent (false).
  bool WriteSecretLine(std::string_view Command, const sys::TSecret& Secret);

  // Reads a status line into Reply (the rest of an overlong one read off):
  // Done with Code and Status set, or why there was none.
  void ReadStatus(TReply& Reply, bool AlwaysLog = false);

  // Logs Text (always, not only when verbose).
  void Log(std::string_view Text) { Hooks().Log(Text); }

  // Tests: the buffered bytes go.
  void DropBuffered() { net::ResetLineBuffer(*Buffer_); }
  const net::TLineBuffer& Buffer() const { return *Buffer_; }

 protected:
  // One line or piece from the line reader, not logged. Without
  // AskOnTimeout a time-out gives up at once. A reply that keeps coming
  // never waits, so the transport's wait hook (the keyboard: Esc) is run
  // from here too, at least every ProgressSlice once a command has been
  // reading that long; it may give the read up.
  TLineRead ReadPiece(std::string_view& Line, bool AskOnTimeout = true);
  // No command goes over the connection any more; the hooks hear of it.
  void GiveUpStep();

  // Forgets what the connection learnt; called when it closes or opens.
  virtual void Forget() {}
  void LogTraffic(const char* Prefix, std::string_view Text);

 private:
  TConnectionHooks Quiet_;  // while none are set: logs nothing, gives up
  bool Interrupted();
  uint16_t Handle_ = 0;
  bool InStep_ = true;
  bool LostStep_ = false;
  // When the wait hook last ran between lines (or the last line was sent),
  // and the pieces read since the clock was looked at.
  std::chrono::steady_clock::time_point LastLook_ = std::chrono::steady_clock::now();
  unsigned SinceClock_ = 0;
  bool ClosedByServer_ = false;
  bool Damaged_ = false;
  TConnectionHooks* Hooks_ = nullptr;
  std::unique_ptr<net::TLineBuffer> Buffer_ = std::make_unique<net::TLineBuffer>();
};

// The news server connection: a line connection with the capabilities
// learnt at connect, the login state and the login provider.
class TNntpConnection : public TLineConnection {
 public:
  // What the server listed at the last CAPABILITIES of this connection.
  TCapabilities Capabilities;
  // The server allows posting (the greeting, MODE READER, the capabilities).
  bool PostingAllowed = false;
  // AUTHINFO succeeded on this connection, and with which login (kept for
  // the connection only, wiped when it closes).
  bool LoggedIn = false;
  std::string LoginUser;
  sys::TSecret LoginPassword;
  // No login came about (turned down, or it failed): further 480 replies
  // fail at once until the connection closes.
  bool LoginDeclined = false;

  void SetLoginProvider(TLoginProvider* Provider) { Provider_ = Provider; }

  // The one command path: brings the conversation back in step when it is
  // not (DATE, see Resynchronise), sends the command, logs it, reads the
  // status line; on 480 logs in and sends it once more; reads the
  // multi-line block within its bounds.
  TReply Command(const TRequest& Request);

  // Reads a multi-line block (after its status line) into Reply, within
  // Options' bounds; the Reply's outcome says how it ended.
  void ReadBlock(TReply& Reply, const TReadOptions& Options);

  // Logs in through the provider (AUTHINFO USER/PASS); true when the server
  // accepted a login. The capabilities are asked again then (RFC 4643
  // 2.5.1).
  bool LogIn();

  // A conversation out of step is sent DATE, whose answer is known and
  // unique (111 and fourteen digits), and every line up to it is dropped,
  // within ResyncLines lines and ResyncTime (the whole of it is waited for,
  // whatever the read time-out; Esc gives up). A server that may be
  // waiting for an article (see MayAwaitArticle) is sent "." first. True
  // when it is in step (again); false leaves it out of step for good
  // (LostStep, and the hooks hear of it).
  bool Resynchronise();
  static constexpr size_t ResyncLines = 100'000;
  std::chrono::milliseconds ResyncTime{10'000};
  // The answer to POST was given up: a late 340 may have come, and the
  // server then takes every line as the article's until ".".
  void MayAwaitArticle() { MayAwaitArticle_ = true; }

 protected:
  void Forget() override;

 private:
  friend class TBlockReader;
  TReply Exchange(const TRequest& Request);
  TLoginProvider* Provider_ = nullptr;
  bool MayAwaitArticle_ = false;
};

// What the log shows in place of a secret.
inline constexpr const char* SecretMask = "********";

// Reads a multi-line block line by line, for callers that take each line
// in their own loop (the article into the editor). Within the options'
// bounds and with their progress; the sink is not used. A block left
// before its end leaves the conversation out of step.
class TBlockReader {
 public:
  TBlockReader(TNntpConnection& Conn, const TReadOptions& Options);
  ~TBlockReader();
  TBlockReader(const TBlockReader&) = delete;
  TBlockReader& operator=(const TBlockReader&) = delete;

  // The next line (or piece of a long one, see TReadOptions::JoinUpTo),
  // dot-stuffing undone; valid until the next call. LineStart: it begins a
  // line; Cut: it does not end one. False at the end of the block, and when
  // it could not be read to its end (Outcome says why).
  bool Next(std::string_view& Line, bool& Cut);
  bool LineStart() const { return LineStart_; }
  // Reads the rest off and drops it (within the bounds).
  void Drain();
  bool Ended() const { return Ended_; }
  TOutcome Outcome() const { return Outcome_; }
  size_t Lines() const { return Lines_; }

 private:
  bool Stop(TOutcome Outcome);
  TNntpConnection& Conn_;
  const TReadOptions& Options_;
  size_t Lines_ = 0;
  size_t Bytes_ = 0;
  bool AtLineStart_ = true;
  bool LineStart_ = true;
  bool Ended_ = false;
  TOutcome Outcome_ = TOutcome::Done;
  std::string Joined_;
  bool JoinedCut_ = false;
  std::chrono::steady_clock::time_point LastBeat_ = std::chrono::steady_clock::now();
  unsigned SinceClock_ = 0;
};

// The code of a status line: its three leading digits, 0 when it has none.
int StatusCode(std::string_view Line);

}  // namespace nntp
