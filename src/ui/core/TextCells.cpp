#include "ui/core/TextCells.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "ui/core/Glyphs.h"

namespace ui {

bool Utf8Text = false;

namespace {

// A code point of valid UTF-8 at pos, with its length; 0 bytes when the
// bytes there are not UTF-8.
int DecodeUtf8(std::string_view text, size_t pos, char32_t& cp) {
  const auto b = static_cast<unsigned char>(text[pos]);
  int need;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  // C0 and C1 could only encode values below 0x80, which have a one-byte form, so they are no lead
  // bytes.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1, cp = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, cp = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, cp = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The last continuation byte sits at pos + need and must be inside the text; a sequence cut off
  // at the end counts as not UTF-8.
  if (pos + static_cast<size_t>(need) >= text.size()) return 0;
  for (int k = 1; k <= need; ++k) {
    const auto c = static_cast<unsigned char>(text[pos + static_cast<size_t>(k)]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 94 80 goes from 0x2 to 0x94 to 0x2500.
    cp = (cp << 6) | (c & 0x3F);
  }
  // min refuses forms longer than needed, such as E0 80 80, which yields 0 where at least 0x800 is
  // due; surrogates are refused as well.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return need + 1;
}

// wcwidth answers by the locale's character type; the program's own
// locale may be anything (tests run under "C"), so widths come from a
// UTF-8 locale of their own.
locale_t Utf8Locale() {
  static locale_t loc = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
      if (locale_t l = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) return l;
    // With none of these locales installed the result is null, and the callers fall back: width 1,
    // no case change, no letters past ASCII.
    return static_cast<locale_t>(nullptr);
  }();
  return loc;
}

// ASCII: a cell a byte whatever the locale (control bytes as glyphs).
bool IsAsciiText(std::string_view text) {
  // Eight bytes at a time: none has its top bit set.
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    high |= word;
  }
  if (high & 0x8080808080808080u) return false;
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

int WcWidth(char32_t ch) {
  locale_t loc = Utf8Locale();
  if (!loc) return 1;
  // uselocale switches the calling thread only, and the former locale is put back before
  // returning.
  locale_t old = uselocale(loc);
  const int w = wcwidth(static_cast<wchar_t>(ch));
  uselocale(old);
  return w;
}

int RawWidth(char32_t ch) {
  if (ch < 0x7F) return 1;
  // Every screen shows frames, shadows and the desktop in characters past
  // U+2500: the widths of the first plane are asked once each.
  static int8_t known[0x10000];  // 0 unknown, else width + 2
  if (ch < 0x10000) {
    int8_t& k = known[ch];
    // The offset of 2 keeps 0 free for "not asked yet": wcwidth's -1 is stored as 1, a width of 0
    // as 2 and a width of 2 as 4.
    if (k == 0) k = static_cast<int8_t>(WcWidth(ch) + 2);
    return k - 2;
  }
  return WcWidth(ch);
}

}  // namespace

TTextChar CharAt(std::string_view text, size_t pos) {
  const auto b = static_cast<unsigned char>(text[pos]);
  TTextChar c;
  if (!Utf8Text || b < 0x80) {
    c.Ch = GlyphOf(b);
    return c;
  }
  char32_t cp = 0;
  const int n = DecodeUtf8(text, pos, cp);
  if (n == 0) {
    c.Ch = GlyphOf(b);
    return c;
  }
  c.Bytes = n;
  c.Ch = VisibleChar(cp);
  c.Width = CharWidth(cp);
  return c;
}

size_t NextCharPos(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  pos += static_cast<size_t>(CharAt(text, pos).Bytes);
  // Marks of width 0 are passed together with their base: for "e" followed by the two bytes of
  // U+0301 the step from 0 ends at 3.
  while (Utf8Text && pos < text.size() && CharAt(text, pos).Width == 0)
    pos += static_cast<size_t>(CharAt(text, pos).Bytes);
  return pos;
}

size_t PrevCodePoint(std::string_view text, size_t pos) {
  if (pos == 0) return 0;
  pos = std::min(pos, text.size());
  if (Utf8Text && (static_cast<unsigned char>(text[pos - 1]) & 0xC0) == 0x80) {
    // A lead byte up to three bytes back whose sequence ends exactly here.
    for (size_t back = 2; back <= 4 && back <= pos; ++back) {
      const auto b = static_cast<unsigned char>(text[pos - back]);
      if (b >= 0xC2 && CharAt(text, pos - back).Bytes == static_cast<int>(back)) return pos - back;
      // A byte that is no continuation byte ends the search; the byte before pos then counts as a
      // character of its own.
      if ((b & 0xC0) != 0x80) break;
    }
  }
  return pos - 1;
}

// Steps back over marks until a character with a width is found; a mark at the very start of the
// text stops the walk at 0.
size_t PrevCharPos(std::string_view text, size_t pos) {
  size_t p = PrevCodePoint(text, pos);
  while (Utf8Text && p > 0 && CharAt(text, p).Width == 0) p = PrevCodePoint(text, p);
  return p;
}

std::string TypedText(const TKeyDownEvent& key) {
  const unsigned char ch = key.CharCode();
  if (key.Unicode && Utf8Text) return Utf8Of(key.Unicode);
  if (key.KeyCode == kbOtherChar || (ch < 0x20 && ch != '\t') || ch == 0x7F) return {};
  if (Utf8Text && ch >= 0x80) return Utf8Of(GlyphOf(ch));
  return std::string(1, static_cast<char>(ch));
}

int CharWidth(char32_t ch) {
  if (IsControl(ch) || IsBidiControl(ch)) return 1;
  const int w = RawWidth(ch);
  return w < 0 ? 1 : w;
}

char32_t VisibleChar(char32_t ch) {
  if (IsControl(ch)) return GlyphOf(static_cast<unsigned char>(ch));
  if (IsBidiControl(ch)) return BidiControlMark;
  if (RawWidth(ch) < 0) return U'\uFFFD';
  return ch;
}

char32_t UpperCase(char32_t ch) {
  if (ch < 0x80) return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
  locale_t loc = Utf8Locale();
  return loc ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(ch), loc)) : ch;
}

bool IsLetterOrDigit(char32_t ch) {
  if (ch < 0x80) return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
  locale_t loc = Utf8Locale();
  return loc && iswalnum_l(static_cast<wint_t>(ch), loc);
}

size_t CharsToBytes(std::string_view text, size_t chars) {
  if (!Utf8Text) return std::min(chars, text.size());
  // Plain ASCII up to one byte past the cut: every byte is a character.
  if (IsAsciiText(text.substr(0, chars < text.size() ? chars + 1 : text.size())))
    return std::min(chars, text.size());
  size_t at = 0;
  for (size_t n = 0; n < chars && at < text.size(); ++n) {
    // An ASCII byte before another (or at the end) is a character of its
    // own, no mark after it: most subjects and names go this way, a fetch
    // of thousands cutting three texts of each.
    if (static_cast<unsigned char>(text[at]) < 0x80 &&
        (at + 1 == text.size() || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
      ++at;
      continue;
    }
    at = NextCharPos(text, at);
  }
  return at;
}

int TextWidth(std::string_view text) {
  if (IsAsciiText(text)) return static_cast<int>(text.size());
  int w = 0;
  for (size_t i = 0; i < text.size();) {
    const TTextChar c = CharAt(text, i);
    w += c.Width;
    i += static_cast<size_t>(c.Bytes);
  }
  return w;
}

size_t ColumnsToBytes(std::string_view text, int columns) {
  if (IsAsciiText(text)) return std::min(text.size(), static_cast<size_t>(std::max(columns, 0)));
  int w = 0;
  size_t i = 0;
  while (i < text.size()) {
    const TTextChar c = CharAt(text, i);
    // A wide character with one column left stops the walk, so the result may fill one cell less
    // than asked.
    if (w + c.Width > columns) break;
    w += c.Width;
    i += static_cast<size_t>(c.Bytes);
  }
  // Combining marks that follow belong to the last character taken.
  while (i < text.size() && columns > 0) {
    const TTextChar c = CharAt(text, i);
    if (c.Width != 0) break;
    i += static_cast<size_t>(c.Bytes);
  }
  return i;
}

size_t SkipColumns(std::string_view text, int columns, int& blanks) {
  blanks = 0;
  if (columns <= 0) return 0;
  size_t at = ColumnsToBytes(text, columns);
  const int w = TextWidth(text.substr(0, at));
  if (w < columns && at < text.size()) {
    // For a wide character at the start and columns 1, nothing fits (w is 0), so blanks becomes 0
    // + 2 - 1 = 1 and the offset moves past the character. The caller shows that blank for its
    // right half.
    blanks = w + CharAt(text, at).Width - columns;
    at = NextCharPos(text, at);
  }
  return at;
}

}  // namespace ui
