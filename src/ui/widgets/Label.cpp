/*
 * Draws a caption whose colour follows the focus of the linked control. A click or the hot letter
 * goes through FocusLink, and the focus broadcasts tell the label when to redraw. Light remembers
 * the state last drawn.
 */
#include "ui/widgets/Label.h"

#include "ui/core/Group.h"
#include "ui/core/HotKey.h"

namespace ui {

TLabel::TLabel(const TRect& bounds, std::string text, TView* link)
    : TView(bounds), Text(std::move(text)), Link(link) {
  Options |= ofPostProcess;
  EventMask |= evBroadcast;
}

TPalette TLabel::GetPalette() const {
  static const char p[] = {static_cast<char>(wpLabelNormal), static_cast<char>(wpLabelFocused),
                           static_cast<char>(wpLabelShortcut), static_cast<char>(wpLabelShortcut)};
  return TPalette(p, sizeof p);
}

void TLabel::Draw() {
  Light = Link && Link->GetState(sfFocused);
  // Each byte is a place in GetPalette's table: the low one for the text, the high one for the
  // shortcut letter. So 0x0402 takes entries 2 and 4, and 0x0301 entries 1 and 3.
  TAttrPair color = Light ? GetColor(0x0402) : GetColor(0x0301);
  TDrawBuffer b;
  b.MoveChar(0, U' ', color.Lo, Size.x);
  b.MoveCStr(1, Text, color, Size.x - 1);
  WriteLine(0, 0, Size.x, 1, b);
}

void TLabel::FocusLink(TEvent& event) {
  if (Link && (Link->Options & ofSelectable) && !Link->GetState(sfDisabled)) Link->Focus();
  // The event is used up even if Link is null, disabled or not selectable.
  ClearEvent(event);
}

void TLabel::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown:
      FocusLink(event);
      break;
    case evKeyDown:
      if (Link && IsHotKey(*this, event, HotKey(Text))) FocusLink(event);
      break;
    case evBroadcast:
      if ((event.Message.Command == cmReceivedFocus || event.Message.Command == cmReleasedFocus) && Link) {
        bool light = Link->GetState(sfFocused);
        // These broadcasts may concern other views, so the label redraws only when its own link's
        // state changed.
        if (light != Light) {
          Light = light;
          DrawView();
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
