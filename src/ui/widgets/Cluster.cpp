/*
 * Lays items out column by column, draws them and turns mouse and keys into presses. An item is
 * known by its index, which Column and Row turn into a position and FindSel finds again from a
 * point. HandleEvent moves Sel over enabled items and calls the subclass's Press, which changes
 * what Mark reports at the next draw; the caller of Press does the redraw.
 */
#include "ui/widgets/Cluster.h"

#include <algorithm>
#include <cctype>

#include "ui/core/Group.h"
#include "ui/core/HotKey.h"

namespace ui {

TCluster::TCluster(const TRect& bounds, std::vector<std::string> items)
    : TView(bounds), Strings(std::move(items)) {
  Options |= ofSelectable | ofFirstClick | ofPostProcess;
  State |= sfCursorVis;
}

TPalette TCluster::GetPalette() const {
  static const char p[] = {static_cast<char>(wpClusterNormal), static_cast<char>(wpClusterFocused),
                           static_cast<char>(wpClusterShortcut), static_cast<char>(wpClusterShortcut),
                           static_cast<char>(wpClusterDisabled)};
  return TPalette(p, sizeof p);
}

size_t TCluster::DataSize() { return 2; }

void TCluster::GetData(void* rec) {
  auto* p = static_cast<unsigned char*>(rec);
  p[0] = static_cast<unsigned char>(Value & 0xFF);
  p[1] = static_cast<unsigned char>((Value >> 8) & 0xFF);
}

void TCluster::SetData(const void* rec) {
  const auto* p = static_cast<const unsigned char*>(rec);
  // The whole of Value is replaced, so bits 16 to 31, which the record does not carry, become
  // zero.
  Value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
  DrawView();
}

bool TCluster::ButtonState(int item) const {
  if (item < 0 || item >= Count()) return false;
  // Items from 32 on have no mask bit and count as enabled; shifting by 32 or more would be
  // undefined.
  if (item >= 32) return true;
  return ((EnableMask >> item) & 1u) != 0;
}

void TCluster::SetButtonState(uint32_t mask, bool enable) {
  if (enable)
    EnableMask |= mask;
  else
    EnableMask &= ~mask;
  // With no enabled item left the cluster stops being selectable, which also makes HandleEvent
  // ignore keys and clicks.
  bool any = false;
  for (int i = 0; i < Count(); ++i) any = any || ButtonState(i);
  if (any)
    Options |= ofSelectable;
  else
    Options &= static_cast<uint16_t>(~ofSelectable);
  DrawView();
}

int TCluster::Column(int item) const {
  int rows = std::max(1, Size.y);
  if (item < rows) return 0;
  // Starting at -6 puts the first column at 0. Each later one starts past the widest text before
  // it plus 5 icon cells and a gap: with two rows, "Red" and "Green" put item 2 at 0 + 5 + 6 = 11.
  int width = 0, col = -6;
  for (int i = 0; i <= item; ++i) {
    if (i % rows == 0) {
      col += width + 6;
      width = 0;
    }
    if (i < Count()) width = std::max(width, CStrLen(Strings[static_cast<size_t>(i)]));
  }
  return col;
}

int TCluster::Row(int item) const { return item % std::max(1, Size.y); }

int TCluster::FindSel(TPoint p) const {
  if (!GetExtent().Contains(p)) return -1;
  int rows = std::max(1, Size.y);
  // Moves on a column while the next one starts at or before p.x, so the gap belongs to the column
  // on its left.
  int i = 0;
  while (i + rows < Count() && p.x >= Column(i + rows)) i += rows;
  int s = i + p.y;
  return s < Count() ? s : -1;
}

void TCluster::DrawBox(std::string_view icon, char32_t marker) {
  // The low byte picks the palette entry for the text, the high byte the one for the hot letter.
  TAttrPair normal = GetColor(0x0301), focused = GetColor(0x0402), disabled = GetColor(0x0505);
  int rows = std::max(1, Size.y);
  int cols = (Count() + rows - 1) / rows;
  for (int y = 0; y < Size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, U' ', normal.Lo, Size.x);
    for (int j = 0; j < cols; ++j) {
      int cur = j * rows + y;
      if (cur >= Count()) continue;
      int col = Column(cur);
      TAttrPair color = !ButtonState(cur) ? disabled : (cur == Sel && GetState(sfFocused)) ? focused : normal;
      const std::string& text = Strings[static_cast<size_t>(cur)];
      b.MoveChar(col, U' ', color.Lo, CStrLen(text) + 5);
      b.MoveStr(col, icon, color.Lo);
      if (Mark(cur)) b.PutChar(col + 2, marker);
      b.MoveCStr(col + 5, text, color);
    }
    WriteLine(0, y, Size.x, 1, b);
  }
  Cursor = {Column(Sel) + 2, Row(Sel)};
}

int TCluster::Step(int from, int delta) const {
  int n = Count();
  if (n == 0) return from;
  int s = from;
  for (int tries = 0; tries < n; ++tries) {
    // Adding n keeps a step back in range: from 0 by -1 with n = 4 gives 3. The last try is from
    // itself.
    s = ((s + delta) % n + n) % n;
    if (ButtonState(s)) return s;
  }
  return from;
}

void TCluster::MoveSel(int item) {
  Sel = item;
  MovedTo(Sel);
  DrawView();
}

void TCluster::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (!(Options & ofSelectable)) return;
  if (event.What == evMouseDown) {
    int i = FindSel(MakeLocal(event.Mouse.Where));
    if (i < 0) {
      ClearEvent(event);
      return;
    }
    do {
      int at = FindSel(MakeLocal(event.Mouse.Where));
      if (at >= 0 && ButtonState(at) && at != Sel) {
        Sel = at;
        DrawView();
      }
    } while (MouseEvent(event, evMouseMove));
    // Releasing off the selected item presses nothing, but Sel stays where the drag left it.
    int at = FindSel(MakeLocal(event.Mouse.Where));
    if (at >= 0 && at == Sel && ButtonState(at)) {
      Press(Sel);
      MovedTo(Sel);
      DrawView();
    }
    ClearEvent(event);
    return;
  }
  if (event.What != evKeyDown) return;
  bool focused = GetState(sfFocused) && Owner && Owner->Current == this && Owner->Phase == TPhase::Focused;
  if (focused) {
    int rows = std::max(1, Size.y);
    int to = -1;
    switch (event.KeyDown.KeyCode) {
      case kbUp:
        to = Step(Sel, -1);
        break;
      case kbDown:
        to = Step(Sel, 1);
        break;
      case kbRight:
        // One column over is rows further on; where that is missing or disabled, the next enabled
        // item is taken.
        to = (Sel + rows < Count() && ButtonState(Sel + rows)) ? Sel + rows : Step(Sel, 1);
        break;
      case kbLeft:
        to = (Sel - rows >= 0 && ButtonState(Sel - rows)) ? Sel - rows : Step(Sel, -1);
        break;
      default:
        if (event.KeyDown.CharCode() == ' ' && ButtonState(Sel)) {
          Press(Sel);
          DrawView();
          ClearEvent(event);
          return;
        }
        break;
    }
    if (to >= 0) {
      MoveSel(to);
      ClearEvent(event);
      return;
    }
  }
  for (int i = 0; i < Count(); ++i) {
    if (!ButtonState(i)) continue;
    if (IsHotKey(*this, event, HotKey(Strings[static_cast<size_t>(i)]), focused)) {
      // The key is used up even when the focus cannot be had, but then nothing is pressed. Here
      // MovedTo comes before Press; with the mouse it comes after.
      if (Focus()) {
        Sel = i;
        MovedTo(Sel);
        Press(Sel);
        DrawView();
      }
      ClearEvent(event);
      return;
    }
  }
}

}  // namespace ui
