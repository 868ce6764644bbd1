/*
 * Stands in for a terminal: painted cells land in a grid that reads back as UTF-8 text, and input
 * comes from a queue of scripted events. PollEvent takes events from the front, while TakeKey can
 * pull a key from the middle. The clock is a plain counter that an empty poll moves forward, so no
 * real time is spent waiting. InputStarved counts waits and throws past a limit; an event from
 * PollEvent or a starved handler returning true restarts that count.
 */
#include "ui/drivers/MemoryDriver.h"

#include <stdexcept>

#include "ui/core/Glyphs.h"
#include "ui/core/KeyDecoder.h"
#include "ui/core/Keys.h"

namespace ui {

// A script that ran dry inside a modal loop gets this many idle passes
// (simulated time for clocks and repeats) before the test is stopped.
constexpr int kMaxIdleWaits = 2000;

TMemoryDriver::TMemoryDriver(int cols, int rows) { screen_.Resize(cols, rows); }

void TMemoryDriver::WriteCells(int x, int y, const TCell* cells, int count) {
  if (y < 0 || y >= screen_.Height()) return;
  // Clipped cell by cell: with x = -2, cells[2] lands in column 0.
  for (int i = 0; i < count; ++i)
    if (x + i >= 0 && x + i < screen_.Width()) screen_.At(x + i, y) = cells[i];
}

void TMemoryDriver::SetCursor(int x, int y, bool visible, bool) {
  cursor_ = {x, y};
  cursorVisible_ = visible;
}

bool TMemoryDriver::PollEvent(TEvent& event, int timeoutMs) {
  if (queue_.empty()) {
    ticks_ += static_cast<uint64_t>(timeoutMs);
    return false;
  }
  idleWaits_ = 0;
  event = queue_.front();
  queue_.pop_front();
  return true;
}

bool TMemoryDriver::TakeKey(uint16_t keyCode) {
  // Runs before the iterators are taken, because a push into the deque would invalidate them.
  if (keyPoll_) keyPoll_();
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (it->What == evKeyDown && it->KeyDown.KeyCode == keyCode) {
      queue_.erase(it);
      return true;
    }
  return false;
}

size_t TMemoryDriver::DropTypedText() {
  size_t dropped = 0;
  while (!queue_.empty() && queue_.front().What == evKeyDown && TypesCharacter(queue_.front().KeyDown)) {
    queue_.pop_front();
    ++dropped;
  }
  return dropped;
}

void TMemoryDriver::InputStarved() {
  if (starved_ && starved_()) {
    idleWaits_ = 0;
    return;
  }
  // Wait 2000 still passes; wait 2001 throws, with the screen as the message.
  if (++idleWaits_ > kMaxIdleWaits)
    throw std::runtime_error("test script ran out of input while the program waited for more:\n" +
                             ScreenText());
}

void TMemoryDriver::PushText(std::string_view text) {
  TKeyDecoder decoder;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      PushKey(KeyCodeForChar(c));
      continue;
    }
    std::vector<TEvent> events;
    // Gathers a lead byte and at most three continuation bytes.
    size_t end = i + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 && end - i < 4) ++end;
    decoder.Feed(text.substr(i, end - i), ticks_, events);
    // Exactly one finished event accepts the sequence: for C3 A9, i moves to A9 and the loop steps
    // past it. Otherwise only the first byte becomes a PC key and the next is tried afresh.
    if (events.size() == 1 && !decoder.Waiting()) {
      PushEvent(events.front());
      i = end - 1;
    } else {
      decoder.Reset();
      PushKey(KeyCodeForChar(c));
    }
  }
}

void TMemoryDriver::PushClick(TPoint where, bool doubleClick) {
  PushEvent(TEvent::MouseAt(evMouseDown, where, mbLeftButton, doubleClick));
  PushEvent(TEvent::MouseAt(evMouseUp, where, 0));
}

// Keeps the overlapping top left part and queues no event.
void TMemoryDriver::Resize(int cols, int rows) {
  TScreenBuffer fresh;
  fresh.Resize(cols, rows);
  for (int y = 0; y < std::min(rows, screen_.Height()); ++y)
    for (int x = 0; x < std::min(cols, screen_.Width()); ++x) fresh.At(x, y) = screen_.At(x, y);
  screen_ = fresh;
}

std::string TMemoryDriver::RowText(int y) const {
  std::string s;
  if (y < 0 || y >= screen_.Height()) return s;
  for (int x = 0; x < screen_.Width(); ++x) {
    const TCell& c = screen_.At(x, y);
    if (c.Ch == WideCharTail) continue;
    s += Utf8Of(c.Ch);
    if (c.Mark) s += Utf8Of(c.Mark);
  }
  return s;
}

std::string TMemoryDriver::ScreenText() const {
  std::string s;
  for (int y = 0; y < screen_.Height(); ++y) {
    if (y) s += '\n';
    s += RowText(y);
  }
  return s;
}

// Rows are joined by '\n', so text wrapped across two rows matches only with that newline in it.
bool TMemoryDriver::Shows(std::string_view utf8) const {
  return ScreenText().find(utf8) != std::string::npos;
}

}  // namespace ui
