#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The Unicode character a PC (code page 437) byte is drawn as. Bytes below
// 32 and 127 map to the PC's visible glyphs, never to control characters,
// so no text from a file or a server can reach the terminal as an escape.
char32_t GlyphOf(unsigned char byte);

// The invisible marks that make a bidirectional terminal reorder the text
// after them (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069): with
// them text from a server could rearrange what the screen shows, so they
// are drawn as BidiControlMark in a cell of their own, never sent raw.
bool IsBidiControl(char32_t ch);
inline constexpr char32_t BidiControlMark = U'\uFFFD';

// The code page 437 byte for a Unicode character, or -1 when it has none.
int ByteOfGlyph(char32_t ch);

// UTF-8 text of one code point (for drivers and tests).
std::string Utf8Of(char32_t ch);

}  // namespace ui
