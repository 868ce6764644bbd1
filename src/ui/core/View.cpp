/*
 * Gives a rectangle on the screen its base behaviour: position within an owner, state flags,
 * colours, clipped output and event handling. Most questions are answered by walking the Owner
 * chain, which adds up origins, narrows clips, translates colour indices and passes on requests
 * for events. Changes of state or bounds do not paint; they end in DrawView, which only marks the
 * program for repainting, and cells reach the buffer only while CurrentPaint is set. Dragging runs
 * its own event loop here and applies each step through Locate, so size limits hold throughout.
 * The enabled commands and the top modal view are static, shared by all views.
 */
#include "ui/core/View.h"

#include <algorithm>

#include "ui/core/Group.h"
#include "ui/core/Program.h"
#include "ui/core/ScreenBuffer.h"

namespace ui {

TCommandSet TView::DefaultCommands() {
  TCommandSet s;
  // The counter is 16 bits wide because an 8-bit one would wrap from 255 to 0 and never end the
  // loop.
  for (uint16_t c = 0; c < 256; ++c) s.EnableCmd(c);
  // The window commands are offered only while a window can take them.
  s.DisableCmd(cmZoom);
  s.DisableCmd(cmClose);
  s.DisableCmd(cmResize);
  s.DisableCmd(cmNext);
  s.DisableCmd(cmPrev);
  return s;
}

TCommandSet TView::CurCommandSet = TView::DefaultCommands();
bool TView::CommandSetChanged = false;
TView* TView::TheTopView = nullptr;
TPaintContext* CurrentPaint = nullptr;

TView::TView(const TRect& bounds) { SetBounds(bounds); }

TView::~TView() = default;

// Only one row of blanks is built; WriteLine repeats it for each of the Size.y rows.
void TView::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, U' ', MapColor(1), Size.x);
  WriteLine(0, 0, Size.x, Size.y, b);
}

// A click on an unselected view selects it, and unless ofFirstClick is set the click is used up by
// that. An override that calls this first must therefore look at event.What again before acting on
// the click.
void TView::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown) {
    if (!(State & (sfSelected | sfDisabled)) && (Options & ofSelectable)) {
      Select();
      if (!(Options & ofFirstClick)) ClearEvent(event);
    }
  }
}

TPalette TView::GetPalette() const { return {}; }

uint16_t TView::GetHelpCtx() {
  if (GetState(sfDragging)) return hcDragging;
  return HelpCtx;
}

bool TView::Valid(uint16_t) { return true; }

// The bits change before anything else, so whoever is notified below already sees the new state.
// The switch compares the whole argument: a combined mask such as sfActive | sfSelected (0x0030)
// sets both bits but matches no case, and so has no side effects. A view without an owner only
// changes its bits.
void TView::SetState(uint16_t aState, bool enable) {
  if (enable)
    State |= aState;
  else
    State &= static_cast<uint16_t>(~aState);
  if (!Owner) return;
  switch (aState) {
    case sfVisible:
      if (Owner->GetState(sfExposed)) SetState(sfExposed, enable);
      DrawView();
      if (Options & ofSelectable) {
        // Hiding the current view makes the owner choose again; showing one takes the place only
        // if the owner has no current view.
        if (!enable && Owner->Current == this)
          Owner->ResetCurrent();
        else if (enable && !Owner->Current && !GetState(sfDisabled))
          Owner->SetCurrent(this);
      }
      break;
    case sfFocused:
      Message(Owner, evBroadcast, enable ? cmReceivedFocus : cmReleasedFocus, this);
      DrawView();
      break;
    case sfCursorVis:
    case sfCursorIns:
    case sfShadow:
    case sfActive:
    case sfSelected:
    case sfDisabled:
      DrawView();
      break;
    default:
      break;
  }
}

void TView::ChangeBounds(const TRect& bounds) {
  SetBounds(bounds);
  DrawView();
}

void TView::SizeLimits(TPoint& min, TPoint& max) {
  min = {0, 0};
  if (Owner)
    max = Owner->Size;
  else
    max = {MaxViewWidth, 1000};
}

// When the limits cross, the lower one wins: Range(5, 10, 3) gives 10.
static int Range(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// delta is how much the owner's size has changed, and Owner->Size must already be the new size,
// since the old one is worked out as s - d.
void TView::CalcBounds(TRect& bounds, TPoint delta) {
  bounds = GetBounds();
  // A view that does not grow with its owner (a dialog, a message box)
  // keeps its own size whatever the owner's, clipped while the owner is too
  // small, so it comes back whole when the owner grows again; a centred one
  // is centred anew.
  if ((GrowMode & gfGrowAll) == 0) {
    // Moving by the difference keeps the size: a view 30 wide in an owner 80 wide belongs at 25,
    // so one now at 20 moves by 5.
    if (Owner && (Options & ofCenterX)) bounds.Move(CentredOrigin(Owner->Size.x, Size.x) - bounds.a.x, 0);
    if (Owner && (Options & ofCenterY)) bounds.Move(0, CentredOrigin(Owner->Size.y, Size.y) - bounds.a.y);
    return;
  }
  int s = Owner ? Owner->Size.x : 0;
  int d = delta.x;
  auto grow = [&](int& i) {
    // Scales the edge by new size over old, adding half the divisor to round. When the owner goes
    // from 80 to 100, s is 100 and d is 20, so an edge at 40 becomes (4000 + 40) / 80 = 50. An old
    // size of zero divides by 1 instead.
    if (GrowMode & gfGrowRel)
      i = (i * s + ((s - d) >> 1)) / (s - d == 0 ? 1 : s - d);
    else
      i += d;
  };
  if (GrowMode & gfGrowLoX) grow(bounds.a.x);
  if (GrowMode & gfGrowHiX) grow(bounds.b.x);
  // grow holds s and d by reference, so resetting them turns it to the vertical edges.
  s = Owner ? Owner->Size.y : 0;
  d = delta.y;
  if (GrowMode & gfGrowLoY) grow(bounds.a.y);
  if (GrowMode & gfGrowHiY) grow(bounds.b.y);
  TPoint mn, mx;
  SizeLimits(mn, mx);
  // The near edge stays and the far edge gives way, whichever edges have just grown.
  bounds.b.x = bounds.a.x + Range(bounds.b.x - bounds.a.x, mn.x, mx.x);
  bounds.b.y = bounds.a.y + Range(bounds.b.y - bounds.a.y, mn.y, mx.y);
}

size_t TView::DataSize() { return 0; }
void TView::GetData(void*) {}
void TView::SetData(const void*) {}
uint16_t TView::Execute() { return cmCancel; }

// Passes the command to the top view; the base does nothing when it is that view itself, so a view
// that runs modally needs an override to end its loop.
void TView::EndModal(uint16_t command) {
  if (TView* top = TopView(); top && top != this) top->EndModal(command);
}

TRect TView::GetBounds() const { return TRect(Origin, Origin + Size); }
TRect TView::GetExtent() const { return TRect(0, 0, Size.x, Size.y); }

// The intersection is done in the owner's coordinates, then shifted into this view's own. A view
// at column 5, 20 wide, in an owner whose clip spans 0 to 15 is cut to 5..15 and returns 0..10.
TRect TView::GetClipRect() const {
  TRect clip = GetBounds();
  if (Owner) clip.Intersect(Owner->GetClipRect());
  clip.Move(-Origin.x, -Origin.y);
  return clip;
}

void TView::SetBounds(const TRect& bounds) {
  Origin = bounds.a;
  Size = bounds.b - bounds.a;
}

void TView::Locate(TRect bounds) {
  TPoint mn, mx;
  SizeLimits(mn, mx);
  bounds.b.x = bounds.a.x + Range(bounds.b.x - bounds.a.x, mn.x, mx.x);
  bounds.b.y = bounds.a.y + Range(bounds.b.y - bounds.a.y, mn.y, mx.y);
  // Unchanged bounds stop here, so ChangeBounds runs only for a real move or resize, after the
  // limits were applied.
  if (bounds != GetBounds()) {
    ChangeBounds(bounds);
    if (Owner) Owner->DrawView();
  }
}

void TView::MoveTo(int x, int y) { Locate(TRect(x, y, x + Size.x, y + Size.y)); }
// x and y are the new width and height, not a corner.
void TView::GrowTo(int x, int y) { Locate(TRect(Origin.x, Origin.y, Origin.x + x, Origin.y + y)); }

TPoint TView::MakeGlobal(TPoint p) const {
  for (const TView* v = this; v; v = v->Owner) p = p + v->Origin;
  return p;
}

TPoint TView::MakeLocal(TPoint p) const {
  for (const TView* v = this; v; v = v->Owner) p = p - v->Origin;
  return p;
}

bool TView::MouseInView(TPoint global) const { return GetExtent().Contains(MakeLocal(global)); }
bool TView::ContainsMouse(const TEvent& e) const { return GetState(sfVisible) && MouseInView(e.Mouse.Where); }

void TView::Show() {
  if (!GetState(sfVisible)) SetState(sfVisible, true);
}
void TView::Hide() {
  if (GetState(sfVisible)) SetState(sfVisible, false);
}

void TView::Select() {
  if (!(Options & ofSelectable)) return;
  if (!Owner) return;
  if (Options & ofTopSelect) Owner->MakeFirst(this);
  Owner->SetCurrent(this);
}

bool TView::Focus() {
  bool result = true;
  if (!GetState(sfSelected | sfModal)) {
    if (Owner) {
      // The owner is asked first, so a refusal higher up leaves the selection in this group
      // untouched.
      result = Owner->Focus();
      if (result) {
        // The view losing the focus may refuse through Valid, but is asked only if it has
        // ofValidate.
        if (!Owner->Current || !(Owner->Current->Options & ofValidate) ||
            Owner->Current->Valid(cmReleasedFocus))
          Select();
        else
          return false;
      }
    }
  }
  return result;
}

bool TView::IsSelected() const { return Owner && Owner->Current == this; }

void TView::BlockCursor() { SetState(sfCursorIns, true); }
void TView::NormalCursor() { SetState(sfCursorIns, false); }
void TView::ShowCursor() { SetState(sfCursorVis, true); }
void TView::HideCursor() { SetState(sfCursorVis, false); }
void TView::SetCursor(int x, int y) {
  Cursor = {x, y};
  DrawView();
}

// Without a program nothing is shown, so there is nothing to repaint.
void TView::DrawView() {
  if (TProgram::Application) TProgram::Application->NeedsRedraw = true;
}

// Walks the sfVisible flags up to the root and does not consult the sfExposed bit.
bool TView::Exposed() const {
  for (const TView* v = this; v; v = v->Owner)
    if (!v->GetState(sfVisible)) return false;
  return true;
}

// Palettes count from 1, so index 2 reads p[1]; if that holds 5, the next owner with a palette is
// asked for its entry 5. A view with an empty palette passes the index on unchanged, and what
// leaves the root is the attribute.
uint8_t TView::MapColor(uint8_t index) const {
  if (index == 0) return 0xCF;  // an unmapped colour shows as an error
  for (const TView* v = this; v; v = v->Owner) {
    TPalette p = v->GetPalette();
    if (!p.empty()) {
      if (index > p.size()) return 0xCF;
      index = static_cast<uint8_t>(p[index - 1]);
      if (index == 0) return 0xCF;
    }
  }
  return index;
}

TAttrPair TView::GetColor(uint16_t color) const {
  TAttrPair r;
  r.Lo = MapColor(static_cast<uint8_t>(color & 0xFF));
  uint8_t hi = static_cast<uint8_t>(color >> 8);
  // A zero high byte means no second colour: 0x0001 gives the same attribute twice, while 0x0201
  // maps 1 to Lo and 2 to Hi.
  r.Hi = hi ? MapColor(hi) : r.Lo;
  return r;
}

void TView::WriteCells(int x, int y, const TCell* cells, int count) {
  TPaintContext* pc = CurrentPaint;
  // Outside a paint there is no buffer to write to, so the call turns into a request for a
  // repaint.
  if (!pc || !pc->Buffer) {
    DrawView();
    return;
  }
  int gy = pc->Origin.y + y;
  if (gy < pc->Clip.a.y || gy >= pc->Clip.b.y) return;
  // The cells inside the clip go over as one run.
  const int gx = pc->Origin.x + x;
  // first and last index into cells, not the screen. With gx 8, a clip of 10..30 and 25 cells,
  // they are 2 and 22, filling columns 10 to 29. A run wholly outside the clip gives first >= last
  // and copies nothing.
  const int first = std::max(0, pc->Clip.a.x - gx);
  const int last = std::min(count, pc->Clip.b.x - gx);
  if (first < last) std::copy(cells + first, cells + last, &pc->Buffer->At(gx + first, gy));
}

void TView::WriteBuf(int x, int y, int w, int h, const TDrawBuffer& buf) {
  // WriteCells receives bare cells, so the wide mark has to be carried from the buffer to the
  // paint here.
  if (buf.HasWideCells() && CurrentPaint) CurrentPaint->WideCells = true;
  // Rows lie w cells apart in buf, which must hold w * h cells; WriteLine instead shows the same
  // row each time.
  for (int row = 0; row < h; ++row) WriteCells(x, y + row, buf.Data() + row * w, w);
}

void TView::WriteLine(int x, int y, int w, int h, const TDrawBuffer& buf) {
  if (buf.HasWideCells() && CurrentPaint) CurrentPaint->WideCells = true;
  for (int row = 0; row < h; ++row) WriteCells(x, y + row, buf.Data(), w);
}

void TView::WriteStr(int x, int y, std::string_view bytes, uint8_t colorIndex) {
  TDrawBuffer b;
  int n = b.MoveStr(0, bytes, MapColor(colorIndex));
  if (b.HasWideCells() && CurrentPaint) CurrentPaint->WideCells = true;
  WriteCells(x, y, b.Data(), n);
}

void TView::WriteChar(int x, int y, char32_t ch, uint8_t colorIndex, int count) {
  TDrawBuffer b;
  b.MoveChar(0, ch, MapColor(colorIndex), count);
  WriteCells(x, y, b.Data(), count);
}

void TView::GetEvent(TEvent& event) {
  if (Owner)
    Owner->GetEvent(event);
  else if (TProgram::Application)
    TProgram::Application->GetProgramEvent(event);
  else
    event.What = evNothing;
}

void TView::PutEvent(const TEvent& event) {
  if (TProgram::Application) TProgram::Application->PutProgramEvent(event);
}

// Leaves this view in InfoPtr, which Message hands back to the sender as the answer.
void TView::ClearEvent(TEvent& event) {
  event.What = evNothing;
  event.Message.InfoPtr = this;
}

bool TView::EventAvail() {
  if (!TProgram::Application) return false;
  return TProgram::Application->HasPendingEvent() || TProgram::Application->Driver().HasInput();
}

// Events of other kinds that arrive meanwhile are read and dropped.
bool TView::MouseEvent(TEvent& event, uint16_t mask) {
  do {
    // The program is ending: the drag or hold ends as a release would.
    if (TProgram::EndRequested()) return false;
    GetEvent(event);
  } while (!(event.What & (mask | evMouseUp)));
  return event.What != evMouseUp;
}

void TView::KeyEvent(TEvent& event) {
  do {
    if (TProgram::EndRequested()) {
      // A made-up Esc lets a key loop such as DragView's undo and leave when the program is
      // ending.
      event = TEvent::Key(kbEsc);
      return;
    }
    GetEvent(event);
  } while (event.What != evKeyDown);
}

void TView::DragView(TEvent& event, uint8_t mode, TRect limits, TPoint minSize, TPoint maxSize) {
  // The size is settled first because the position limits depend on it. Even without dmLimit flags
  // one column and one row stay inside limits: for 0..80 and a width of 20, p.x may run from -19
  // to 79.
  auto moveGrow = [&](TPoint p, TPoint s) {
    s.x = Range(s.x, minSize.x, maxSize.x);
    s.y = Range(s.y, minSize.y, maxSize.y);
    p.x = std::min(std::max(p.x, limits.a.x - s.x + 1), limits.b.x - 1);
    p.y = std::min(std::max(p.y, limits.a.y - s.y + 1), limits.b.y - 1);
    if (mode & dmLimitLoX) p.x = std::max(p.x, limits.a.x);
    if (mode & dmLimitLoY) p.y = std::max(p.y, limits.a.y);
    // The high limits come after the low ones and so win when the view is larger than limits: 100
    // wide in 0..80, it starts at -20.
    if (mode & dmLimitHiX) p.x = std::min(p.x, limits.b.x - s.x);
    if (mode & dmLimitHiY) p.y = std::min(p.y, limits.b.y - s.y);
    Locate(TRect(p, p + s));
  };

  // While this is set GetHelpCtx answers hcDragging, so each way out below has to clear it.
  SetState(sfDragging, true);
  if (event.What == evMouseDown) {
    if (mode & dmDragMove) {
      // The grip is measured in the owner's coordinates, which stay put while the view moves.
      // Pressed at 14 on a view at 10, it is 4, and a pointer at 20 then puts the view at 16.
      TPoint grip = (Owner ? Owner->MakeLocal(event.Mouse.Where) : event.Mouse.Where) - Origin;
      while (MouseEvent(event, evMouseMove)) {
        TPoint m = Owner ? Owner->MakeLocal(event.Mouse.Where) : event.Mouse.Where;
        moveGrow(m - grip, Size);
      }
    } else {
      // Here the grip is the distance from the pointer to the far corner, so the corner does not
      // jump to the pointer at the first move.
      TPoint grip = Size - ((Owner ? Owner->MakeLocal(event.Mouse.Where) : event.Mouse.Where) - Origin);
      while (MouseEvent(event, evMouseMove)) {
        TPoint m = Owner ? Owner->MakeLocal(event.Mouse.Where) : event.Mouse.Where;
        moveGrow(Origin, m - Origin + grip);
      }
    }
  } else {
    // Keyboard: arrows move, Shift+arrows resize, Enter keeps, Esc undoes.
    TRect saved = GetBounds();
    for (;;) {
      KeyEvent(event);
      TPoint p = Origin, s = Size;
      bool shift = (event.KeyDown.ControlKeyState & kbShift) != 0;
      switch (event.KeyDown.KeyCode) {
        case kbLeft:
          shift ? --s.x : --p.x;
          break;
        case kbRight:
          shift ? ++s.x : ++p.x;
          break;
        case kbUp:
          shift ? --s.y : --p.y;
          break;
        case kbDown:
          shift ? ++s.y : ++p.y;
          break;
        case kbCtrlLeft:
          p.x -= 8;
          break;
        case kbCtrlRight:
          p.x += 8;
          break;
        case kbHome:
          p.x = limits.a.x;
          break;
        case kbEnd:
          p.x = limits.b.x - s.x;
          break;
        case kbPgUp:
          p.y = limits.a.y;
          break;
        case kbPgDn:
          p.y = limits.b.y - s.y;
          break;
        case kbEnter:
          SetState(sfDragging, false);
          return;
        case kbEsc:
          // moveGrow has already moved the real view at each key, so undoing means locating it
          // back.
          Locate(saved);
          SetState(sfDragging, false);
          return;
        default:
          // Continues the for loop, skipping the move below for keys that mean nothing here.
          continue;
      }
      // The keys above change p and s whatever the mode; a change the mode does not allow is taken
      // back here.
      if (!(mode & dmDragMove)) p = Origin;
      if (!(mode & dmDragGrow)) s = Size;
      moveGrow(p, s);
    }
  }
  SetState(sfDragging, false);
}

// The set covers commands 0 to 255; higher ones cannot be disabled and always count as enabled.
bool TView::CommandEnabled(uint16_t command) { return command > 255 || CurCommandSet.Has(command); }

void TView::EnableCommands(const TCommandSet& commands) {
  TCommandSet before = CurCommandSet;
  CurCommandSet.EnableCmd(commands);
  // The flag is raised only by a real difference and not lowered here, so an earlier change still
  // waiting for TakeCommandSetChanged is not lost.
  if (!(before == CurCommandSet)) CommandSetChanged = true;
}

void TView::DisableCommands(const TCommandSet& commands) {
  TCommandSet before = CurCommandSet;
  CurCommandSet.DisableCmd(commands);
  if (!(before == CurCommandSet)) CommandSetChanged = true;
}

void TView::EnableCommand(uint16_t command) { EnableCommands(TCommandSet{command}); }
void TView::DisableCommand(uint16_t command) { DisableCommands(TCommandSet{command}); }
void TView::GetCommands(TCommandSet& commands) { commands = CurCommandSet; }
void TView::SetCommands(const TCommandSet& commands) {
  // The comparison must come before the assignment, or no difference would be found.
  if (!(CurCommandSet == commands)) CommandSetChanged = true;
  CurCommandSet = commands;
}

bool TView::TakeCommandSetChanged() {
  bool c = CommandSetChanged;
  CommandSetChanged = false;
  return c;
}

TView* TView::TopView() {
  if (TheTopView) return TheTopView;
  return TProgram::Application;
}

TView* TView::NextView() const {
  if (!Owner) return nullptr;
  const auto& c = Owner->Children();
  auto it = std::find(c.begin(), c.end(), this);
  if (it == c.end() || it + 1 == c.end()) return nullptr;
  return *(it + 1);
}

TView* TView::PrevView() const {
  if (!Owner) return nullptr;
  const auto& c = Owner->Children();
  auto it = std::find(c.begin(), c.end(), this);
  if (it == c.end() || it == c.begin()) return nullptr;
  return *(it - 1);
}

// Delivers at once, not through the event queue. A handler that sets What to evNothing without
// ClearEvent leaves InfoPtr alone, and the caller gets its own info back.
void* Message(TView* receiver, uint16_t what, uint16_t command, void* info) {
  if (!receiver) return nullptr;
  TEvent e;
  e.What = what;
  e.Message.Command = command;
  e.Message.InfoPtr = info;
  receiver->HandleEvent(e);
  if (e.What == evNothing) return e.Message.InfoPtr;
  return nullptr;
}

}  // namespace ui
