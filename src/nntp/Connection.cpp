/*
 * Runs one conversation with a line-based server and keeps track of whether the next line read
 * belongs to the next command. TNntpConnection::Command is the entry: it restores the step if
 * needed, then Exchange writes the line, reads the status and lets a TBlockReader take the block.
 * Lines come from ReadPiece, where time-outs, cancelling and a closed connection are told apart. A
 * read that ends early clears InStep_, and Resynchronise then discards old lines up to the answer
 * to DATE; if that fails on an open connection, LostStep_ blocks it until Close.
 */
#include "nntp/Connection.h"

#include <algorithm>
#include <cctype>

#include "nntp/Commands.h"
#include "nntp/ReplyCodes.h"

namespace nntp {

namespace {

// The rest of a status line longer than the line reader's pieces is read
// off, up to this many pieces.
constexpr int MaxStatusPieces = 64;
// Login attempts the provider is asked for before the login counts as
// declined: a provider that hands the same refused login again cannot loop.
constexpr int MaxLoginAttempts = 10;

// RFC 3977 7.1: "111 yyyymmddhhmmss", the one reply no data line of
// another command looks like.
bool IsDateReply(std::string_view line) {
  // 18 is the four characters of "111 " plus fourteen digits. A longer run of digits fails the
  // last test, which wants the end or a blank.
  if (line.size() < 18 || line.substr(0, 4) != "111 ") return false;
  for (size_t i = 4; i < 18; ++i)
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  return line.size() == 18 || line[18] == ' ';
}

// Sets the transport's read time-out for the life of the object.
class TReadTimeoutFor {
 public:
  // The time-out belongs to the transport as a whole, not to one connection, so the old value is
  // kept and put back on every way out of the scope.
  explicit TReadTimeoutFor(std::chrono::milliseconds timeout) : saved_(net::TcpReadTimeout()) {
    net::SetTcpReadTimeout(timeout);
  }
  ~TReadTimeoutFor() { net::SetTcpReadTimeout(saved_); }
  // A copy would put the saved value back a second time, at the wrong moment.
  TReadTimeoutFor(const TReadTimeoutFor&) = delete;
  TReadTimeoutFor& operator=(const TReadTimeoutFor&) = delete;

 private:
  std::chrono::milliseconds saved_;
};

}  // namespace

const char* OutcomeName(TOutcome outcome) {
  switch (outcome) {
    case TOutcome::Done:
      return "done";
    case TOutcome::Refused:
      return "refused";
    case TOutcome::GivenUp:
      return "given up";
    case TOutcome::Closed:
      return "closed";
    case TOutcome::OutOfStep:
      return "out of step";
  }
  return "?";
}

int StatusCode(std::string_view line) {
  // "200 ok" and "200" give 200; "20", "2000" and "200-ok" give 0. As 0 matches no expected code,
  // and lies below the range Exchange accepts when none is named, a malformed status line ends as
  // Refused.
  if (line.size() < 3) return 0;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > 3 && line[3] != ' ') return 0;
  return code;
}

// --- TLineConnection ---------------------------------------------------

TLineConnection::~TLineConnection() {
  // Does not use Close: by now the derived part is gone, and Forget would reach only the base
  // version.
  if (Handle_ != 0) net::TcpClose(Handle_);
}

bool TLineConnection::Open(const net::TConnectAddress& address) {
  Close();
  if (!net::TcpOpen(address)) return false;
  // On success net::KernelStatus carries the new handle. Adopt closes once more, but Handle_ is 0
  // by then, so that only resets the state.
  Adopt(net::KernelStatus);
  return true;
}

void TLineConnection::Adopt(uint16_t handle) {
  // Close runs before the new handle is stored, so the handle passed in must not be the one
  // already held.
  Close();
  Handle_ = handle;
}

void TLineConnection::Close() {
  if (Handle_ != 0) net::TcpClose(Handle_);
  Handle_ = 0;
  // Bytes left from the old connection would otherwise be read as the next server's greeting.
  DropBuffered();
  InStep_ = true;
  LostStep_ = false;
  ClosedByServer_ = false;
  Damaged_ = false;
  Forget();
}

void TLineConnection::LogTraffic(const char* prefix, std::string_view text) {
  std::string line(prefix);
  line += '"';
  line.append(text);
  line += '"';
  Hooks().Log(line);
}

bool TLineConnection::Interrupted() {
  // The clock is read every few pieces, and before every read that may
  // go to the network.
  if (++SinceClock_ < 16 && Buffer_->LineHead < Buffer_->LineTail) return false;
  SinceClock_ = 0;
  const auto now = std::chrono::steady_clock::now();
  // LastLook_ is also set by WriteLine, so a quick reply ends without the wait hook being run from
  // here.
  if (now - LastLook_ < ProgressSlice) return false;
  LastLook_ = now;
  return net::TcpWaitTick();
}

void TLineConnection::GiveUpStep() {
  InStep_ = false;
  if (LostStep_) return;
  // Set before the hook is called, so the hook hears of it once even if it leads back here.
  LostStep_ = true;
  Hooks().LostStep();
}

TLineRead TLineConnection::ReadPiece(std::string_view& line, bool askOnTimeout) {
  if (Handle_ == 0 || ClosedByServer_) return {TOutcome::Closed, false};
  if (Interrupted()) {
    // The reply may still arrive after the wait is given up, so the next line can no longer be
    // taken as the next command's.
    InStep_ = false;
    return {TOutcome::GivenUp, false};
  }
  for (;;) {
    uint16_t reason = net::StatusOk;
    if (net::TcpReadLineView(Handle_, *Buffer_, line, reason) == 0)
      return {TOutcome::Done, Buffer_->LastLineCut};
    // Retrying a closed connection can never succeed, nor one whose
    // compressed stream is damaged: nothing after the damage inflates.
    if (reason == net::StatusClosed || reason == net::StatusDamaged) {
      // With this set, later calls return Closed at the top, so the hook below is called once per
      // connection. The handle stays open until Close.
      ClosedByServer_ = true;
      Damaged_ = reason == net::StatusDamaged;
      InStep_ = false;
      Log(Damaged_ ? "*** The compressed connection from the news server was damaged"
                   : "*** The server closed the connection");
      Hooks().Closed();
      return {TOutcome::Closed, false};
    }
    // The order of the tests decides who is asked: an abandoned wait, or a caller that wants no
    // question, never reaches the hook. Only the answer Retry goes round the loop again.
    if (reason == net::StatusAbandoned || !askOnTimeout || Hooks().NoLine(reason) == TNoLineAnswer::GiveUp) {
      InStep_ = false;
      return {TOutcome::GivenUp, false};
    }
  }
}

TLineRead TLineConnection::ReadLine(std::string_view& line, bool alwaysLog) {
  const TLineRead read = ReadPiece(line);
  // A long line is logged piece by piece, each piece as its own entry.
  if (read.Outcome == TOutcome::Done && (alwaysLog || Hooks().Verbose)) LogTraffic("R:", line);
  return read;
}

TLineRead TLineConnection::ReadLongLine(std::string& line, size_t maxLength) {
  std::string_view piece;
  TLineRead read = ReadPiece(piece);
  if (read.Outcome != TOutcome::Done) return read;
  // The piece is a view that holds only until the next read, so it is copied before the loop reads
  // on.
  line.assign(piece.data(), std::min(piece.size(), maxLength));
  bool cut = piece.size() > maxLength;
  // Reads to the end of the line even when maxLength is reached; the leftover would otherwise be
  // taken as a new line.
  while (read.Cut) {
    read = ReadPiece(piece);
    if (read.Outcome != TOutcome::Done) return read;
    if (line.size() < maxLength) line.append(piece, 0, maxLength - line.size());
    if (line.size() == maxLength && !piece.empty()) cut = true;
  }
  if (Hooks().Verbose) LogTraffic("R:", line);
  return {TOutcome::Done, cut};
}

bool TLineConnection::StartCompression() {
  return Handle_ != 0 && net::TcpStartCompression(Handle_, *Buffer_);
}

net::TTlsResult TLineConnection::StartTls(const std::string& host) {
  return net::TcpStartTls(Handle_, *Buffer_, host);
}

bool TLineConnection::WriteLine(std::string_view text) {
  const size_t lineBreak = text.find_first_of("\r\n");
  if (lineBreak != std::string_view::npos) {
    text = text.substr(0, lineBreak);
    Log("*** Line break in a line to the server; the rest of the line was not sent");
  }
  const bool sent = Handle_ != 0 && net::TcpWriteLine(Handle_, text, 0) == 0;
  // Logs the text after the cut, so the log shows what was handed to the transport, also when
  // sending failed.
  if (Hooks().Verbose) LogTraffic("S:", text);
  // The reply's time starts here.
  LastLook_ = std::chrono::steady_clock::now();
  return sent;
}

bool TLineConnection::WriteSecretLine(std::string_view command, const sys::TSecret& secret) {
  // A secret with a line break is refused rather than cut as WriteLine does: half a password would
  // only be a wrong one.
  if (secret.View().find_first_of("\r\n") != std::string_view::npos) {
    Log("*** Line break in a secret for the server; it was not sent");
    return false;
  }
  // The joined line is a TSecret too and goes straight to the transport, past WriteLine, which
  // would log it in full.
  sys::TSecret line(command);
  line.Append(" ");
  line.Append(secret.View());
  const bool sent = Handle_ != 0 && net::TcpWriteLine(Handle_, line.View(), 0) == 0;
  if (Hooks().Verbose) LogTraffic("S:", std::string(command) + " " + SecretMask);
  return sent;
}

// Done means only that a status line was read; whether its code is welcome is for the caller to
// judge.
void TLineConnection::ReadStatus(TReply& reply, bool alwaysLog) {
  std::string_view status;
  TLineRead read = ReadLine(status, alwaysLog);
  if (read.Outcome != TOutcome::Done) {
    reply.Outcome = read.Outcome;
    return;
  }
  // Only the first piece is kept. It is copied now because the reads below reuse the view.
  reply.Status.assign(status.data(), status.size());
  // The rest of an overlong status line is no line of its own.
  for (int piece = 0; read.Cut; ++piece) {
    // Up to 64 further pieces are read off. If the line still has not ended, its rest is on the
    // way, so the conversation is out of step.
    if (piece == MaxStatusPieces) {
      MarkOutOfStep();
      reply.Outcome = TOutcome::OutOfStep;
      return;
    }
    read = ReadPiece(status);
    if (read.Outcome != TOutcome::Done) {
      reply.Outcome = read.Outcome;
      return;
    }
  }
  // Set last: when the line breaks off, Code stays 0 although Status has text.
  reply.Code = StatusCode(reply.Status);
  reply.Outcome = TOutcome::Done;
}

// --- TNntpConnection ---------------------------------------------------

void TNntpConnection::Forget() {
  // The flag speaks of an article this server may await; carried over, it would send a stray "."
  // to the next one.
  MayAwaitArticle_ = false;
  Capabilities = {};
  PostingAllowed = false;
  LoggedIn = false;
  LoginDeclined = false;
  LoginUser.clear();
  LoginPassword.Clear();
}

TReply TNntpConnection::Exchange(const TRequest& request) {
  TReply reply;
  if (!IsOpen() || ClosedByServer()) {
    reply.Outcome = TOutcome::Closed;
    return reply;
  }
  // A failed send shows itself in the reply that does not come.
  WriteLine(request.Line);
  ReadStatus(reply, false);
  if (reply.Outcome != TOutcome::Done) return reply;
  // With Expect 0 any code from 100 to 399 will do. Otherwise only Expect counts, or ExpectAlso
  // when it is not 0.
  const bool expected =
      request.Expect == 0
          ? reply.Code >= 100 && reply.Code < 400
          : reply.Code == request.Expect || (request.ExpectAlso != 0 && reply.Code == request.ExpectAlso);
  if (!expected) {
    reply.Outcome = TOutcome::Refused;
    return reply;
  }
  // The block belongs to Expect alone: after ExpectAlso no block is waited for, as none would
  // come. With LeaveBlock the caller must read it, or its lines will answer the next command.
  if (request.MultiLine && reply.Code == request.Expect && !request.LeaveBlock)
    ReadBlock(reply, request.Read);
  return reply;
}

TReply TNntpConnection::Command(const TRequest& request) {
  // A lost connection is turned away before Resynchronise is tried, and nothing is sent in either
  // case.
  if (LostStep() || (!InStep() && !Resynchronise())) {
    TReply reply;
    reply.Outcome = ClosedByServer() || !IsOpen() ? TOutcome::Closed : TOutcome::OutOfStep;
    return reply;
  }
  TReply reply = Exchange(request);
  // The command is repeated once at most: a second 480 is returned as Refused. If the login fails,
  // the caller gets the first 480 reply.
  if (reply.Outcome == TOutcome::Refused && reply.Code == reply::AuthRequired && request.LoginOn480 &&
      LogIn())
    reply = Exchange(request);
  return reply;
}

void TNntpConnection::ReadBlock(TReply& reply, const TReadOptions& options) {
  TBlockReader reader(*this, options);
  std::string_view line;
  bool cut = false;
  bool taking = true;
  while (reader.Next(line, cut)) {
    // After the sink has had enough the loop keeps reading, since stopping would leave the rest of
    // the block in front of the next reply. LineCount includes the dropped lines.
    if (!taking) continue;
    if (options.Sink) {
      taking = options.Sink->Line(line, cut);
    } else {
      // The cut mark is lost here: unless JoinUpTo is set, a long line becomes several entries.
      reply.Lines.emplace_back(line);
    }
  }
  reply.Outcome = reader.Outcome();
  reply.LineCount = reader.Lines();
}

// --- TBlockReader ------------------------------------------------------

TBlockReader::TBlockReader(TNntpConnection& conn, const TReadOptions& options)
    : Conn_(conn), Options_(options) {}

TBlockReader::~TBlockReader() {
  // Covers a caller that leaves its loop early: the unread lines must not be taken for the next
  // reply.
  if (!Ended_) Conn_.MarkOutOfStep();
}

// Returns false so that Next can end with it directly. Each end but the final "." leaves the
// conversation out of step.
bool TBlockReader::Stop(TOutcome outcome) {
  Ended_ = true;
  Outcome_ = outcome;
  if (outcome != TOutcome::Done) Conn_.MarkOutOfStep();
  return false;
}

bool TBlockReader::Next(std::string_view& line, bool& cut) {
  if (Ended_) return false;
  for (;;) {
    // Runs before the read, so a cancel takes effect without waiting for another line. Advance
    // gets the lines counted so far.
    if (TProgress* progress = Options_.Progress) {
      // The clock is read every few lines, and before every wait for the
      // network: a reply that streams without a pause is still looked at
      // each ProgressSlice.
      const bool willWait = Conn_.Buffer().LineHead >= Conn_.Buffer().LineTail;
      if (willWait || ++SinceClock_ >= 16) {
        SinceClock_ = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - LastBeat_ >= ProgressSlice) {
          LastBeat_ = now;
          progress->Advance(Lines_);
          if (progress->Cancelled()) return Stop(TOutcome::GivenUp);
        }
      }
    }
    std::string_view piece;
    const TLineRead read = Conn_.ReadLine(piece);
    if (read.Outcome != TOutcome::Done) return Stop(read.Outcome);
    // The 2 stands for the line end and is added per piece, so a line in three pieces counts 6
    // bytes more than its text.
    Bytes_ += piece.size() + 2;
    const bool lineStart = AtLineStart_;
    if (lineStart) {
      // Only a whole line "." ends the block. A long line whose last piece happens to be "." is
      // data, which is why lineStart is tested first.
      if (!read.Cut && piece.size() == 1 && piece[0] == '.') return Stop(TOutcome::Done);
      ++Lines_;
      // RFC 3977 3.1.1: a leading dot is doubled.
      if (!piece.empty() && piece[0] == '.') piece.remove_prefix(1);
    }
    // Decides about the next piece: after a cut one it continues the same line, so it is neither
    // counted nor stripped of a dot.
    AtLineStart_ = !read.Cut;
    // Comes after the test for the end, so a block of exactly MaxLines lines still ends as Done.
    if (Lines_ > Options_.Bounds.MaxLines || Bytes_ > Options_.Bounds.MaxBytes) {
      Conn_.Log("*** The server's reply went past " + std::to_string(Options_.Bounds.MaxLines) +
                " lines or " + std::to_string(Options_.Bounds.MaxBytes) + " bytes; the rest was not read");
      return Stop(TOutcome::OutOfStep);
    }
    if (Options_.JoinUpTo == 0) {
      line = piece;
      cut = read.Cut;
      LineStart_ = lineStart;
      return true;
    }
    if (lineStart) {
      Joined_.clear();
      JoinedCut_ = false;
    }
    // Joined_ never exceeds JoinUpTo, so this cannot wrap. With a limit of 10 and pieces of 8 and
    // 5 bytes, room is 10, then 2: the line keeps 10 bytes and is marked cut.
    const size_t room = Options_.JoinUpTo - Joined_.size();
    if (piece.size() > room) JoinedCut_ = true;
    Joined_.append(piece.substr(0, room));
    // The line goes on, so nothing is returned yet. The next round also looks at the progress, so
    // a very long line can be cancelled.
    if (read.Cut) continue;
    line = Joined_;
    cut = JoinedCut_;
    LineStart_ = true;
    return true;
  }
}

void TBlockReader::Drain() {
  std::string_view line;
  bool cut = false;
  // Next still applies the bounds and the progress, so draining can itself end early; Outcome
  // tells.
  while (Next(line, cut)) {
  }
}

bool TNntpConnection::LogIn() {
  // Having no provider counts as declined, so later 480 replies fail without an attempt.
  if (LoginDeclined || Provider_ == nullptr) {
    LoginDeclined = true;
    return false;
  }
  // Lives outside the loop because the provider gets a pointer to it in the following round.
  std::optional<TReply> refusal;
  for (int attempt = 0; attempt < MaxLoginAttempts; ++attempt) {
    std::optional<TLogin> login = Provider_->Login(*this, refusal ? &*refusal : nullptr);
    if (!login) break;
    TReply reply = AuthInfo(*this, login->User, login->Password);
    if (reply.Done()) {
      LoggedIn = true;
      LoginUser = login->User;
      LoginPassword = std::move(login->Password);
      Provider_->LoggedIn(*this, LoginUser);
      // RFC 4643 2.5.1: the list may change after a login.
      AskCapabilities(*this);
      // Without a list the value learnt from the greeting or MODE READER stands.
      if (Capabilities.Known) PostingAllowed = Capabilities.Has("POST");
      return true;
    }
    LoginPassword.Clear();
    if (reply.Outcome == TOutcome::Refused &&
        (reply.Code == reply::AuthRejected || reply.Code == reply::AuthOutOfSequence ||
         reply.Code == reply::NotPermitted)) {
      // Only these three codes bring another question. Other failures, such as no answer or a
      // closed connection, go to LoginFailed and end the login.
      refusal = std::move(reply);
      continue;
    }
    Provider_->LoginFailed(*this, reply);
    break;
  }
  LoginDeclined = true;
  return false;
}

bool TNntpConnection::Resynchronise() {
  if (InStep()) return true;
  if (!IsOpen() || ClosedByServer() || LostStep()) return false;
  Log("*** The conversation with the server is out of step; bringing it back with DATE");
  // RFC 3977 6.3.1: a server that sent 340 takes lines as the article up
  // to "."; an empty article is refused, and "." alone is no command.
  const bool ended = !MayAwaitArticle_ || WriteLine(".");
  MayAwaitArticle_ = false;
  // Written directly: sent through Command, DATE would lead back into this function.
  if (ended && WriteLine("DATE")) {
    const auto deadline = std::chrono::steady_clock::now() + ResyncTime;
    bool lineStart = true;
    for (size_t read = 0; read < ResyncLines; ++read) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // The time left is worked out anew for each read. If 4 of 10 seconds are gone, the next read
      // waits at most 6, so a trickle of lines cannot stretch the whole.
      if (left.count() <= 0) break;
      std::string_view line;
      // No retry box here: the bound in time is the answer, and it is
      // waited for whole.
      TReadTimeoutFor timeout(left);
      const TLineRead piece = ReadPiece(line, false);
      if (piece.Outcome != TOutcome::Done) break;
      if (Hooks().Verbose) LogTraffic("R:", line);
      // The rest of a long line is no reply.
      if (lineStart && IsDateReply(line)) {
        MarkInStep();
        Log("--- Back in step with the server");
        return true;
      }
      lineStart = !piece.Cut;
    }
  }
  Log("*** The server stopped answering in order");
  // A closed connection has already been reported through Closed; LostStep is for one that is
  // still open but unusable.
  if (!ClosedByServer()) GiveUpStep();
  return false;
}

}  // namespace nntp
