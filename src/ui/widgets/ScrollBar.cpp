/*
 * Keeps a value between two limits and shows it as a thumb on a bar. Mouse, wheel and keys work
 * out a new value and hand it to SetValue; SetParams clamps it, stores it, redraws and, if the
 * value itself changed, broadcasts to the owner. Horizontal and vertical bars share the
 * arithmetic, since Length and the part numbers hide the direction. The window's factory for frame
 * scroll bars is here too.
 */
#include "ui/widgets/ScrollBar.h"

#include <algorithm>
#include <memory>

#include "ui/core/Group.h"
#include "ui/core/Window.h"

namespace ui {
namespace {

constexpr char32_t kUp = U'\u25B2', kDown = U'\u25BC', kLeft = U'\u25C4', kRight = U'\u25BA';
constexpr char32_t kPage = U'\u2592', kThumb = U'\u25A0';
constexpr int kWheelLines = 3;

}  // namespace

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {
  EventMask |= evMouseAuto | evMouseWheel;
  // A vertical bar keeps to its owner's right edge and stretches in height; a horizontal one keeps
  // to the bottom and stretches in width.
  GrowMode = Vertical() ? static_cast<uint8_t>(gfGrowLoX | gfGrowHiX | gfGrowHiY)
                        : static_cast<uint8_t>(gfGrowLoY | gfGrowHiX | gfGrowHiY);
}

TPalette TScrollBar::GetPalette() const {
  static const char p[] = {static_cast<char>(wpScrollPage), static_cast<char>(wpScrollArrows),
                           static_cast<char>(wpScrollArrows)};
  return TPalette(p, sizeof p);
}

int TScrollBar::ThumbPos() const {
  int s = Length();
  if (s < 3) return std::max(0, s - 1);
  int r = Max - Min;
  if (r <= 0) return 1;
  // Scales the value to the s - 3 steps between the arrows and rounds to the nearest. At length
  // 10, value 50 of 0 to 100 gives (350 + 50) / 100 + 1 = 5, and 100 gives 8, the cell before the
  // last arrow. The wide type keeps the product from overflowing.
  return static_cast<int>((static_cast<long long>(Value - Min) * (s - 3) + r / 2) / r) + 1;
}

void TScrollBar::Draw() {
  int s = Length();
  uint8_t page = MapColor(1), arrows = MapColor(2), thumb = MapColor(3);
  TDrawBuffer b;
  bool v = Vertical();
  b.MoveChar(0, kPage, page, s);
  if (s >= 3) b.MoveChar(ThumbPos(), kThumb, thumb, 1);
  b.MoveChar(0, v ? kUp : kLeft, arrows, 1);
  if (s >= 2) b.MoveChar(s - 1, v ? kDown : kRight, arrows, 1);
  if (v) {
    // The buffer holds the bar as one row, so a vertical bar is written cell by cell downward.
    for (int y = 0; y < s; ++y) WriteCells(0, y, b.Data() + y, 1);
  } else {
    WriteCells(0, 0, b.Data(), s);
  }
}

int TScrollBar::PartAt(TPoint p) const {
  if (!GetExtent().Contains(p)) return -1;
  int at = Vertical() ? p.y : p.x;
  int s = Length();
  int thumb = ThumbPos();
  int part;
  // Below three cells there is no room for a thumb, and the cells count as arrows.
  if (at == thumb && s >= 3)
    part = sbIndicator;
  else if (at <= 0)
    part = sbLeftArrow;
  else if (at >= s - 1)
    part = sbRightArrow;
  else if (at < thumb)
    part = sbPageLeft;
  else
    part = sbPageRight;
  // The vertical parts are the horizontal ones plus 4, so a page area above the thumb becomes 2 +
  // 4 = 6. The thumb has one number for both directions.
  if (Vertical() && part != sbIndicator) part += sbUpArrow;
  return part;
}

int TScrollBar::ScrollStep(int part) {
  // Bit 1 of the part tells a page from an arrow and bit 0 gives the direction. Adding 4 for a
  // vertical bar leaves both alone, so sbPageUp, 6, yields -PgStep.
  int step = (part & 2) ? PgStep : ArStep;
  return (part & 1) ? step : -step;
}

void TScrollBar::ScrollDraw() { Message(Owner, evBroadcast, cmScrollBarChanged, this); }

void TScrollBar::SetParams(int value, int min, int max, int pgStep, int arStep) {
  if (max < min) max = min;
  value = std::clamp(value, min, max);
  int oldValue = Value;
  // New steps alone neither redraw nor broadcast. New limits redraw, and they broadcast only if
  // clamping moved the value, as when Max falls to 5 under a value of 9.
  bool moved = value != Value || min != Min || max != Max;
  Value = value;
  Min = min;
  Max = max;
  PgStep = pgStep;
  ArStep = arStep;
  if (moved) DrawView();
  // Last, because the owner may read the bar or set it again from within the broadcast, and by
  // then every field has to be final.
  if (oldValue != Value) ScrollDraw();
}

void TScrollBar::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown: {
      // Sent before any change of value, so a list can take the focus first.
      Message(Owner, evBroadcast, cmScrollBarClicked, this);
      int part = PartAt(MakeLocal(event.Mouse.Where));
      if (part == sbIndicator) {
        // The thumb follows the mouse along the bar.
        int s = Length();
        do {
          TPoint m = MakeLocal(event.Mouse.Where);
          // The thumb can be hit only when the bar has three cells or more, so the upper bound is
          // never below 1. With exactly three it has nowhere to go, and the test below also avoids
          // dividing by zero.
          int at = std::clamp(Vertical() ? m.y : m.x, 1, s - 2);
          if (s > 3)
            SetValue(Min + static_cast<int>((static_cast<long long>(at - 1) * (Max - Min) + (s - 3) / 2) /
                                            (s - 3)));
        } while (MouseEvent(event, evMouseMove));
      } else if (part >= 0) {
        // Arrows and page areas repeat while held, but only while the
        // mouse stays over the part first pressed.
        do {
          // Paging stops once the thumb arrives under the mouse, since the part there is then
          // sbIndicator.
          if (PartAt(MakeLocal(event.Mouse.Where)) == part) SetValue(Value + ScrollStep(part));
        } while (MouseEvent(event, evMouseAuto));
      }
      ClearEvent(event);
      break;
    }
    case evMouseWheel:
      if (event.Mouse.Wheel != mwNone) {
        SetValue(Value + event.Mouse.Wheel * kWheelLines * std::max(1, ArStep));
        ClearEvent(event);
      }
      break;
    case evKeyDown: {
      if (!GetState(sfVisible)) break;
      int v = Value;
      if (Vertical()) {
        switch (event.KeyDown.KeyCode) {
          case kbUp:
            v -= ArStep;
            break;
          case kbDown:
            v += ArStep;
            break;
          case kbPgUp:
            v -= PgStep;
            break;
          case kbPgDn:
            v += PgStep;
            break;
          case kbCtrlPgUp:
            v = Min;
            break;
          case kbCtrlPgDn:
            v = Max;
            break;
          default:
            // Leaves the event uncleared, so keys the bar does not use stay available to other
            // views.
            return;
        }
      } else {
        switch (event.KeyDown.KeyCode) {
          case kbLeft:
            v -= ArStep;
            break;
          case kbRight:
            v += ArStep;
            break;
          case kbCtrlLeft:
            v -= PgStep;
            break;
          case kbCtrlRight:
            v += PgStep;
            break;
          case kbHome:
            v = Min;
            break;
          case kbEnd:
            v = Max;
            break;
          default:
            return;
        }
      }
      SetValue(v);
      ClearEvent(event);
      break;
    }
    default:
      break;
  }
}

TScrollBar* TWindow::StandardScrollBar(bool vertical) {
  TRect r = GetExtent();
  if (vertical)
    r = TRect(r.b.x - 1, r.a.y + 1, r.b.x, r.b.y - 1);
  else
    r = TRect(r.a.x + 2, r.b.y - 1, r.b.x - 2, r.b.y);
  auto bar = std::make_unique<TScrollBar>(r);
  bar->Options |= ofPostProcess;
  // Set from the argument, because the constructor judges by size alone: in a window 5 wide the
  // horizontal bar is one cell wide and would pass for a vertical one.
  bar->GrowMode = vertical ? static_cast<uint8_t>(gfGrowLoX | gfGrowHiX | gfGrowHiY)
                           : static_cast<uint8_t>(gfGrowLoY | gfGrowHiX | gfGrowHiY);
  return Insert(std::move(bar));
}

}  // namespace ui
