/*
 * Lays text and attributes into a fixed row of cells, clipping at both ends. MoveStr and MoveCStr
 * walk the bytes and pass characters to PutText, which advances the byte position and the cell
 * count together; its false return ends the walk. Columns left of cell 0 are counted but not
 * stored, so text may begin off the row.
 */
#include "ui/core/DrawBuffer.h"

#include "ui/core/TextCells.h"

namespace ui {

void TDrawBuffer::MoveChar(int indent, char32_t ch, uint8_t attr, int count) {
  for (int i = indent; i < indent + count && i < MaxViewWidth; ++i) {
    if (i < 0) continue;
    // A zero ch keeps the characters and marks already there and changes only their attribute.
    if (ch != 0) {
      cells_[i].Ch = ch;
      cells_[i].Mark = 0;
    }
    cells_[i].Attr = attr;
  }
}

void TDrawBuffer::PutAttribute(int indent, uint8_t attr, int count) {
  for (int i = indent; i < indent + count && i < MaxViewWidth; ++i)
    if (i >= 0) cells_[i].Attr = attr;
}

void TDrawBuffer::PutChar(int indent, char32_t ch) {
  if (indent >= 0 && indent < MaxViewWidth) {
    cells_[indent].Ch = ch;
    cells_[indent].Mark = 0;
  }
}

bool TDrawBuffer::PutText(int indent, int& n, std::string_view bytes, size_t& pos, uint8_t attr,
                          int maxWidth) {
  const TTextChar c = CharAt(bytes, pos);
  const int i = indent + n;
  if (c.Width == 0) {
    // A combining mark goes over the character before it; one that begins
    // the text has a blank of its own.
    pos += static_cast<size_t>(c.Bytes);
    if (n > 0) {
      int at = i - 1;
      // With indent 4, a wide character fills cells 4 and 5 and i is 6; at steps from the tail in
      // 5 back to 4, where the mark belongs.
      if (at >= 0 && at < MaxViewWidth && cells_[at].Ch == WideCharTail) --at;
      if (at >= 0 && at < MaxViewWidth) AddMark(cells_[at], c.Ch);
      return true;
    }
    if (n >= maxWidth || i >= MaxViewWidth) return false;
    if (i >= 0) {
      cells_[i] = TCell{U' ', attr};
      AddMark(cells_[i], c.Ch);
    }
    ++n;
    return true;
  }
  // A wide character is never split at the right: with n 4 and maxWidth 5 it is refused, leaving
  // pos and n untouched.
  if (n + c.Width > maxWidth || i + c.Width > MaxViewWidth) return false;
  pos += static_cast<size_t>(c.Bytes);
  if (i >= 0) cells_[i] = TCell{c.Ch, attr};
  if (c.Width == 2) {
    // At i = -1 only the right half is stored, in cell 0.
    if (i + 1 >= 0) cells_[i + 1] = TCell{WideCharTail, attr};
    wide_ = true;
  }
  n += c.Width;
  return true;
}

int TDrawBuffer::MoveStr(int indent, std::string_view bytes, uint8_t attr, int maxWidth) {
  int n = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    if (b >= 0x20 && b < 0x7F) {
      // Printable ASCII, the usual case, a cell a byte.
      const int i = indent + n;
      if (n >= maxWidth || i >= MaxViewWidth) break;
      if (i >= 0) cells_[i] = TCell{b, attr};
      ++n;
      ++pos;
      continue;
    }
    if (!PutText(indent, n, bytes, pos, attr, maxWidth)) break;
  }
  return n;
}

int TDrawBuffer::MoveCStr(int indent, std::string_view bytes, TAttrPair attrs, int maxWidth) {
  int n = 0;
  bool hi = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // In "~A~bout" the A gets Hi and the rest Lo, and the result is 5.
    if (bytes[pos] == '~') {
      hi = !hi;
      ++pos;
      continue;
    }
    if (!PutText(indent, n, bytes, pos, hi ? attrs.Hi : attrs.Lo, maxWidth)) break;
  }
  return n;
}

void TDrawBuffer::MoveBuf(int indent, const TCell* src, int count) {
  for (int k = 0; k < count; ++k) {
    int i = indent + k;
    if (i >= 0 && i < MaxViewWidth) cells_[i] = src[k];
    if (src[k].Ch == WideCharTail) wide_ = true;
  }
}

// Sums widths without a row limit: a wide character adds two.
int CStrLen(std::string_view text) {
  int n = 0;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == '~') {
      ++pos;
      continue;
    }
    const TTextChar c = CharAt(text, pos);
    n += c.Width;
    pos += static_cast<size_t>(c.Bytes);
  }
  return n;
}

}  // namespace ui
