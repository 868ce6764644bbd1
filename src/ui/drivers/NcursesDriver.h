#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/KeyDecoder.h"
#include "ui/core/ScreenDriver.h"

namespace ui {

// The real terminal, through ncursesw: output is diffed by ncurses, input
// is read as raw bytes and decoded by TKeyDecoder, taught the terminal's own
// key strings from terminfo. Only one can exist at a time (curses is global
// state). The terminal is given back whole on destruction, on exit() and on
// fatal signals.
class TNcursesDriver : public TScreenDriver {
 public:
  // Takes over the terminal on stdin and stdout. Null, with the reason in
  // error, when they are not a terminal, terminfo does not know it, or a
  // driver is already open.
  static std::unique_ptr<TNcursesDriver> Open(std::string& error);
  ~TNcursesDriver() override;

  TNcursesDriver(const TNcursesDriver&) = delete;
  TNcursesDriver& operator=(const TNcursesDriver&) = delete;

  TPoint Size() const override;
  void WriteCells(int x, int y, const TCell* cells, int count) override;
  void SetCursor(int x, int y, bool visible, bool insertMode) override;
  void Flush() override;
  bool PollEvent(TEvent& event, int timeoutMs) override;
  bool HasInput() override;
  bool TakeKey(uint16_t keyCode) override;
  size_t DropTypedText() override;
  void Tone(int hz, int ms) override;
  void Suspend() override;
  void Resume() override;
  void SetTallMode(bool tall) override;
  bool HasColor() const override { return colors_ != 0; }
  bool Utf8() const override { return utf8_; }
  uint64_t TicksMs() override;

 private:
  TNcursesDriver() = default;
  bool Start(std::string& error);
  void SetUpColors();
  void TeachKeys();
  // Applies a pending terminal resize; true when the size changed.
  bool CheckResize();
  // Reads whatever input is waiting without blocking and decodes it, while
  // fewer than MaxQueuedEvents wait: a paste stays with the terminal (in
  // the kernel's buffer) until the program takes what came before it.
  void Pump();
  // One read of what the terminal sent, without waiting: the bytes read, 0
  // when nothing was there (or the terminal is gone).
  size_t ReadRaw(char* buf, size_t size);
  // Decodes bytes, appending the events to decoded_.
  void Decode(std::string_view bytes);
  void WaitInput(int ms);
  // The character actually sent for a cell: never a control code, and
  // ASCII look-alikes on a terminal that is not UTF-8. A wide character
  // only where its second cell follows (wide), a combining mark never on
  // its own.
  wchar_t Visible(char32_t ch, bool wide) const;
  void Attributes(uint8_t attr, unsigned& curses, short& pair) const;

  TKeyDecoder decoder_;
  std::deque<TEvent> queue_;
  std::vector<TEvent> decoded_;
  int colors_ = 0;  // 16, 8, or 0 for monochrome
  bool utf8_ = false;
  bool suspended_ = false;
  bool hungUp_ = false;
  void* screen_ = nullptr;  // the curses SCREEN
  TPoint cursor_;
  bool cursorVisible_ = false;
  bool cursorInsert_ = false;
  int cursorShape_ = -1;  // what curs_set was last told
  uint64_t lastBell_ = 0;
  bool rang_ = false;
};

}  // namespace ui
