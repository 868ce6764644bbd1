/*
 * Runs the application's event loop and its painting, which are tied together: fetching an event
 * also runs idle work and shows pending changes. GetProgramEvent tries an end signal first, then
 * the pending slot, then the driver, and offers keys and clicks to the status line before its
 * caller sees them. Views draw into back_, and UpdateScreen sends the driver the runs that differ
 * from front_, the copy of what the terminal shows. Layout blanks that copy, so it also sets
 * forceFull_ to make the next paint complete.
 */
#include "ui/core/Program.h"

#include <algorithm>
#include <cstring>

#include "sys/EndSignal.h"
#include "sys/MemoryBudget.h"
#include "ui/core/Desktop.h"
#include "ui/core/Menus.h"
#include "ui/core/StatusLine.h"
#include "ui/core/TextCells.h"

namespace ui {
namespace {

constexpr uint64_t kPollMs = 100;  // idle passes while nothing happens
constexpr uint64_t kDoubleClickMs = 400;
constexpr uint64_t kRepeatDelayMs = 400;
constexpr uint64_t kRepeatMs = 100;

}  // namespace

TProgram* TProgram::Application = nullptr;

// The fixed views are not built here, because a derived class's Init* overrides cannot be reached
// while this constructor runs. The bounds start empty since driver_ is set only after the base
// class.
TProgram::TProgram(TScreenDriver& driver) : TGroup(TRect(0, 0, 0, 0)), driver_(driver) {
  Application = this;
  Utf8Text = driver_.Utf8();
  TPoint s = ScreenSize();
  SetBounds(TRect(0, 0, s.x, s.y));
  back_.Resize(s.x, s.y);
  front_.Resize(s.x, s.y);
  mono_ = !driver_.HasColor();
  State = sfVisible | sfSelected | sfFocused | sfModal | sfExposed | sfActive;
  Options = 0;
  TheTopView = nullptr;
  CurCommandSet = DefaultCommands();
  CommandSetChanged = false;
}

TProgram::~TProgram() {
  // Children first, while Application still names this object.
  while (!Children().empty()) Destroy(Children().back());
  Desktop = nullptr;
  MenuBar = nullptr;
  StatusLine = nullptr;
  if (Application == this) Application = nullptr;
  TheTopView = nullptr;
}

// At 80 by 25 the menu bar gets row 0, the desktop rows 1 to 23 and the status line row 24. An
// Init* override may return null; the pointer then stays null, which HandleEvent, Idle and
// GetProgramEvent allow for.
void TProgram::InitScreenViews() {
  TRect r = GetExtent();
  TRect d = r;
  d.a.y = 1;
  d.b.y = r.b.y - 1;
  if (auto desk = InitDesktop(d)) Desktop = Insert(std::move(desk));
  TRect s = r;
  s.a.y = s.b.y - 1;
  if (auto st = InitStatusLine(s)) StatusLine = Insert(std::move(st));
  TRect m = r;
  m.b.y = 1;
  if (auto mb = InitMenuBar(m)) MenuBar = Insert(std::move(mb));
  if (Desktop) SetCurrent(Desktop);
}

std::unique_ptr<TView> TProgram::InitStatusLine(TRect bounds) {
  auto s = std::make_unique<TStatusLine>(bounds, std::vector<TStatusDef>{});
  return s;
}

std::unique_ptr<TView> TProgram::InitMenuBar(TRect bounds) {
  return std::make_unique<TMenuBar>(bounds, std::vector<TMenuItem>{});
}

std::unique_ptr<TDesktop> TProgram::InitDesktop(TRect bounds) { return std::make_unique<TDesktop>(bounds); }

void TProgram::HandleEvent(TEvent& event) {
  if (event.What == evKeyDown) {
    char c = GetAltChar(event.KeyDown.KeyCode);
    if (c >= '1' && c <= '9' && Desktop) {
      // Alt+3 sends window number 3, carried in the pointer argument as an integer, not an
      // address. With no answer the key stays in the event and goes on to the views.
      long n = c - '0';
      if (Message(Desktop, evBroadcast, cmSelectWindowNum, reinterpret_cast<void*>(n)) != nullptr)
        ClearEvent(event);
    }
  }
  TGroup::HandleEvent(event);
  // Tested after the views have had the event, since one of them may have consumed the command or
  // turned a key into it.
  if (event.What == evCommand && event.Message.Command == cmQuit) {
    EndModal(cmQuit);
    ClearEvent(event);
  }
}

bool TProgram::Valid(uint16_t command) {
  if (command == cmQuit && EndRequested()) return true;
  return TGroup::Valid(command);
}

bool TProgram::EndRequested() { return sys::EndSignalReceived() != 0; }

TPalette TProgram::GetPalette() const { return mono_ ? AppMonoPalette() : AppColorPalette(); }

void TProgram::Idle() {
  if (auto* s = dynamic_cast<TStatusLine*>(StatusLine)) s->Update();
  if (TakeCommandSetChanged()) {
    Message(this, evBroadcast, cmCommandSetChanged, nullptr);
    DrawView();
  }
}

void TProgram::OutOfMemory() {}

bool TProgram::LowMemory() { return sys::MemoryLow(); }

void TProgram::Run() {
  EndState = 0;
  Execute();
}

void TProgram::ProcessPending() {
  // A cmQuit left from an earlier call would otherwise stop the loop after its first event.
  EndState = 0;
  while (HasPendingEvent() || driver_.HasInput() || EndRequested()) {
    TEvent e;
    GetProgramEvent(e);
    HandleEvent(e);
    if (EndState == cmQuit) break;
  }
  Idle();
  UpdateScreen();
}

void TProgram::PutProgramEvent(const TEvent& event) { pending_ = event; }

// Presses in one cell at 1000, 1300 and 1600 ms count as single, double, single: lastWasDouble_
// keeps the third from pairing with the second. A double click the driver itself reports is kept.
void TProgram::TrackMouse(TEvent& event) {
  uint64_t now = driver_.TicksMs();
  switch (event.What) {
    case evMouseDown:
      if (!event.Mouse.DoubleClick && !lastWasDouble_ && event.Mouse.Where == lastDownWhere_ &&
          now - lastDownTicks_ <= kDoubleClickMs)
        event.Mouse.DoubleClick = true;
      lastWasDouble_ = event.Mouse.DoubleClick;
      lastDownTicks_ = now;
      lastDownWhere_ = event.Mouse.Where;
      autoTicks_ = now + kRepeatDelayMs;
      lastButtons_ = event.Mouse.Buttons ? event.Mouse.Buttons : static_cast<uint8_t>(mbLeftButton);
      break;
    case evMouseUp:
      lastButtons_ = 0;
      break;
    case evMouseMove:
      if (event.Mouse.Buttons == 0) event.Mouse.Buttons = lastButtons_;
      break;
    default:
      break;
  }
  if (event.What & evMouse) lastWhere_ = event.Mouse.Where;
}

void TProgram::GetProgramEvent(TEvent& event) {
  if (EndRequested()) {
    // Each modal loop in turn ends as if cancelled; the program's own loop
    // then takes the quit.
    if (TView* top = TopView(); top && top != this) top->EndModal(cmCancel);
    pending_ = TEvent{};
    event = TEvent::Command(cmQuit);
    return;
  }
  if (pending_.What != evNothing) {
    event = pending_;
    pending_ = TEvent{};
  } else {
    // Keys typed ahead are handled before the screen is painted again: one
    // paint per burst instead of a whole-screen repaint per key.
    if (!driver_.HasInput()) UpdateScreen();
    event = TEvent{};
    bool got = driver_.PollEvent(event, 0);
    if (!got) {
      // Idle work runs only when the driver has nothing waiting. The wait that follows is short,
      // so that end signals and button repeats are looked at again.
      Idle();
      UpdateScreen();
      got = driver_.PollEvent(event, lastButtons_ ? static_cast<int>(kRepeatMs) : static_cast<int>(kPollMs));
    }
    if (got) {
      TrackMouse(event);
    } else if (lastButtons_ && driver_.TicksMs() >= autoTicks_) {
      // A button pressed at 1000 ms repeats from 1400 ms on, then at least 100 ms apart, at the
      // last known mouse position.
      event = TEvent::MouseAt(evMouseAuto, lastWhere_, lastButtons_);
      autoTicks_ = driver_.TicksMs() + kRepeatMs;
      // The driver had nothing either: a test script gets its turn even
      // while a button is held.
      driver_.InputStarved();
    } else {
      event.What = evNothing;
      driver_.InputStarved();
    }
  }
  if (StatusLine && StatusLine->GetState(sfVisible)) {
    if (event.What == evKeyDown) {
      StatusLine->HandleEvent(event);
    } else if (event.What == evMouseDown) {
      // Only the frontmost view under the mouse counts, so a box lying over the status line keeps
      // its click. Children run from back to front, hence the reverse walk.
      TView* front = nullptr;
      for (auto it = Children().rbegin(); it != Children().rend(); ++it)
        if ((*it)->ContainsMouse(event)) {
          front = *it;
          break;
        }
      if (front == StatusLine) StatusLine->HandleEvent(event);
    }
  }
}

TPoint TProgram::ScreenSize() const {
  // Rows are drawn through buffers of at most MaxViewWidth cells.
  TPoint s = driver_.Size();
  return {std::min(s.x, MaxViewWidth), s.y};
}

// Size holds the width capped by ScreenSize; compared with the raw driver size, a terminal wider
// than MaxViewWidth would be laid out anew at every paint.
void TProgram::CheckResize() {
  TPoint s = ScreenSize();
  if (s.x != Size.x || s.y != Size.y) Layout();
}

void TProgram::Layout() {
  TPoint s = ScreenSize();
  back_.Resize(s.x, s.y);
  front_.Resize(s.x, s.y);
  forceFull_ = true;
  ChangeBounds(TRect(0, 0, s.x, s.y));
  NeedsRedraw = true;
}

// With a wide character in columns 4 and 5, drawing a narrow one over 5 blanks 4, and over 4
// blanks 5. The blank keeps the cell's attribute.
void TProgram::MendWideChars() {
  // A view that covers or clips half of a wide character leaves the other
  // half alone; it shows as a blank.
  for (int y = 0; y < back_.Height(); ++y) {
    const int w = back_.Width();
    for (int x = 0; x < w; ++x) {
      TCell& c = back_.At(x, y);
      if (c.Ch == WideCharTail) {
        if (x == 0 || CharWidth(back_.At(x - 1, y).Ch) != 2) c = TCell{U' ', c.Attr};
      } else if (c.Ch >= 0x1100 && CharWidth(c.Ch) == 2) {
        if (x + 1 >= w || back_.At(x + 1, y).Ch != WideCharTail) c = TCell{U' ', c.Attr};
      }
    }
  }
}

void TProgram::UpdateScreen() {
  CheckResize();
  if (!NeedsRedraw && !forceFull_) return;
  // Cleared before Draw, so a redraw asked for while drawing stays set for the next call.
  NeedsRedraw = false;
  back_.Fill(TCell{U' ', 0x07});
  TPaintContext ctx{&back_, {0, 0}, TRect(0, 0, back_.Width(), back_.Height())};
  TPaintContext* saved = CurrentPaint;
  CurrentPaint = &ctx;
  Draw();
  CurrentPaint = saved;
  if (ctx.WideCells) MendWideChars();

  for (int y = 0; y < back_.Height(); ++y) {
    int x = 0;
    const int w = back_.Width();
    // Most rows are as the terminal shows them already.
    if (!forceFull_ && std::memcmp(back_.Row(y), front_.Row(y), static_cast<size_t>(w) * sizeof(TCell)) == 0)
      continue;
    while (x < w) {
      if (!forceFull_ && back_.At(x, y) == front_.At(x, y)) {
        ++x;
        continue;
      }
      // A wide character goes to the driver whole, both its cells.
      int start = x > 0 && back_.At(x, y).Ch == WideCharTail ? x - 1 : x;
      x = start;
      // When one wide character replaces another, only the first cell may differ; the tail test
      // takes the second along, so the run is 2 cells, not 1.
      while (x < w &&
             (forceFull_ || !(back_.At(x, y) == front_.At(x, y)) || back_.At(x, y).Ch == WideCharTail)) {
        front_.At(x, y) = back_.At(x, y);
        ++x;
      }
      driver_.WriteCells(start, y, &front_.At(start, y), x - start);
    }
  }
  forceFull_ = false;

  // The cursor belongs to the innermost focused view, when it wants one and
  // nothing covers its cell.
  TView* v = this;
  while (auto* g = dynamic_cast<TGroup*>(v)) {
    if (!g->Current) break;
    v = g->Current;
  }
  bool shown = false;
  TPoint at;
  if (v && v != this && v->GetState(sfCursorVis) && v->GetState(sfFocused)) {
    shown = v->GetExtent().Contains(v->Cursor);
    TPoint p = v->Cursor;
    const TView* c = v;
    while (shown && c->Owner) {
      // A cursor at 5,2 in a view at 10,3 is at 15,5 in the owner. Siblings later in the list lie
      // in front and can hide it; the climb repeats this up to the program.
      p = p + c->Origin;
      TGroup* g = c->Owner;
      if (!g->GetExtent().Contains(p)) shown = false;
      bool after = false;
      for (TView* s : g->Children()) {
        if (s == c) {
          after = true;
          continue;
        }
        if (after && s->GetState(sfVisible) && s->GetBounds().Contains(p)) shown = false;
      }
      c = g;
    }
    at = v->MakeGlobal(v->Cursor);
  }
  driver_.SetCursor(at.x, at.y, shown, v && v->GetState(sfCursorIns));
  driver_.Flush();
}

void TProgram::RedrawAll() {
  forceFull_ = true;
  NeedsRedraw = true;
  UpdateScreen();
}

void TProgram::SetTallMode(bool tall) {
  tall_ = tall;
  driver_.SetTallMode(tall);
  // Layout asks the driver for its size again, as the request may not be granted; tall_ records
  // what was asked, not the result.
  Layout();
  UpdateScreen();
}

void TProgram::SuspendScreen() { driver_.Suspend(); }

void TProgram::ResumeScreen() {
  driver_.Resume();
  Layout();
  RedrawAll();
}

}  // namespace ui
