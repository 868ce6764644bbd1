/*
 * Shows fixed text, wrapped afresh on every draw to the current width. WrapLines does the work
 * without needing a view, so a caller can also count the lines before it chooses a size. Draw asks
 * the virtual GetText for the text, blanks the rows below it and drops lines that do not fit the
 * height.
 */
#include "ui/widgets/StaticText.h"

#include <algorithm>

#include "ui/core/TextCells.h"

namespace ui {

TStaticText::TStaticText(const TRect& bounds, std::string text) : TView(bounds), Text(std::move(text)) {
  GrowMode |= gfGrowHiX;
}

TPalette TStaticText::GetPalette() const {
  static const char p[] = {static_cast<char>(wpStaticText)};
  return TPalette(p, sizeof p);
}

std::vector<TTextLine> TStaticText::WrapLines(std::string_view text, int width) {
  std::vector<TTextLine> out;
  width = std::max(1, width);
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string_view para =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    bool centred = !para.empty() && para.front() == '\x03';
    if (centred) para.remove_prefix(1);
    bool first = true;
    // The first pass runs even for an empty paragraph, so blank lines are kept and an empty text
    // still gives one line.
    while (first || !para.empty()) {
      first = false;
      std::string_view line = para;
      if (TextWidth(para) > width) {
        // Break at the last blank that leaves the line within the width,
        // else after as many characters as fit (at least one).
        const size_t limit = ColumnsToBytes(para, width);
        // A blank right at the limit counts, as the line before it just fits: "one two three" at
        // width 7 gives "one two" and "three".
        size_t cut = para.rfind(' ', limit);
        // The cut is never 0, or the loop would not end. "abcdefgh" at width 3 becomes "abc",
        // "def" and "gh".
        if (cut == std::string_view::npos || cut == 0) cut = limit > 0 ? limit : NextCharPos(para, 0);
        line = para.substr(0, cut);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        para.remove_prefix(cut);
        while (!para.empty() && para.front() == ' ') para.remove_prefix(1);
      } else {
        para = {};
      }
      out.push_back({std::string(line), centred});
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

void TStaticText::Draw() {
  uint8_t color = MapColor(1);
  // GetText returns a temporary, but the lines hold copies and outlive it.
  std::vector<TTextLine> lines = WrapLines(GetText(), Size.x);
  for (int y = 0; y < Size.y; ++y) {
    TDrawBuffer b;
    b.MoveChar(0, U' ', color, Size.x);
    if (y < static_cast<int>(lines.size())) {
      const TTextLine& l = lines[static_cast<size_t>(y)];
      int len = TextWidth(l.Text);
      int x = l.Centred ? std::max(0, (Size.x - len) / 2) : 0;
      b.MoveStr(x, l.Text, color, Size.x - x);
    }
    WriteLine(0, y, Size.x, 1, b);
  }
}

}  // namespace ui
