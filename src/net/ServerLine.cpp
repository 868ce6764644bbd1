/*
 * Exchanges text lines with the server over CurrentConn, which reads and writes share, and copies
 * traffic to ConnectionLog. A read that returns -1 asks the user: Yes reads again, No hands back
 * "." with ReadAbandoned set, and any other answer runs the cancel hook and halts. A write sends
 * one line at most.
 */
#include "net/ServerLine.h"

#include "net/LineBuffer.h"
#include "net/LogWindow.h"
#include "net/TcpKernel.h"
#include "sys/Halt.h"
#include "ui/MsgBox.h"

namespace net {

uint16_t CurrentConn = 0;
bool VerboseLog = false;
bool ReadAbandoned = false;

namespace {

std::function<void()>& CancelHook() {
  static std::function<void()> Hook;
  return Hook;
}

void LogTraffic(const char* Prefix, std::string_view Text) {
  ConnectionLog << Prefix << '"' << Text << '"' << '\n';
}

}  // namespace

void SetReadCancelHook(std::function<void()> Hook) { CancelHook() = std::move(Hook); }

void ServerReadLine(std::string& Line, bool AlwaysLog) {
  ReadAbandoned = false;
  int16_t Result = TcpReadLine(CurrentConn, Line, 0, 0);
  while (Result == -1) {
    const std::string Text =
        "Error trying to read from server.  Return code=" + std::to_string(KernelStatus) + ".  Retry?";
    const uint16_t Answer = ui::MessageBox(Text, ui::mfError | ui::mfYesNoCancel);
    if (Answer == ui::cmYes) {
      Result = TcpReadLine(CurrentConn, Line, 0, 0);
    } else if (Answer == ui::cmNo) {
      // A lone dot ends a multi-line NNTP reply, so a caller reading up to it stops; ReadAbandoned
      // tells this one from a real one.
      Line = ".";
      ReadAbandoned = true;
      break;
    } else {
      if (CancelHook()) CancelHook()();
      sys::Halt(0, HaltedLine);
    }
  }
  if (AlwaysLog || VerboseLog) LogTraffic("R:", Line);
}

void ServerWriteLine(std::string_view Text, uint16_t Flags) {
  // Cuts at the first CR or LF: "GROUP a\r\nQUIT" goes out as "GROUP a".
  const size_t Break = Text.find_first_of("\r\n");
  if (Break != std::string_view::npos) {
    Text = Text.substr(0, Break);
    WriteLogLine("*** Line break in a line to the server; the rest of the line was not sent");
  }
  TcpWriteLine(CurrentConn, Text, Flags);
  if (VerboseLog) LogTraffic("S:", Text);
}

}  // namespace net
