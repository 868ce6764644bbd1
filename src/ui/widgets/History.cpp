/*
 * Joins an input line to the stored history list with its id. Open runs a THistoryWindow modally
 * in the owner and copies the picked text into the input line; RecordHistory goes the other way
 * and stores the line's text. HandleEvent and Valid decide when each of these happens.
 */
#include "ui/widgets/History.h"

#include <memory>

#include "ui/core/Group.h"
#include "ui/widgets/HistoryList.h"
#include "ui/widgets/HistoryWindow.h"
#include "ui/widgets/InputLine.h"

namespace ui {

THistory::THistory(const TRect& bounds, TInputLine* link, uint8_t historyId)
    : TView(bounds), Link(link), HistoryId(historyId) {
  Options |= ofPostProcess;
  // Without this bit in the mask the cmRecordHistory broadcast would not reach HandleEvent.
  EventMask |= evBroadcast;
}

void THistory::Draw() {
  TDrawBuffer b;
  uint8_t sides = MapColor(wpHistorySides);
  b.MoveChar(0, U' ', MapColor(wpHistoryButton), Size.x);
  b.PutChar(0, U'\u2590');
  b.PutAttribute(0, sides, 1);
  b.PutChar(1, U'\u25BC');
  if (Size.x > 2) {
    b.PutChar(Size.x - 1, U'\u258C');
    b.PutAttribute(Size.x - 1, sides, 1);
  }
  WriteLine(0, 0, Size.x, Size.y, b);
}

void THistory::RecordHistory() {
  if (Link) HistoryAdd(HistoryId, Link->Data);
}

void THistory::Open() {
  if (!Link || !Owner) return;
  if (!Link->GetState(sfFocused) && !Link->Focus()) return;
  // Under the input line, as wide as it and the button, at most seven
  // entries tall, kept inside the owner.
  TRect r = Link->GetBounds();
  r.a.x -= 1;
  r.b.x = GetBounds().b.x + 1;
  // For a one-row input line at row 5 this gives rows 4 to 12: nine rows, seven of them left
  // inside the frame.
  r.a.y -= 1;
  r.b.y += 7;
  TRect limit = Owner->GetExtent();
  limit.Grow(-1, -1);
  r.Intersect(limit);
  // Clipping can leave too little room near the owner's edge; three rows are the frame and one
  // entry.
  if (r.Height() < 3 || r.Width() < 5) return;
  auto win = std::make_unique<THistoryWindow>(r, HistoryId);
  uint16_t result = Owner->ExecView(win.get());
  if (result == cmOK) {
    std::string picked = win->GetSelection();
    // Data is set directly here, without the length check that typing goes through, so the limit
    // is applied first.
    if (static_cast<int>(picked.size()) > Link->MaxLen) picked.resize(static_cast<size_t>(Link->MaxLen));
    Link->Data = picked;
    Link->SelectAll(true);
    Link->DrawView();
  }
}

void THistory::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown:
      // The event is cleared before Open, which does not return until the modal window has ended.
      ClearEvent(event);
      Open();
      break;
    case evKeyDown:
      if (event.KeyDown.KeyCode == kbDown && Link && Link->GetState(sfFocused)) {
        ClearEvent(event);
        Open();
      }
      break;
    case evBroadcast:
      if (event.Message.Command == cmRecordHistory) RecordHistory();
      break;
    default:
      break;
  }
}

bool THistory::Valid(uint16_t command) {
  if (command == cmOK) RecordHistory();
  return true;
}

}  // namespace ui
