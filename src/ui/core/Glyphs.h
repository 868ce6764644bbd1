#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// The Unicode character a PC (code page 437) byte is drawn as. Bytes below
// 32 and 127 map to the PC's visible glyphs, never to control characters,
// so no text from a file or a server can reach the terminal as an escape.
char32_t GlyphOf(unsigned char byte);

// The code page 437 byte for a Unicode character, or -1 when it has none.
int ByteOfGlyph(char32_t ch);

// UTF-8 text of one code point (for drivers and tests).
std::string Utf8Of(char32_t ch);

}  // namespace ui
