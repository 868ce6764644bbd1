/*
 * Passes the events of a server conversation on to the log, the user or the owner's callbacks; an
 * unset target is skipped, so an owner sets only what it needs.
 */
#include "net/server/ServerHooks.h"

#include <string>

#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "sys/Halt.h"
#include "ui/core/Program.h"
#include "ui/widgets/MsgBox.h"

namespace net {

void TServerHooks::Log(std::string_view line) {
  if (LogTo != nullptr) LogTo->WriteLine(line);
}

nntp::TNoLineAnswer TServerHooks::NoLine(uint16_t) {
  const std::string text =
      "Error trying to read from server.  Return code=" + std::to_string(KernelStatus) + ".  Retry?";
  const uint16_t answer = ui::MessageBox(text, ui::mfError | ui::mfYesNoCancel);
  // A box cancelled because the program is ending gives up the read; the
  // orderly end saves everything itself.
  if (ui::TProgram::EndRequested()) return nntp::TNoLineAnswer::GiveUp;
  if (answer == ui::cmYes) return nntp::TNoLineAnswer::Retry;
  if (answer == ui::cmNo) return nntp::TNoLineAnswer::GiveUp;
  // Reached for Cancel and any other answer but Yes and No. OnCancel has to run first, because
  // Halt ends the program.
  if (OnCancel) OnCancel();
  sys::Halt(0, HaltedLine);
  return nntp::TNoLineAnswer::GiveUp;
}

void TServerHooks::Closed() {
  if (OnClosed) OnClosed();
}

void TServerHooks::LostStep() {
  if (OnLostStep) OnLostStep();
}

}  // namespace net
