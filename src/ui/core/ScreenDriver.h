#pragma once
#include <cstdint>

#include "ui/core/DrawBuffer.h"
#include "ui/core/Event.h"
#include "ui/core/Geometry.h"

namespace ui {

// What the framework needs of a terminal. The ncurses driver is the real
// one; the in-memory driver serves the tests.
class TScreenDriver {
 public:
  virtual ~TScreenDriver() = default;

  // Columns and rows of the screen as it is now.
  virtual TPoint Size() const = 0;
  // Writes count cells of row y starting at column x.
  virtual void WriteCells(int x, int y, const TCell* cells, int count) = 0;
  virtual void SetCursor(int x, int y, bool visible, bool insertMode) = 0;
  // Makes everything written since the last flush visible.
  virtual void Flush() = 0;
  // Waits up to timeoutMs for a key or mouse event (mouse events carry
  // screen coordinates and button state; double clicks and auto-repeat are
  // worked out by the framework). False when none arrived.
  virtual bool PollEvent(TEvent& event, int timeoutMs) = 0;
  // True when input is waiting, without taking it.
  virtual bool HasInput() = 0;
  // Takes the first waiting press of keyCode out of the input, leaving all
  // other input queued in its order; false when there is none. Never
  // waits. A command that waits for the network looks for Esc this way.
  virtual bool TakeKey(uint16_t keyCode) = 0;
  // Drops the typed characters waiting at the front of the input, the rest
  // of a paste or a burst of typing that a full field refused, up to the
  // first other event, which stays queued with everything after it. What
  // the terminal is still sending of the paste goes the same way. Returns
  // how many characters went.
  virtual size_t DropTypedText() = 0;
  // The speaker: a tone of hz for ms.
  virtual void Tone(int hz, int ms) = 0;
  // Gives the terminal back (for a shell or a printer command) and takes it
  // again; after Resume the framework redraws everything.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Asks for 43/50 lines (true) or 25 lines (false); Size() tells the result.
  virtual void SetTallMode(bool tall) = 0;
  virtual bool HasColor() const = 0;
  // True when the terminal takes UTF-8: text is then shown as UTF-8 (see
  // TextCells.h), wide characters in two cells.
  virtual bool Utf8() const { return false; }
  // Milliseconds from an arbitrary start, for double clicks and repeats.
  virtual uint64_t TicksMs() = 0;
  // Called when a loop needs input and the driver can give none (a test
  // script that ran out). The ncurses driver never is.
  virtual void InputStarved() {}
};

}  // namespace ui
