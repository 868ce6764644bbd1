/*
 * Draws a window's border and turns mouse presses on it into drags or commands, while the window
 * carries out those commands and keeps the enabled command set in step with its selection. The
 * window inserts its frame at construction, and the frame finds the window again through Owner and
 * reads its Flags, Number and title on each draw. Close and zoom clicks are posted as commands
 * naming the window, so they come back through TWindow::HandleEvent; drags run at once inside the
 * frame's handler. Selection passes on to sfActive, which the frame's look and most of its mouse
 * marks depend on.
 */
#include "ui/core/Window.h"

#include "ui/core/Program.h"
#include "ui/core/TextCells.h"

namespace ui {
namespace {

struct TFrameChars {
  char32_t tl, tr, bl, br, h, v;
};
constexpr TFrameChars kDouble{U'\u2554', U'\u2557', U'\u255A', U'\u255D', U'\u2550', U'\u2551'};
constexpr TFrameChars kSingle{U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u2500', U'\u2502'};

// Null when the frame has no owner or the owner is not a TWindow; Draw then shows a bare border
// and HandleEvent ignores the mouse.
TWindow* WindowOf(TView* frame) { return dynamic_cast<TWindow*>(frame->Owner); }

}  // namespace

TFrame::TFrame(const TRect& bounds) : TView(bounds) {
  GrowMode = gfGrowHiX | gfGrowHiY;
  EventMask |= evBroadcast;
}

void TFrame::Draw() {
  TWindow* w = WindowOf(this);
  // A window being dragged is drawn like an inactive one: single lines and no marks.
  bool active = GetState(sfActive) && !GetState(sfDragging);
  uint8_t frameAttr = MapColor(active ? wpFrameActive : wpFramePassive);
  uint8_t iconAttr = MapColor(wpFrameIcon);
  const TFrameChars& f = active ? kDouble : kSingle;
  uint8_t flags = w ? w->Flags : 0;
  TDrawBuffer b;

  // Top line: close mark, title, number, zoom mark.
  b.MoveChar(0, f.h, frameAttr, Size.x);
  b.PutChar(0, f.tl);
  b.PutChar(Size.x - 1, f.tr);
  // left and right close in on the columns still free for the title. At width 40 with both marks
  // and a number, the zoom mark takes 35 to 37, the number 33, and right ends at 32; left is 5, so
  // room is 25.
  int right = Size.x - 2;
  if (active && (flags & wfZoom) && Size.x > 10) {
    TPoint mn, mx;
    w->SizeLimits(mn, mx);
    bool zoomed = w->Size == mx;
    b.PutChar(Size.x - 5, U'[');
    b.PutChar(Size.x - 4, zoomed ? U'\u2195' : U'\u2191');
    b.PutChar(Size.x - 3, U']');
    b.PutAttribute(Size.x - 4, iconAttr, 1);
    right = Size.x - 6;
  }
  if (w && w->Number > 0 && w->Number < 10 && right > 4) {
    b.PutChar(right - 1, static_cast<char32_t>(U'0' + w->Number));
    right -= 2;
  }
  int left = 1;
  if (active && (flags & wfClose) && Size.x > 8) {
    b.PutChar(2, U'[');
    b.PutChar(3, U'\u25A0');
    b.PutChar(4, U']');
    b.PutAttribute(3, iconAttr, 1);
    left = 5;
  }
  if (w) {
    int room = right - left - 2;
    if (room > 0) {
      const std::string& t = w->GetTitle(room);
      // The cut is by screen columns, not bytes. shown points into the title's own storage, so the
      // title must not change before MoveStr has copied it.
      const std::string_view shown = std::string_view(t).substr(0, ColumnsToBytes(t, room));
      int len = TextWidth(shown);
      if (len > 0) {
        int x = (Size.x - len) / 2;
        // Centring ignores the close mark, so a long title is pushed right of it. At width 20 with
        // only a close mark, an 11-column title centres at 4 and is moved to 6.
        if (x - 1 < left) x = left + 1;
        b.PutChar(x - 1, U' ');
        b.MoveStr(x, shown, frameAttr);
        b.PutChar(x + len, U' ');
      }
    }
  }
  WriteLine(0, 0, Size.x, 1, b);

  // Sides.
  TDrawBuffer side;
  side.MoveChar(0, U' ', frameAttr, Size.x);
  side.PutChar(0, f.v);
  side.PutChar(Size.x - 1, f.v);
  // The whole row, so that the interior is filled where no view covers it.
  for (int y = 1; y < Size.y - 1; ++y) WriteLine(0, y, Size.x, 1, side);

  // Bottom line, with the resize grip when the window can grow.
  TDrawBuffer bottom;
  bottom.MoveChar(0, f.h, frameAttr, Size.x);
  bottom.PutChar(0, f.bl);
  bottom.PutChar(Size.x - 1, f.br);
  if (active && (flags & wfGrow) && Size.x > 2) {
    bottom.PutChar(Size.x - 2, U'\u2500');
    bottom.PutChar(Size.x - 1, U'\u2518');
    bottom.PutAttribute(Size.x - 2, iconAttr, 2);
  }
  if (Size.y > 1) WriteLine(0, Size.y - 1, Size.x, 1, bottom);
}

void TFrame::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  TWindow* w = WindowOf(this);
  if (!w || event.What != evMouseDown) return;
  TPoint m = MakeLocal(event.Mouse.Where);
  bool active = GetState(sfActive);
  if (m.y == 0) {
    if (active && (w->Flags & wfClose) && m.x >= 2 && m.x <= 4) {
      // The close mark acts when the button is let go over it.
      while (MouseEvent(event, evMouseMove | evMouseAuto)) {
      }
      // event now holds the mouse up, so the position is worked out afresh; m is still where the
      // button went down.
      if (MouseInView(event.Mouse.Where) && MakeLocal(event.Mouse.Where).y == 0) {
        TPoint u = MakeLocal(event.Mouse.Where);
        // Posted rather than calling Close directly, because closing destroys the window and this
        // frame with it while the handler is still running.
        if (u.x >= 2 && u.x <= 4) PutEvent(TEvent::Command(cmClose, w));
      }
      ClearEvent(event);
      return;
    }
    // A double click zooms from anywhere on the top line, even when inactive; a single click needs
    // the active window's mark.
    if ((w->Flags & wfZoom) &&
        (event.Mouse.DoubleClick || (active && m.x >= Size.x - 5 && m.x <= Size.x - 3))) {
      PutEvent(TEvent::Command(cmZoom, w));
      ClearEvent(event);
      return;
    }
    if (w->Flags & wfMove) {
      TRect limits = w->Owner ? w->Owner->GetExtent() : TRect();
      TPoint mn, mx;
      w->SizeLimits(mn, mx);
      w->DragView(event, w->DragMode | dmDragMove, limits, mn, mx);
      ClearEvent(event);
    }
  } else if (active && (w->Flags & wfGrow) && m.x >= Size.x - 2 && m.y == Size.y - 1) {
    TRect limits = w->Owner ? w->Owner->GetExtent() : TRect();
    TPoint mn, mx;
    w->SizeLimits(mn, mx);
    w->DragView(event, w->DragMode | dmDragGrow, limits, mn, mx);
    ClearEvent(event);
  }
}

void TFrame::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // Draw chooses its characters and marks from these two states, so a change in either needs a
  // repaint.
  if (aState & (sfActive | sfDragging)) DrawView();
}

TWindow::TWindow(const TRect& bounds, std::string title, int number)
    : TGroup(bounds), Number(number), Title(std::move(title)) {
  State |= sfShadow;
  Options |= ofSelectable | ofTopSelect;
  GrowMode = gfGrowAll | gfGrowRel;
  // The group owns the frame and Frame only points at it. It starts at the window's full extent,
  // and its grow mode makes its far edges follow the window's.
  Frame = Insert(std::make_unique<TFrame>(GetExtent()));
}

TPalette TWindow::GetPalette() const {
  switch (Palette) {
    case TWindowPalette::Cyan:
      return CyanWindowPalette();
    case TWindowPalette::Gray:
      return GrayWindowPalette();
    default:
      return BlueWindowPalette();
  }
}

const std::string& TWindow::GetTitle(int) { return Title; }

void TWindow::Close() {
  // Destroy ends this object's life, so a caller must not touch the window after Close unless it
  // knows that Valid refused.
  if (Valid(cmClose) && Owner) Owner->Destroy(this);
}

void TWindow::Zoom() {
  TPoint mn, mx;
  SizeLimits(mn, mx);
  if (Size != mx) {
    // Saved before Locate replaces the bounds; the next Zoom at full size returns here.
    ZoomRect = GetBounds();
    Locate(TRect(0, 0, mx.x, mx.y));
  } else {
    Locate(ZoomRect);
  }
}

void TWindow::SizeLimits(TPoint& min, TPoint& max) {
  TView::SizeLimits(min, max);
  min = {16, 6};
}

TRect TWindow::InteriorBounds() const {
  TRect r = GetExtent();
  r.Grow(-1, -1);
  return r;
}

void TWindow::SetState(uint16_t aState, bool enable) {
  TGroup::SetState(aState, enable);
  // An exact comparison, so the nested call with sfActive does not enter this block again.
  if (aState == sfSelected) {
    SetState(sfActive, enable);
    TCommandSet windowCommands{cmNext, cmPrev};
    if (Flags & (wfGrow | wfMove)) windowCommands += cmResize;
    if (Flags & wfClose) windowCommands += cmClose;
    if (Flags & wfZoom) windowCommands += cmZoom;
    if (enable)
      EnableCommands(windowCommands);
    else
      DisableCommands(windowCommands);
  }
}

void TWindow::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.What == evCommand) {
    switch (event.Message.Command) {
      case cmResize:
        if (Flags & (wfMove | wfGrow)) {
          TRect limits = Owner ? Owner->GetExtent() : TRect();
          TPoint mn, mx;
          SizeLimits(mn, mx);
          // The flags can go straight into the drag mode because wfMove and wfGrow have the same
          // values as dmDragMove and dmDragGrow: 0x20 with both flags gives 0x23.
          DragView(event, static_cast<uint8_t>(DragMode | (Flags & (wfMove | wfGrow))), limits, mn, mx);
          ClearEvent(event);
        }
        break;
      case cmClose:
        // A null InfoPtr means the command is not meant for one particular window; otherwise it
        // must name this one.
        if ((Flags & wfClose) && (!event.Message.InfoPtr || event.Message.InfoPtr == this)) {
          // Cleared before Close, since no member may be used afterwards. A modal window is not
          // destroyed here; the request becomes cmCancel.
          ClearEvent(event);
          if (!GetState(sfModal)) {
            Close();
            return;  // this window may be gone
          }
          PutEvent(TEvent::Command(cmCancel));
        }
        break;
      case cmZoom:
        if ((Flags & wfZoom) && (!event.Message.InfoPtr || event.Message.InfoPtr == this)) {
          Zoom();
          ClearEvent(event);
        }
        break;
      default:
        break;
    }
  } else if (event.What == evKeyDown) {
    switch (event.KeyDown.KeyCode) {
      case kbTab:
        SelectNext(true);
        ClearEvent(event);
        break;
      case kbShiftTab:
        SelectNext(false);
        ClearEvent(event);
        break;
      default:
        break;
    }
  } else if (event.What == evBroadcast && event.Message.Command == cmSelectWindowNum) {
    // InfoPtr carries the window number itself, not an address. Number > 0 keeps an unnumbered
    // window from answering to a null InfoPtr.
    if (reinterpret_cast<long>(event.Message.InfoPtr) == Number && Number > 0 && (Options & ofSelectable) &&
        GetState(sfVisible)) {
      Select();
      ClearEvent(event);
    }
  }
}

}  // namespace ui
