#include "ui/core/DrawBuffer.h"

#include "ui/core/Glyphs.h"

namespace ui {

void TDrawBuffer::MoveChar(int indent, char32_t ch, uint8_t attr, int count) {
  for (int i = indent; i < indent + count && i < MaxViewWidth; ++i) {
    if (i < 0) continue;
    if (ch != 0) cells_[i].Ch = ch;
    cells_[i].Attr = attr;
  }
}

void TDrawBuffer::PutAttribute(int indent, uint8_t attr, int count) {
  for (int i = indent; i < indent + count && i < MaxViewWidth; ++i)
    if (i >= 0) cells_[i].Attr = attr;
}

void TDrawBuffer::PutChar(int indent, char32_t ch) {
  if (indent >= 0 && indent < MaxViewWidth) cells_[indent].Ch = ch;
}

int TDrawBuffer::MoveStr(int indent, std::string_view bytes, uint8_t attr, int maxWidth) {
  int n = 0;
  for (unsigned char c : bytes) {
    int i = indent + n;
    if (n >= maxWidth || i >= MaxViewWidth) break;
    if (i >= 0) cells_[i] = TCell{GlyphOf(c), attr};
    ++n;
  }
  return n;
}

int TDrawBuffer::MoveCStr(int indent, std::string_view bytes, TAttrPair attrs, int maxWidth) {
  int n = 0;
  bool hi = false;
  for (unsigned char c : bytes) {
    if (c == '~') {
      hi = !hi;
      continue;
    }
    int i = indent + n;
    if (n >= maxWidth || i >= MaxViewWidth) break;
    if (i >= 0) cells_[i] = TCell{GlyphOf(c), hi ? attrs.Hi : attrs.Lo};
    ++n;
  }
  return n;
}

void TDrawBuffer::MoveBuf(int indent, const TCell* src, int count) {
  for (int k = 0; k < count; ++k) {
    int i = indent + k;
    if (i >= 0 && i < MaxViewWidth) cells_[i] = src[k];
  }
}

int CStrLen(std::string_view text) {
  int n = 0;
  for (char c : text)
    if (c != '~') ++n;
  return n;
}

}  // namespace ui
