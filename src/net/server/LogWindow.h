#pragma once
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "ui/core/Window.h"
#include "ui/editor/Terminal.h"

// The connection log: a window with a scrolling terminal that every
// conversation with a server writes its progress to, and the text device
// bound to that terminal.
namespace net {

inline constexpr const char* ReadyLogLine = "--- Ready to Connect to news server.";

// The log's text device: `Log.Stream() << text << '\n'` appends a line.
// While no terminal is bound, writes are dropped. The application owns the
// one of a run and hands it to whatever writes to it.
class TConnectionLog {
 public:
  TConnectionLog() = default;
  TConnectionLog(const TConnectionLog&) = delete;
  TConnectionLog& operator=(const TConnectionLog&) = delete;

  // Binds the log to a terminal (which must outlive the binding, or be
  // unbound first) and opens it for writing.
  void Attach(ui::TTerminal* Terminal);
  // Binds and opens the log, then writes ReadyLogLine.
  void Open(ui::TTerminal* Terminal);
  // Unbinds the log; later writes are dropped.
  void Close();
  // The terminal the log is bound to, or nullptr.
  ui::TTerminal* Terminal() const { return BoundTerminal; }

  // Appends one line.
  void WriteLine(std::string_view Text);
  std::ostream& Stream() { return Out; }

 private:
  ui::TTerminal* BoundTerminal = nullptr;
  ui::TTerminalBuf Buffer;
  std::ostream Out{&Buffer};
};

// A window holding a terminal view and both standard scroll bars. The user
// may move and resize it but neither close nor zoom it.
class TLogWindow : public ui::TWindow {
 public:
  // Terminal receives the terminal view, which the window owns. Log is the
  // device the terminal may be bound to; it must outlive the window.
  TLogWindow(const ui::TRect& Bounds, std::string Title, int Number, TConnectionLog& Log,
             ui::TTerminal*& Terminal, size_t BufferSize);
  // Unbinds the log when it is still bound to this window's terminal, so a
  // late write cannot reach a destroyed view.
  ~TLogWindow() override;

  ui::TTerminal* Terminal() const { return Term; }

 private:
  ui::TTerminal* MakeTerminal(size_t BufferSize);

  TConnectionLog& Log;
  ui::TTerminal* Term = nullptr;
};

// The connection log window as the application builds it: (2,1)-(76,10) on
// the desktop, "Connection Log", window number 1, 4096 bytes of text.
std::unique_ptr<TLogWindow> MakeConnectionLogWindow(TConnectionLog& Log, ui::TTerminal*& Terminal);

}  // namespace net
