#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/core/ScreenBuffer.h"
#include "ui/core/ScreenDriver.h"

namespace ui {

// A screen in memory for tests: a grid of cells, a script of input events
// and a record of tones. Time advances only when a loop waits for input
// that is not there, or when the test says so.
class TMemoryDriver : public TScreenDriver {
 public:
  explicit TMemoryDriver(int cols = 80, int rows = 25);

  TPoint Size() const override { return {screen_.Width(), screen_.Height()}; }
  void WriteCells(int x, int y, const TCell* cells, int count) override;
  void SetCursor(int x, int y, bool visible, bool insertMode) override;
  void Flush() override {
    ++flushes_;
    if (flushed_) flushed_();
  }
  bool PollEvent(TEvent& event, int timeoutMs) override;
  bool HasInput() override { return !queue_.empty(); }
  // Asks the key-poll handler first, so that a test can type while the
  // program waits for the network.
  bool TakeKey(uint16_t keyCode) override;
  size_t DropTypedText() override;
  void Tone(int hz, int ms) override { tones_.emplace_back(hz, ms); }
  void Suspend() override {
    ++suspends_;
    suspended_ = true;
  }
  void Resume() override { suspended_ = false; }
  void SetTallMode(bool tall) override { Resize(screen_.Width(), tall ? 50 : 25); }
  bool HasColor() const override { return color_; }
  // A UTF-8 terminal unless a test says otherwise; the program reads it
  // when it starts.
  bool Utf8() const override { return utf8_; }
  void SetUtf8(bool utf8) { utf8_ = utf8; }
  uint64_t TicksMs() override { return ticks_; }
  void InputStarved() override;

  // --- Script --------------------------------------------------------------
  void PushEvent(const TEvent& event) { queue_.push_back(event); }
  void PushKey(uint16_t keyCode, uint16_t shift = 0) { PushEvent(TEvent::Key(keyCode, shift)); }
  // Each character as the key that types it ('\r' is Enter): a UTF-8
  // sequence as the terminal's decoder hands it over, any other byte as
  // the PC key of that byte.
  void PushText(std::string_view text);
  void PushClick(TPoint where, bool doubleClick = false);
  void PushCommand(uint16_t command) { PushEvent(TEvent::Command(command)); }
  // Called when a loop waits for input the script does not have; it may
  // push more (return true) or decline (false). Without one, or when it
  // keeps declining, the test is stopped with an exception instead of
  // hanging.
  void SetStarvedHandler(std::function<bool()> handler) { starved_ = std::move(handler); }
  // Called each time the program looks for a key without waiting for input
  // (TakeKey: during a network wait); it may push events.
  void SetKeyPollHandler(std::function<void()> handler) { keyPoll_ = std::move(handler); }
  void AdvanceTicks(uint64_t ms) { ticks_ += ms; }
  // Called after each paint, so that a test can see the screen in the
  // middle of a long operation that waits for no input.
  void SetFlushHandler(std::function<void()> handler) { flushed_ = std::move(handler); }
  void Resize(int cols, int rows);
  void SetColor(bool color) { color_ = color; }

  // --- Read-back -----------------------------------------------------------
  // A row as UTF-8 text, trailing blanks kept; a wide character once, a
  // combining mark after its character.
  std::string RowText(int y) const;
  // Every row joined with '\n'.
  std::string ScreenText() const;
  // True when text appears anywhere on the screen.
  bool Shows(std::string_view utf8) const;
  const TCell& CellAt(int x, int y) const { return screen_.At(x, y); }
  TPoint CursorPos() const { return cursor_; }
  bool CursorVisible() const { return cursorVisible_; }
  const std::vector<std::pair<int, int>>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  int Suspends() const { return suspends_; }
  bool Suspended() const { return suspended_; }
  int Flushes() const { return flushes_; }
  size_t Queued() const { return queue_.size(); }

 private:
  TScreenBuffer screen_;
  std::deque<TEvent> queue_;
  std::function<bool()> starved_;
  std::function<void()> keyPoll_;
  std::function<void()> flushed_;
  std::vector<std::pair<int, int>> tones_;
  TPoint cursor_;
  bool cursorVisible_ = false;
  bool color_ = true;
  bool utf8_ = true;
  bool suspended_ = false;
  int suspends_ = 0;
  int flushes_ = 0;
  int idleWaits_ = 0;
  uint64_t ticks_ = 1000000;
};

}  // namespace ui
