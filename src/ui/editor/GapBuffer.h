#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ui/editor/EditorReserve.h"

namespace ui {

// An editor's text: lines separated by CR LF in one gap buffer, taken from
// an editor reserve, with its line count kept current. Positions are byte
// offsets, 0..Length(). Moving the gap changes no text, so readers may move
// it; that is why the const readers may change the mutable members.
class TGapBuffer {
 public:
  explicit TGapBuffer(TEditorReserve& reserve = TEditorReserve::Shared()) : buffer_(reserve) {}

  size_t Length() const { return length_; }
  // Lines of the text; the line after the last CR LF counts, so an empty
  // text has one line and "a\r\n" has two.
  int LineCount() const { return lineCount_; }
  char CharAt(size_t pos) const { return pos < gap_ ? Raw()[pos] : Raw()[pos + gapLen_]; }
  bool IsPair(size_t i) const { return i + 1 < length_ && CharAt(i) == '\r' && CharAt(i + 1) == '\n'; }
  // The text from `from` up to (not including) `to`, clamped to the text.
  std::string GetText(size_t from, size_t to) const;
  // The same into out, whose room is used again.
  void CopyText(size_t from, size_t to, std::string& out) const;
  // The whole text in one run (the gap moved to its end); valid until the
  // next change of any buffer of the reserve.
  const char* Flat() const;
  // The first c from `from` up to `to`, or `to`; the gap stays where it is.
  size_t Find(char c, size_t from, size_t to) const;
  // Where the last copy of needle starts, or npos.
  size_t FindLast(std::string_view needle) const;
  // Whether bytes lie in this buffer's reserve, where a change may move them.
  bool InReserve(const char* bytes, size_t count) const { return buffer_.Reserve().Holds(bytes, count); }

  // Makes room for a text of newLength bytes; false, with nothing changed,
  // when there is none.
  bool MakeRoom(size_t newLength);
  // Replaces del bytes at start by ins; the room must have been made.
  void Replace(size_t start, size_t del, std::string_view ins);
  // Changes every byte in place; the line count follows.
  void Map(const std::function<char(char)>& map);

  // CR LF pairs that start at i for from <= i < to - 1.
  int CountPairs(size_t from, size_t to) const;
  int LineOf(size_t pos) const;
  size_t LineStart(size_t pos) const;
  size_t LineEnd(size_t pos) const;  // the CR of the line's CR LF, or the text end
  size_t NextLine(size_t pos) const;
  size_t PrevLine(size_t pos) const;
  // The start of line n (0-based; clamped to the last line).
  size_t LinePtr(int line) const;

 private:
  const char* Raw() const { return buffer_.Data(); }
  void MoveGap(size_t pos) const;
  void Trim();
  void MoveAnchor(size_t pos) const;

  mutable TEditorBuffer buffer_;
  mutable size_t gap_ = 0;
  mutable size_t gapLen_ = 0;
  size_t length_ = 0;
  int lineCount_ = 1;
  // A position whose line number is known, so line lookups walk only from
  // there.
  mutable size_t anchorPos_ = 0;
  mutable int anchorLine_ = 0;
};

}  // namespace ui
