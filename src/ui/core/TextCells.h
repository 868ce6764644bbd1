#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "ui/core/Event.h"

// How bytes of text become characters on the screen. Under a UTF-8 locale
// text that is valid UTF-8 shows as its characters, a wide East Asian
// character in two cells and a combining mark in none (with the character
// before it); bytes that are not UTF-8, and all bytes under any other
// locale, show each as its PC glyph. Control characters, decoded or not,
// always show as glyphs, and bidirectional controls as a mark.
namespace ui {

// Whether text is read as UTF-8. The program sets it from its screen
// driver when it starts; tests may set it. One mode for the process, like
// the locale it follows: the text routines here and the decoding above the
// views read it where no program object is at hand.
extern bool Utf8Text;

// One character of a text: its code point (a PC byte's glyph for a byte
// that is not UTF-8, or when Utf8Text is off), how many bytes it takes and
// how many cells it fills (0 for a combining mark, 2 for a wide
// character).
struct TTextChar {
  char32_t Ch = U' ';
  int Bytes = 1;
  int Width = 1;
};

// The character that begins at byte pos of text (pos < text.size()).
TTextChar CharAt(std::string_view text, size_t pos);
// Where the character after (before) the one at pos begins, a character
// with the combining marks over it counting as one; text.size() (0) at
// the ends. Both are byte steps when Utf8Text is off.
size_t NextCharPos(std::string_view text, size_t pos);
size_t PrevCharPos(std::string_view text, size_t pos);
// Where the code point before pos begins, marks not skipped.
size_t PrevCodePoint(std::string_view text, size_t pos);

// Cells a code point fills, by the C library's wcwidth under a UTF-8
// locale: 2 for wide East Asian characters, 0 for combining marks, 1 for
// the rest (a character wcwidth cannot show fills one cell as U+FFFD).
int CharWidth(char32_t ch);
// The visible code point for a character: control characters as their PC
// glyphs, bidirectional controls (Glyphs.h) as BidiControlMark, what
// wcwidth cannot show as U+FFFD.
char32_t VisibleChar(char32_t ch);
// The upper-case form of a code point and whether it is a letter or digit,
// by the C library under a UTF-8 locale (for searching and word steps).
char32_t UpperCase(char32_t ch);
bool IsLetterOrDigit(char32_t ch);
// The bytes a typed key puts into text: its character in UTF-8 when text
// is UTF-8 (a PC byte as the UTF-8 of its glyph), else its PC byte; empty
// for a key that types no character, and for one the PC set lacks when
// text is PC bytes.
std::string TypedText(const TKeyDownEvent& key);
// The bytes of the first `chars` characters of text (whole characters:
// one with its combining marks counts once).
size_t CharsToBytes(std::string_view text, size_t chars);
// Cells the whole text fills.
int TextWidth(std::string_view text);
// The byte offset at which text has filled `columns` cells (never inside
// a character; a wide character that would straddle the limit is left out).
size_t ColumnsToBytes(std::string_view text, int columns);
// For text scrolled sideways by `columns` cells: the byte offset of the
// first character that begins at or after that column, and in blanks the
// cells of a wide character cut in two there (0 or 1).
size_t SkipColumns(std::string_view text, int columns, int& blanks);

}  // namespace ui
