/*
 * Shows the figure from sys::MemoryFree as short right-aligned text. Update stores a new reading
 * and redraws only when it differs, and Draw formats the stored value.
 */
#include "ui/widgets/HeapView.h"

#include "sys/MemoryBudget.h"

namespace ui {

THeapView::THeapView(const TRect& bounds) : TView(bounds), shown_(sys::MemoryFree()) {}

std::string THeapView::FormatFree(size_t bytes, int width) {
  std::string text = std::to_string(bytes);
  const char* suffix = "KMGT";
  // At width 7, 67108864 has 8 digits and becomes 65536K. Each division drops the remainder, and
  // the loop stops after T even if the text is still too wide.
  for (int i = 0; static_cast<int>(text.size()) > width && suffix[i]; ++i) {
    bytes /= 1024;
    text = std::to_string(bytes) + suffix[i];
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

void THeapView::Draw() {
  uint8_t color = MapColor(apMenuNormal);
  TDrawBuffer b;
  b.MoveChar(0, U' ', color, Size.x);
  std::string text = FormatFree(shown_, Size.x);
  b.MoveStr(0, text, color, Size.x);
  WriteLine(0, 0, Size.x, 1, b);
}

void THeapView::Update() {
  size_t now = sys::MemoryFree();
  if (now == shown_) return;
  shown_ = now;
  DrawView();
}

}  // namespace ui
