#pragma once
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "ui/core/Window.h"

namespace ui {
class TTerminal;
}

// The connection log: a window with a scrolling terminal that every
// conversation with a server writes its progress to, and the program-wide
// text device bound to that terminal.
namespace net {

// A window holding a terminal view and both standard scroll bars. The user
// may move and resize it but neither close nor zoom it.
class TLogWindow : public ui::TWindow {
 public:
  // Terminal receives the terminal view, which the window owns.
  TLogWindow(const ui::TRect& Bounds, std::string Title, int Number, ui::TTerminal*& Terminal,
             size_t BufferSize);
  // Detaches ConnectionLog when it is still bound to this window's terminal,
  // so a late write cannot reach a destroyed view.
  ~TLogWindow() override;

  ui::TTerminal* Terminal() const { return Term; }

 private:
  ui::TTerminal* MakeTerminal(size_t BufferSize);

  ui::TTerminal* Term = nullptr;
};

// The connection log window as the application builds it: (2,1)-(76,10) on
// the desktop, "Connection Log", window number 1, 4096 bytes of text.
std::unique_ptr<TLogWindow> MakeConnectionLogWindow(ui::TTerminal*& Terminal);

inline constexpr const char* ReadyLogLine = "--- Ready to Connect to news server.";

// The program-wide text device of the log: `ConnectionLog << text << '\n'`
// appends a line. While no terminal is bound, writes are dropped. One for
// the program, as its window is: the conversations, the stores, scoring and
// the cache all write to it, mostly from code that is handed no window.
extern std::ostream ConnectionLog;

// Binds ConnectionLog to a terminal (which must outlive the binding, or be
// unbound first) and opens it for writing.
void AttachConnectionLog(ui::TTerminal* Terminal);
// Binds and opens the log, then writes ReadyLogLine.
void OpenConnectionLog(ui::TTerminal* Terminal);
// Unbinds the log; later writes are dropped.
void CloseConnectionLog();
// The terminal the log is bound to, or nullptr.
ui::TTerminal* ConnectionLogTerminal();

// Appends one line to the log.
void WriteLogLine(std::string_view Text);

}  // namespace net
