/*
 * Draws and drives a list whose items run down one column before the next begins. Keys, the wheel,
 * the mouse and the vertical bar move the focus through FocusItemNum, which clamps the number, and
 * FocusItem, which scrolls the item into view, sets the bar and redraws. The bar answers a new
 * value with a broadcast that comes back to HandleEvent, where the focus is already in place and
 * the round ends. SetRange has to give the item count first: with Range at 0, FocusItemNum does
 * nothing.
 */
#include "ui/widgets/ListViewer.h"

#include <algorithm>

#include "ui/core/Group.h"
#include "ui/core/TextCells.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {
namespace {

constexpr char32_t kDivider = U'\u2502';
constexpr int kWheelItems = 3;

}  // namespace

TListViewer::TListViewer(const TRect& bounds, int numCols, TScrollBar* hScrollBar, TScrollBar* vScrollBar)
    : TView(bounds), NumCols(std::max(1, numCols)), HScrollBar(hScrollBar), VScrollBar(vScrollBar) {
  Options |= ofSelectable | ofFirstClick;
  EventMask |= evBroadcast | evMouseWheel | evMouseAuto;
  SetSteps();
}

TPalette TListViewer::GetPalette() const {
  static const char p[] = {static_cast<char>(wpListNormal), static_cast<char>(wpListNormal),
                           static_cast<char>(wpListFocused), static_cast<char>(wpListSelected),
                           static_cast<char>(wpListDivider)};
  return TPalette(p, sizeof p);
}

// One column gives the bar a page of rows - 1 and a step of 1. Several columns give a page of the
// whole view and a step of one column, so 10 rows and 3 columns make 30 and 10.
void TListViewer::SetSteps() {
  int rows = std::max(1, Size.y);
  if (VScrollBar) {
    if (NumCols == 1)
      VScrollBar->SetStep(std::max(1, rows - 1), 1);
    else
      VScrollBar->SetStep(rows * NumCols, rows);
  }
  if (HScrollBar) HScrollBar->SetStep(std::max(1, Size.x / NumCols), 1);
}

void TListViewer::ChangeBounds(const TRect& bounds) {
  // The base call goes first because the steps and the visible page are worked out from the new
  // Size.
  TView::ChangeBounds(bounds);
  SetSteps();
  KeepFocusVisible();
}

int TListViewer::ColWidth() const { return std::max(1, Size.x / NumCols); }

std::string TListViewer::GetText(int, int) { return {}; }

void TListViewer::Draw() {
  bool active = GetState(sfSelected) && GetState(sfActive);
  uint8_t normal = MapColor(active ? 1 : 2);
  uint8_t focused = MapColor(3);
  uint8_t divider = MapColor(5);
  int indent = HScrollBar ? HScrollBar->Value : 0;
  int rows = std::max(1, Size.y);
  int colWidth = ColWidth();
  for (int y = 0; y < Size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, U' ', normal, Size.x);
    for (int j = 0; j < NumCols; ++j) {
      int x0 = j * colWidth;
      bool last = j == NumCols - 1;
      // The last column takes what the division leaves over: a view 20 wide with 3 columns gets
      // widths 6, 6 and 8. The text loses one cell to the left margin and, except in the last
      // column, one to the divider, which leaves 4, 4 and 7.
      int w = last ? Size.x - x0 : colWidth;
      int textW = std::max(0, w - 1 - (last ? 0 : 1));
      int item = TopItem + j * rows + y;
      uint8_t color = normal;
      if (item < Range) {
        // An inactive list shows no focus colour and leaves Cursor where it was.
        if (active && item == Focused) {
          color = focused;
          Cursor = {x0 + 1, y};
        }
        b.MoveChar(x0, U' ', color, w - (last ? 0 : 1));
        std::string text = GetText(item, 255);
        int blanks = 0;
        // A text shifted wholly out on the left draws nothing. Otherwise blanks moves its start to
        // the right and shortens its room by as much, so it still stops before the divider.
        const size_t skip = SkipColumns(text, indent, blanks);
        if (skip < text.size())
          b.MoveStr(x0 + 1 + blanks, std::string_view(text).substr(skip), color, std::max(0, textW - blanks));
      } else if (Range == 0 && item == 0) {
        b.MoveStr(x0 + 1, "<empty>", normal, textW);
      }
      if (!last) b.MoveChar(x0 + w - 1, kDivider, divider, 1);
    }
    WriteLine(0, y, Size.x, 1, b);
  }
}

void TListViewer::KeepFocusVisible() {
  int rows = std::max(1, Size.y);
  int page = rows * NumCols;
  int item = Focused;
  if (item < TopItem) {
    // With several columns TopItem goes to the top of a column, so items keep their rows while the
    // list scrolls. With 5 rows, item 7 above the view gives 7 - 2 = 5.
    TopItem = NumCols == 1 ? item : item - item % rows;
  } else if (item >= TopItem + page) {
    // The focused item lands in the last row of a single column, or in the last of several
    // columns. With 5 rows, 3 columns and item 17, TopItem is 17 - 2 - 10 = 5, and the last column
    // holds 15 to 19.
    TopItem = NumCols == 1 ? item - page + 1 : item - item % rows - rows * (NumCols - 1);
  }
  TopItem = std::max(0, TopItem);
}

void TListViewer::FocusItem(int item) {
  // Focused is set before the bar, whose broadcast reenters HandleEvent at once; FocusItemNum then
  // sees the same number and does not recurse. The number is not clamped here.
  Focused = item;
  KeepFocusVisible();
  if (VScrollBar) VScrollBar->SetValue(item);
  DrawView();
}

void TListViewer::FocusItemNum(int item) {
  // An empty list has no number to clamp to: the upper bound would be -1, below the lower one,
  // which std::clamp does not allow.
  if (Range <= 0) return;
  item = std::clamp(item, 0, Range - 1);
  if (item != Focused) FocusItem(item);
}

void TListViewer::SetRange(int range) {
  Range = std::max(0, range);
  if (Focused >= Range) Focused = std::max(0, Range - 1);
  if (Focused < 0) Focused = 0;
  // Fill the view when the list got shorter.
  int rows = std::max(1, Size.y);
  int lastTop = std::max(0, Range - rows * NumCols);
  // Rounds up to a column top, so the last item stays reachable. With 23 items, 5 rows and 3
  // columns, 8 becomes 10, and the view holds 10 to 24.
  if (NumCols > 1) lastTop = (lastTop + rows - 1) / rows * rows;
  TopItem = std::min(TopItem, lastTop);
  KeepFocusVisible();
  if (VScrollBar)
    VScrollBar->SetParams(Focused, 0, std::max(0, Range - 1), VScrollBar->PgStep, VScrollBar->ArStep);
  DrawView();
}

void TListViewer::SelectItem(int item) {
  FocusItemNum(item);
  // The message carries the list and not the number, so a receiver reads the choice from Focused,
  // which is why the focus moves first.
  Message(Owner, evBroadcast, cmListItemSelected, this);
}

// Cells to the right of the last full column count as that column. The result can lie past the
// last item, so callers compare it with Range or pass it through FocusItemNum.
int TListViewer::ItemAt(TPoint m) const {
  int rows = std::max(1, Size.y);
  int col = std::clamp(m.x / ColWidth(), 0, NumCols - 1);
  return TopItem + col * rows + std::clamp(m.y, 0, rows - 1);
}

void TListViewer::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  int rows = std::max(1, Size.y);
  switch (event.What) {
    case evMouseDown: {
      if (event.Mouse.DoubleClick) {
        int item = ItemAt(MakeLocal(event.Mouse.Where));
        if (item < Range) {
          FocusItemNum(item);
          // Uses up the mouse moves first, so the selection is broadcast only once MouseEvent
          // reports the end of the drag.
          while (MouseEvent(event, evMouseMove)) {
          }
          SelectItem(Focused);
        }
        ClearEvent(event);
        break;
      }
      // The focus follows the mouse; held outside, the list scrolls.
      do {
        TPoint m = MakeLocal(event.Mouse.Where);
        int item = Focused;
        if (GetExtent().Contains(m)) {
          item = ItemAt(m);
        } else if (event.What == evMouseAuto || event.What == evMouseDown) {
          if (NumCols == 1) {
            if (m.y < 0) item = Focused - 1;
            if (m.y >= Size.y) item = Focused + 1;
          } else {
            if (m.x < 0) item = Focused - rows;
            if (m.x >= Size.x) item = Focused + rows;
            // Tested after the sides, so a mouse held beyond a corner moves by one item and not by
            // a column.
            if (m.y < 0) item = Focused - 1;
            if (m.y >= Size.y) item = Focused + 1;
          }
        }
        FocusItemNum(item);
      } while (MouseEvent(event, evMouseMove | evMouseAuto));
      ClearEvent(event);
      break;
    }
    case evMouseWheel:
      if (event.Mouse.Wheel != mwNone) {
        FocusItemNum(Focused + event.Mouse.Wheel * kWheelItems);
        ClearEvent(event);
      }
      break;
    case evKeyDown: {
      if (event.KeyDown.CharCode() == ' ' && Range > 0) {
        SelectItem(Focused);
        ClearEvent(event);
        break;
      }
      int page = rows * NumCols;
      int item;
      switch (event.KeyDown.KeyCode) {
        case kbUp:
          item = Focused - 1;
          break;
        case kbDown:
          item = Focused + 1;
          break;
        case kbRight:
          // Returns with the event uncleared, which leaves the key to a horizontal scroll bar.
          if (NumCols == 1) return;
          item = Focused + rows;
          break;
        case kbLeft:
          if (NumCols == 1) return;
          item = Focused - rows;
          break;
        case kbPgDn:
          // Moves the focus by a page, and the view only as far as it must: with 10 rows in one
          // column and the focus on 0, item 10 is focused and TopItem becomes 1.
          item = Focused + page;
          break;
        case kbPgUp:
          item = Focused - page;
          break;
        case kbHome:
          item = TopItem;
          break;
        case kbEnd:
          item = TopItem + page - 1;
          break;
        case kbCtrlPgDn:
          item = Range - 1;
          break;
        case kbCtrlPgUp:
          item = 0;
          break;
        default:
          return;
      }
      FocusItemNum(item);
      ClearEvent(event);
      break;
    }
    case evBroadcast:
      if (!(Options & ofSelectable)) break;
      // The null test matters because a list without one of its bars holds a null pointer, which
      // would equal an empty InfoPtr.
      if (event.Message.Command == cmScrollBarClicked && event.Message.InfoPtr != nullptr &&
          (event.Message.InfoPtr == HScrollBar || event.Message.InfoPtr == VScrollBar)) {
        Select();
      } else if (event.Message.Command == cmScrollBarChanged) {
        if (VScrollBar && event.Message.InfoPtr == VScrollBar) {
          // When the list itself set the bar, this call changes nothing; when the user moved the
          // bar, it brings the focus along.
          FocusItemNum(VScrollBar->Value);
          DrawView();
        } else if (HScrollBar && event.Message.InfoPtr == HScrollBar) {
          DrawView();
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
