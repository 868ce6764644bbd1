#include "ui/widgets/Dialog.h"

namespace ui {

TDialog::TDialog(const TRect& bounds, std::string title) : TWindow(bounds, std::move(title), wnNoNumber) {
  Palette = TWindowPalette::Gray;
  Flags = wfMove | wfClose;
  GrowMode = 0;
}

void TDialog::HandleEvent(TEvent& event) {
  TWindow::HandleEvent(event);
  switch (event.What) {
    case evKeyDown:
      if (event.KeyDown.KeyCode == kbEsc) {
        PutEvent(TEvent::Command(cmCancel));
        ClearEvent(event);
      } else if (event.KeyDown.KeyCode == kbEnter) {
        // Only this dialog's default button: a broadcast through the
        // application would reach every window, and the default button of
        // one further back could take it first.
        ClearEvent(event);
        Message(this, evBroadcast, cmDefault, nullptr);
      }
      break;
    case evCommand:
      switch (event.Message.Command) {
        case cmOK:
        case cmCancel:
        case cmYes:
        case cmNo:
          if (GetState(sfModal)) {
            EndModal(event.Message.Command);
            ClearEvent(event);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

bool TDialog::Valid(uint16_t command) {
  if (command == cmCancel) return true;
  return TGroup::Valid(command);
}

}  // namespace ui
