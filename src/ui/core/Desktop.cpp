/*
 * Draws the patterned backdrop and cycles the windows that lie in front of it. The child list runs
 * from back to front, so both directions work by reordering that list and selecting a window.
 * Windows are offered cmNext and cmPrev first, and the desktop acts on what they leave.
 */
#include "ui/core/Desktop.h"

#include "ui/core/Window.h"

namespace ui {

TBackground::TBackground(const TRect& bounds, char32_t pattern) : TView(bounds), Pattern(pattern) {
  GrowMode = gfGrowHiX | gfGrowHiY;
}

void TBackground::Draw() {
  TDrawBuffer b;
  b.MoveChar(0, Pattern, MapColor(1), Size.x);
  WriteLine(0, 0, Size.x, Size.y, b);
}

TPalette TBackground::GetPalette() const { return "\x01"; }

TDesktop::TDesktop(const TRect& bounds) : TGroup(bounds) {
  GrowMode = gfGrowHiX | gfGrowHiY;
  // Inserted while the group is empty, so it gets index 0; the backward step relies on that when
  // it takes c[1] as the back-most window.
  Background = Insert(std::make_unique<TBackground>(GetExtent(), U'\u2591'));
}

void TDesktop::SelectNextWindow(bool forwards) {
  const auto& c = Children();
  auto usable = [](TView* v) {
    return v->GetState(sfVisible) && (v->Options & ofSelectable) && !v->GetState(sfDisabled);
  };
  if (forwards) {
    // The back-most window comes to the front, so repeated use cycles.
    for (TView* v : c)
      if (v != Background && usable(v)) {
        if (v != Current)
          v->Select();
        else
          MakeFirst(v);
        return;
      }
  } else {
    // The front window goes to the back; the one behind it is selected.
    TView* front = Current;
    if (!front) return;
    TView* next = nullptr;
    for (auto it = c.rbegin(); it != c.rend(); ++it)
      if (*it != front && *it != Background && usable(*it)) {
        next = *it;
        break;
      }
    if (!next) return;
    // Move the front window right behind the background.
    auto owned = Remove(front);
    // c refers to the live child list, so c[1] is read after the removal. With background, A, B, C
    // and C in front, the result is background, C, A, B.
    if (owned) InsertBefore(std::move(owned), c.size() > 1 ? c[1] : nullptr);
    // Needed because InsertBefore makes a selectable view current, which would leave the window
    // just sent back selected.
    next->Select();
  }
}

void TDesktop::HandleEvent(TEvent& event) {
  TGroup::HandleEvent(event);
  if (event.What == evCommand) {
    switch (event.Message.Command) {
      case cmNext:
        SelectNextWindow(true);
        ClearEvent(event);
        break;
      case cmPrev:
        SelectNextWindow(false);
        ClearEvent(event);
        break;
      default:
        break;
    }
  }
}

}  // namespace ui
