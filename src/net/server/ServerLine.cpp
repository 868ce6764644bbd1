#include "net/server/ServerLine.h"

#include <algorithm>

#include "net/server/LogWindow.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"
#include "sys/Halt.h"
#include "ui/core/Program.h"
#include "ui/widgets/MsgBox.h"

namespace net {

namespace {

std::function<void()>& CancelHook() {
  static std::function<void()> Hook;
  return Hook;
}

std::function<void(uint16_t)>& ClosedHook() {
  static std::function<void(uint16_t)> Hook;
  return Hook;
}

void LogTraffic(const char* Prefix, std::string_view Text) {
  ConnectionLog << Prefix << '"' << Text << '"' << '\n';
}

}  // namespace

void SetReadCancelHook(std::function<void()> Hook) { CancelHook() = std::move(Hook); }
void SetConnectionClosedHook(std::function<void(uint16_t)> Hook) { ClosedHook() = std::move(Hook); }

namespace {

// One line from the line reader, with the retry box when none comes; the
// line is not logged here.
TReadOutcome ReadPiece(std::string_view& Line) {
  Conversation.ReadAbandoned = false;
  // No line: "." stands in for the reply, so the caller's loop ends. The
  // verbose log shows it; a line logged always (the greeting) is one the
  // server sent, and this one it never did.
  auto NoLine = [&](TReadOutcome Outcome) {
    Line = ".";
    Conversation.ReadAbandoned = true;
    if (Conversation.VerboseLog) LogTraffic("R:", Line);
    return Outcome;
  };
  int16_t Result = TcpReadLineView(Conversation.CurrentConn, Line, 0, 0);
  while (Result == -1) {
    // Retrying a closed connection can never succeed, nor one whose
    // compressed stream is damaged: nothing after the damage inflates.
    if (NoLineReason == StatusClosed || NoLineReason == StatusDamaged) {
      WriteLogLine(NoLineReason == StatusClosed
                       ? "*** The server closed the connection"
                       : "*** The compressed connection from the news server was damaged");
      NoLine(TReadOutcome::Closed);
      if (ClosedHook()) ClosedHook()(Conversation.CurrentConn);
      return TReadOutcome::Closed;
    }
    // Esc during the wait, or the program is ending: as No, without asking.
    if (NoLineReason == StatusAbandoned) return NoLine(TReadOutcome::GivenUp);
    const std::string Text =
        "Error trying to read from server.  Return code=" + std::to_string(KernelStatus) + ".  Retry?";
    const uint16_t Answer = ui::MessageBox(Text, ui::mfError | ui::mfYesNoCancel);
    // A box cancelled because the program is ending gives up the read; the
    // orderly end saves everything itself.
    if (ui::TProgram::EndRequested()) return NoLine(TReadOutcome::GivenUp);
    if (Answer == ui::cmYes) {
      Result = TcpReadLineView(Conversation.CurrentConn, Line, 0, 0);
    } else if (Answer == ui::cmNo) {
      return NoLine(TReadOutcome::GivenUp);
    } else {
      if (CancelHook()) CancelHook()();
      sys::Halt(0, HaltedLine);
    }
  }
  return TReadOutcome::Line;
}

}  // namespace

TReadOutcome ServerReadLineView(std::string_view& Line, bool AlwaysLog) {
  const TReadOutcome Outcome = ReadPiece(Line);
  if (Outcome == TReadOutcome::Line && (AlwaysLog || Conversation.VerboseLog)) LogTraffic("R:", Line);
  return Outcome;
}

TReadOutcome ServerReadLine(std::string& Line, bool AlwaysLog) {
  std::string_view View;
  const TReadOutcome Outcome = ServerReadLineView(View, AlwaysLog);
  Line.assign(View.data(), View.size());
  return Outcome;
}

TReadOutcome ServerReadLongLine(std::string& Line, size_t MaxLength) {
  std::string_view First;
  TReadOutcome Outcome = ReadPiece(First);
  Line.assign(First.data(), std::min(First.size(), MaxLength));
  std::string_view Piece;
  while (Outcome == TReadOutcome::Line && LineBuffer.LastLineCut) {
    Outcome = ReadPiece(Piece);
    if (Outcome != TReadOutcome::Line) {
      // What came of the line is no whole line.
      Line = Piece;
      return Outcome;
    }
    if (Line.size() < MaxLength) Line.append(Piece, 0, MaxLength - Line.size());
  }
  if (Outcome == TReadOutcome::Line && Conversation.VerboseLog) LogTraffic("R:", Line);
  return Outcome;
}

void ServerWriteLine(std::string_view Text, uint16_t Flags) {
  const size_t Break = Text.find_first_of("\r\n");
  if (Break != std::string_view::npos) {
    Text = Text.substr(0, Break);
    WriteLogLine("*** Line break in a line to the server; the rest of the line was not sent");
  }
  TcpWriteLine(Conversation.CurrentConn, Text, Flags);
  if (Conversation.VerboseLog) LogTraffic("S:", Text);
}

void ServerWriteSecretLine(std::string_view Command, const sys::TSecret& Secret, uint16_t Flags) {
  if (Secret.View().find_first_of("\r\n") != std::string_view::npos) {
    WriteLogLine("*** Line break in a secret for the server; it was not sent");
    return;
  }
  sys::TSecret Line(Command);
  Line.Append(" ");
  Line.Append(Secret.View());
  TcpWriteLine(Conversation.CurrentConn, Line.View(), Flags);
  if (Conversation.VerboseLog) LogTraffic("S:", std::string(Command) + " " + SecretMask);
}

}  // namespace net
