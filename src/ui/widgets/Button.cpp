/*
 * Draws a push button with a shadow and turns mouse, keyboard and broadcast events into a single
 * action, Press. down_ affects only the drawing; the mouse loop sets it while the button is held
 * and clears it before pressing. The disabled state follows whether Command is enabled, read at
 * construction and again on each cmCommandSetChanged, and a disabled button never presses.
 */
#include "ui/widgets/Button.h"

#include <algorithm>

#include "ui/core/Group.h"
#include "ui/core/HotKey.h"

namespace ui {
namespace {

constexpr char32_t kShadowTop = U'\u2584', kShadowSide = U'\u2588', kShadowBottom = U'\u2580';

}  // namespace

TButton::TButton(const TRect& bounds, std::string title, uint16_t command, uint8_t flags)
    : TView(bounds),
      Title(std::move(title)),
      Command(command),
      Flags(flags),
      AmDefault((flags & bfDefault) != 0) {
  Options |= ofSelectable | ofFirstClick | ofPostProcess;
  EventMask |= evBroadcast;
  if (!CommandEnabled(command)) State |= sfDisabled;
}

TPalette TButton::GetPalette() const {
  // Normal, default, focused and disabled text; shortcut letters of the
  // first three; shadow.
  static const char p[] = {
      static_cast<char>(wpButtonNormal),   static_cast<char>(wpButtonDefault),
      static_cast<char>(wpButtonFocused),  static_cast<char>(wpButtonDisabled),
      static_cast<char>(wpButtonShortcut), static_cast<char>(wpButtonShortcut),
      static_cast<char>(wpButtonShortcut), static_cast<char>(wpButtonShadow),
  };
  // The length is passed because the array has no terminating zero.
  return TPalette(p, sizeof p);
}

TRect TButton::FaceRect() const {
  TRect r = GetExtent();
  if (r.Width() > 1) --r.b.x;
  if (r.Height() > 1) --r.b.y;
  return r;
}

void TButton::DrawState(bool down) {
  // The mouse loop calls this for every event, so an unchanged state must not redraw.
  if (down_ == down) return;
  down_ = down;
  DrawView();
}

// Disabled wins over focused, and focused over default. The disabled pair uses entry 4 twice, so
// the shortcut letter does not stand out.
void TButton::Draw() {
  TAttrPair color;
  if (GetState(sfDisabled))
    color = GetColor(0x0404);
  else if (GetState(sfFocused))
    color = GetColor(0x0703);
  else if (AmDefault)
    color = GetColor(0x0602);
  else
    color = GetColor(0x0501);
  uint8_t shadow = MapColor(8);
  bool hasShadow = Size.x > 1 && Size.y > 1;
  int faceW = hasShadow ? Size.x - 1 : Size.x;
  int faceH = hasShadow ? Size.y - 1 : Size.y;
  // A pressed face moves one column right, over the place of its side shadow, and no shadow is
  // drawn.
  int shift = down_ && hasShadow ? 1 : 0;
  int titleRow = (faceH - 1) / 2;
  for (int y = 0; y < Size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, U' ', shadow, Size.x);
    if (y < faceH) {
      b.MoveChar(shift, U' ', color.Lo, faceW);
      if (hasShadow && !down_) b.MoveChar(faceW, y == 0 ? kShadowTop : kShadowSide, shadow, 1);
      if (y == titleRow) {
        int len = CStrLen(Title);
        // A face 10 wide centres a title of 4 at column 3. The next line matters for
        // left-justified titles: one of 10 would start at 1 and end past the face, so it moves
        // back to 0.
        int x = (Flags & bfLeftJust) ? 1 : std::max(0, (faceW - len) / 2);
        if (x + len > faceW && x > 0) x = std::max(0, faceW - len);
        b.MoveCStr(shift + x, Title, color, faceW - x);
      }
    } else if (!down_) {
      b.MoveChar(1, kShadowBottom, shadow, Size.x - 1);
    }
    WriteLine(0, y, Size.x, 1, b);
  }
}

// cmRecordHistory goes out before the command in either form, so its receivers act first.
void TButton::Press() {
  Message(Owner, evBroadcast, cmRecordHistory, nullptr);
  if (Flags & bfBroadcast)
    Message(Owner, evBroadcast, Command, this);
  else
    PutEvent(TEvent::Command(Command, this));
}

void TButton::HandleEvent(TEvent& event) {
  if (event.What == evMouseDown && !FaceRect().Contains(MakeLocal(event.Mouse.Where))) {
    ClearEvent(event);  // the shadow does not react
    return;
  }
  // The event type is read again below, so if the base handler clears the event, nothing more
  // happens here.
  if (Flags & bfGrabFocus) TView::HandleEvent(event);
  switch (event.What) {
    case evMouseDown:
      if (!GetState(sfDisabled)) {
        // Pushed in while the mouse holds it over the face; pressed when
        // let go there.
        TRect face = FaceRect();
        // The state is drawn before waiting, so the button goes in at the first click. Afterwards
        // the last mouse position decides: letting go outside the face cancels.
        for (;;) {
          DrawState(face.Contains(MakeLocal(event.Mouse.Where)));
          if (!MouseEvent(event, evMouseMove | evMouseAuto)) break;
        }
        bool inside = face.Contains(MakeLocal(event.Mouse.Where));
        DrawState(false);
        if (inside) Press();
      }
      ClearEvent(event);
      break;
    case evKeyDown: {
      if (GetState(sfDisabled)) break;
      bool focused =
          GetState(sfFocused) && Owner && Owner->Current == this && Owner->Phase == TPhase::Focused;
      // The hot key works without focus, while Enter and space count only for the owner's current
      // view during the focused phase.
      if (IsHotKey(*this, event, HotKey(Title)) ||
          (focused && (event.KeyDown.KeyCode == kbEnter || event.KeyDown.CharCode() == ' '))) {
        Press();
        ClearEvent(event);
      }
      break;
    }
    case evBroadcast:
      switch (event.Message.Command) {
        case cmDefault:
          if (AmDefault && !GetState(sfDisabled)) {
            Press();
            ClearEvent(event);
          }
          break;
        case cmCommandSetChanged: {
          bool off = !CommandEnabled(Command);
          // Sets the state only on a real change, since this broadcast may concern other commands.
          if (off != GetState(sfDisabled)) SetState(sfDisabled, off);
          break;
        }
        default:
          break;
      }
      break;
    default:
      break;
  }
}

}  // namespace ui
