/*
 * Connects a text stream to a terminal view. The window builds and owns the terminal but does not
 * bind the log, so the caller must pass the terminal to Open or Attach before lines appear.
 */
#include "net/server/LogWindow.h"

#include "ui/editor/Terminal.h"
#include "ui/widgets/ScrollBar.h"

namespace net {

TLogWindow::TLogWindow(const ui::TRect& Bounds, std::string Title, int Number, TConnectionLog& Log,
                       ui::TTerminal*& Terminal, size_t BufferSize)
    : ui::TWindow(Bounds, std::move(Title), Number), Log(Log) {
  Terminal = MakeTerminal(BufferSize);
  Flags &= static_cast<uint8_t>(~(ui::wfClose | ui::wfZoom));
}

TLogWindow::~TLogWindow() {
  // A log since bound to another terminal keeps that binding. The view still exists here, as the
  // base class is destroyed after this body.
  if (Term != nullptr && Log.Terminal() == Term) Log.Close();
}

ui::TTerminal* TLogWindow::MakeTerminal(size_t BufferSize) {
  ui::TRect Inside = GetExtent();
  Inside.Grow(-1, -1);
  ui::TScrollBar* HBar = StandardScrollBar(false);
  ui::TScrollBar* VBar = StandardScrollBar(true);
  Term = Insert(std::make_unique<ui::TTerminal>(Inside, HBar, VBar, BufferSize));
  return Term;
}

std::unique_ptr<TLogWindow> MakeConnectionLogWindow(TConnectionLog& Log, ui::TTerminal*& Terminal) {
  return std::make_unique<TLogWindow>(ui::TRect(2, 1, 76, 10), "Connection Log", 1, Log, Terminal,
                                      ui::TTerminal::DefaultBufSize);
}

void TConnectionLog::Attach(ui::TTerminal* Terminal) {
  BoundTerminal = Terminal;
  Buffer.Attach(Terminal);
  // A failed write leaves the stream in an error state in which it ignores later output, even with
  // a terminal bound.
  Out.clear();
}

void TConnectionLog::Open(ui::TTerminal* Terminal) {
  Attach(Terminal);
  WriteLine(ReadyLogLine);
}

void TConnectionLog::Close() {
  BoundTerminal = nullptr;
  Buffer.Close();
}

void TConnectionLog::WriteLine(std::string_view Text) { Out << Text << '\n'; }

}  // namespace net
