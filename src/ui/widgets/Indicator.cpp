/*
 * Draws the cursor position over a piece of frame line. SetValue stores the position and the
 * modified flag and redraws only if one of them changed; Draw turns them into text, adding 1 to
 * both coordinates because they count from 0.
 */
#include "ui/widgets/Indicator.h"

#include <algorithm>
#include <string>

namespace ui {
namespace {

constexpr char32_t kModifiedMark = U'\u263C';  // PC glyph 15

}  // namespace

TIndicator::TIndicator(const TRect& bounds) : TView(bounds) { GrowMode = gfGrowLoY | gfGrowHiY; }

void TIndicator::Draw() {
  // Drawn like the frame line it sits on.
  bool active = GetState(sfActive) && !GetState(sfDragging);
  uint8_t attr = MapColor(active ? wpFrameActive : wpFramePassive);
  TDrawBuffer b;
  b.MoveChar(0, active ? U'\u2550' : U'\u2500', attr, Size.x);
  if (Modified) b.PutChar(0, kModifiedMark);
  std::string line(1, ' ');
  line += std::to_string(Location.y + 1);
  std::string text = line;
  text += ':';
  text += std::to_string(Location.x + 1);
  text += ' ';
  int x = std::max(8 - static_cast<int>(line.size()), 1);
  b.MoveStr(x, text, attr, Size.x - x);
  WriteLine(0, 0, Size.x, 1, b);
}

void TIndicator::SetState(uint16_t aState, bool enable) {
  TView::SetState(aState, enable);
  // Draw picks the line style and colour by this flag, so a change of it must show at once.
  if (aState == sfDragging) DrawView();
}

void TIndicator::SetValue(TPoint location, bool modified) {
  if (location == Location && modified == Modified) return;
  Location = location;
  Modified = modified;
  DrawView();
}

}  // namespace ui
