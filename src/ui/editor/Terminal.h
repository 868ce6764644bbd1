#pragma once
#include <cstddef>
#include <deque>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "ui/core/View.h"

namespace ui {

class TScrollBar;
class TTerminal;

// The output side of a text device: everything written through it is
// appended to a terminal view. It does no buffering of its own, so each
// write shows at once. Close() detaches it; later writes are dropped. The
// terminal must outlive the attachment.
class TTerminalBuf : public std::streambuf {
 public:
  explicit TTerminalBuf(TTerminal* terminal = nullptr) : terminal_(terminal) {}
  void Attach(TTerminal* terminal) { terminal_ = terminal; }
  void Close() { terminal_ = nullptr; }
  bool IsOpen() const { return terminal_ != nullptr; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  TTerminal* terminal_;
};

// A scrolling log of text lines in a buffer of fixed size. When the buffer
// is full the oldest whole lines are dropped. Bytes are shown as PC glyphs,
// so control characters in logged text never reach the terminal as such.
// New text scrolls the view to the end unless the user has scrolled away
// from the last line.
class TTerminal : public TView {
 public:
  static constexpr size_t DefaultBufSize = 4096;

  // The scroll bars may be null; they are not owned (they are siblings in
  // the same window).
  TTerminal(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
            size_t bufSize = DefaultBufSize);
  ~TTerminal() override;

  void Draw() override;
  void HandleEvent(TEvent& event) override;
  void ChangeBounds(const TRect& bounds) override;

  // Appends bytes; LF (or CR LF) ends a line.
  void Write(std::string_view bytes);
  // A stream bound to this terminal: `Stream() << "text\n"` appends a line.
  std::ostream& Stream() { return out_; }

  size_t BufSize() const { return bufSize_; }
  // Bytes held, each line end counting one.
  size_t BufUsed() const { return used_; }
  // Lines held; an empty line being written after the last line end does
  // not count.
  int LineCount() const;
  const std::string& Line(int index) const { return lines_[static_cast<size_t>(index)]; }
  // All text held, lines joined with LF.
  std::string Text() const;

  // Scrolls so that column x and line y are at the top left.
  void ScrollTo(int x, int y);
  // True when the last line is in view.
  bool AtEnd() const;

  TPoint Delta;  // first column and first line shown
  TPoint Limit;  // widest line, number of lines
  TScrollBar* HScrollBar;
  TScrollBar* VScrollBar;

 private:
  void Append(char c);
  void DropOldest();
  void UpdateLimits();
  void UpdateScrollBars();

  size_t bufSize_;
  size_t used_ = 0;
  std::deque<std::string> lines_;
  TTerminalBuf buf_;
  std::ostream out_;
};

}  // namespace ui
