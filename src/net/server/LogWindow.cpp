#include "net/server/LogWindow.h"

#include "ui/widgets/ScrollBar.h"
#include "ui/editor/Terminal.h"

namespace net {
namespace {

// The device behind ConnectionLog (see the header for why it is one for
// the program): the terminal it is bound to and the buffer that feeds it.
ui::TTerminal* BoundTerminal = nullptr;
ui::TTerminalBuf LogBuffer;

}  // namespace

std::ostream ConnectionLog(&LogBuffer);

TLogWindow::TLogWindow(const ui::TRect& Bounds, std::string Title, int Number, ui::TTerminal*& Terminal,
                       size_t BufferSize)
    : ui::TWindow(Bounds, std::move(Title), Number) {
  Terminal = MakeTerminal(BufferSize);
  Flags &= static_cast<uint8_t>(~(ui::wfClose | ui::wfZoom));
}

TLogWindow::~TLogWindow() {
  if (Term != nullptr && BoundTerminal == Term) CloseConnectionLog();
}

ui::TTerminal* TLogWindow::MakeTerminal(size_t BufferSize) {
  ui::TRect Inside = GetExtent();
  Inside.Grow(-1, -1);
  ui::TScrollBar* HBar = StandardScrollBar(false);
  ui::TScrollBar* VBar = StandardScrollBar(true);
  Term = Insert(std::make_unique<ui::TTerminal>(Inside, HBar, VBar, BufferSize));
  return Term;
}

std::unique_ptr<TLogWindow> MakeConnectionLogWindow(ui::TTerminal*& Terminal) {
  return std::make_unique<TLogWindow>(ui::TRect(2, 1, 76, 10), "Connection Log", 1, Terminal,
                                      ui::TTerminal::DefaultBufSize);
}

void AttachConnectionLog(ui::TTerminal* Terminal) {
  BoundTerminal = Terminal;
  LogBuffer.Attach(Terminal);
  ConnectionLog.clear();
}

void OpenConnectionLog(ui::TTerminal* Terminal) {
  AttachConnectionLog(Terminal);
  WriteLogLine(ReadyLogLine);
}

void CloseConnectionLog() {
  BoundTerminal = nullptr;
  LogBuffer.Close();
}

ui::TTerminal* ConnectionLogTerminal() { return BoundTerminal; }

void WriteLogLine(std::string_view Text) { ConnectionLog << Text << '\n'; }

}  // namespace net
