/*
 * Shows one history list in a framed window and turns the user's choice into a modal result. The
 * viewer ends the modal run itself on Enter and Esc, while the window handles outside clicks, list
 * selection and the close command. After cmOK the caller reads GetSelection while the window still
 * exists.
 */
#include "ui/widgets/HistoryWindow.h"

#include "ui/widgets/HistoryList.h"
#include "ui/widgets/ScrollBar.h"

namespace ui {

THistoryViewer::THistoryViewer(const TRect& bounds, TScrollBar* hScrollBar, TScrollBar* vScrollBar,
                               uint8_t historyId)
    : TListViewer(bounds, 1, hScrollBar, vScrollBar), HistoryId(historyId) {
  // The count is taken once, here; entries added later do not change the range.
  SetRange(HistoryCount(historyId));
}

std::string THistoryViewer::GetText(int item, int maxLen) {
  std::string s = HistoryStr(HistoryId, item);
  if (maxLen >= 0 && static_cast<int>(s.size()) > maxLen) s.resize(static_cast<size_t>(maxLen));
  return s;
}

void THistoryViewer::HandleEvent(TEvent& event) {
  if (event.What == evKeyDown && (event.KeyDown.KeyCode == kbEnter || event.KeyDown.KeyCode == kbEsc)) {
    // Enter on an empty list counts as cancel, since there is nothing to pick. The key code is
    // read before ClearEvent.
    EndModal(event.KeyDown.KeyCode == kbEnter && Range > 0 ? cmOK : cmCancel);
    ClearEvent(event);
    return;
  }
  TListViewer::HandleEvent(event);
}

THistoryWindow::THistoryWindow(const TRect& bounds, uint8_t historyId) : TWindow(bounds, "", wnNoNumber) {
  Flags = wfClose;
  Palette = TWindowPalette::Cyan;
  TScrollBar* bar = StandardScrollBar(true);
  TRect r = InteriorBounds();
  // Insert takes over the unique_ptr; Viewer is only a plain pointer for reaching the list later.
  Viewer = Insert(std::make_unique<THistoryViewer>(r, nullptr, bar, historyId));
}

TPalette THistoryWindow::GetPalette() const {
  // Inside a dialog it takes the dialog's colours, as its other controls do.
  if (dynamic_cast<const TWindow*>(Owner)) return {};
  return TWindow::GetPalette();
}

void THistoryWindow::HandleEvent(TEvent& event) {
  // A click anywhere outside the window closes it, as with a drop-down list.
  if (event.What == evMouseDown && !ContainsMouse(event)) {
    EndModal(cmCancel);
    ClearEvent(event);
    return;
  }
  TWindow::HandleEvent(event);
  // The sender is compared with Viewer so that a selection made in another list does not end this
  // window.
  if (event.What == evBroadcast && event.Message.Command == cmListItemSelected &&
      event.Message.InfoPtr == Viewer) {
    EndModal(Viewer->Range > 0 ? cmOK : cmCancel);
    ClearEvent(event);
  } else if (event.What == evCommand && event.Message.Command == cmClose) {
    EndModal(cmCancel);
    ClearEvent(event);
  }
}

std::string THistoryWindow::GetSelection() {
  if (Viewer->Range <= 0) return {};
  // Stored texts are at most HistoryMaxEntry bytes long, so this limit cuts nothing off.
  return Viewer->GetText(Viewer->Focused, static_cast<int>(HistoryMaxEntry));
}

}  // namespace ui
