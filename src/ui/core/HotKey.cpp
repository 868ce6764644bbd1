/*
 * Picks the tilde-marked letter out of a text and tests key events against it.
 */
#include "ui/core/HotKey.h"

#include <cctype>

#include "ui/core/Group.h"
#include "ui/core/Keys.h"

namespace ui {

char HotKey(std::string_view text) {
  auto p = text.find('~');
  // A tilde at the very end marks nothing, nor does a doubled one: "Save~" and "~~x" both give 0.
  if (p == std::string_view::npos || p + 1 >= text.size() || text[p + 1] == '~') return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[p + 1])));
}

bool IsHotKey(const TView& view, const TEvent& event, char hot, bool plainToo) {
  if (event.What != evKeyDown || hot == 0) return false;
  uint16_t alt = GetAltCode(hot);
  // Without the zero test a character that has no Alt form would match key code 0.
  if (alt != 0 && event.KeyDown.KeyCode == alt) return true;
  unsigned char c = event.KeyDown.CharCode();
  if (c < 32 || c == 127) return false;
  bool plain = plainToo || (view.Owner && view.Owner->Phase == TPhase::PostProcess);
  return plain && std::toupper(c) == static_cast<unsigned char>(hot);
}

}  // namespace ui
