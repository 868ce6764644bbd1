#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace ui {

// One screen cell: a Unicode character and a PC colour attribute
// (foreground in the low nibble, background in the high nibble), with the
// combining mark drawn over the character, if any (marks of the first plane
// only: those beyond it are rare, and the cell stays eight bytes). A wide
// character fills its cell and the next, which holds WideCharTail.
struct TCell {
  char32_t Ch = U' ';
  uint8_t Attr = 0x07;
  // Fills what would be padding, so that rows of cells compare as bytes.
  uint8_t Spare = 0;
  char16_t Mark = 0;
  friend bool operator==(const TCell&, const TCell&) = default;
};
static_assert(std::has_unique_object_representations_v<TCell>);

// The right half of a wide character.
constexpr char32_t WideCharTail = 0xFFFFFFFF;

// Puts mark over cell c unless it has one; false for a mark beyond the
// first plane.
inline bool AddMark(TCell& c, char32_t mark) {
  if (c.Mark != 0 || mark > 0xFFFF) return false;
  c.Mark = static_cast<char16_t>(mark);
  return true;
}

// Two attributes for text with highlighted parts: Lo for plain, Hi for the
// characters between tildes.
struct TAttrPair {
  uint8_t Lo = 0x07;
  uint8_t Hi = 0x07;
};

constexpr int MaxViewWidth = 512;

// A row of cells that a view fills before writing it to the screen. Text
// arguments are byte strings shown as TextCells.h says: UTF-8 under a
// UTF-8 locale, PC (code page 437) glyphs otherwise.
class TDrawBuffer {
 public:
  TDrawBuffer() = default;

  // Fills count cells from indent with one character.
  void MoveChar(int indent, char32_t ch, uint8_t attr, int count);
  // Sets the attribute only of count cells.
  void PutAttribute(int indent, uint8_t attr, int count = 1);
  void PutChar(int indent, char32_t ch);
  // Writes the characters of bytes into at most maxWidth cells; returns
  // the number of cells written.
  int MoveStr(int indent, std::string_view bytes, uint8_t attr, int maxWidth = MaxViewWidth);
  // As MoveStr, but '~' toggles between the Lo and Hi attributes and is
  // itself not shown.
  int MoveCStr(int indent, std::string_view bytes, TAttrPair attrs, int maxWidth = MaxViewWidth);
  void MoveBuf(int indent, const TCell* src, int count);

  TCell* Data() { return cells_.data(); }
  const TCell* Data() const { return cells_.data(); }
  TCell& operator[](int i) { return cells_[static_cast<size_t>(i)]; }
  const TCell& operator[](int i) const { return cells_[static_cast<size_t>(i)]; }

  // Whether a wide character has been put here (also by a view that fills
  // the cells itself and says so): once such a row reaches the screen, the
  // paint looks for halves left alone.
  bool HasWideCells() const { return wide_; }
  void MarkWideCells() { wide_ = true; }

 private:
  // On the stack: views make one for nearly every row they draw.
  std::array<TCell, MaxViewWidth> cells_{};
  bool wide_ = false;
  // Puts one character at cell indent + n, counting cells in n; false when
  // it does not fit.
  bool PutText(int indent, int& n, std::string_view bytes, size_t& pos, uint8_t attr, int maxWidth);
};

// Number of visible cells of a text with tildes ("~A~bout" is 5).
int CStrLen(std::string_view text);

}  // namespace ui
