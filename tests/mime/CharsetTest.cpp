/*
 * Checks the two functions that the other decoding tests lean on: IsUtf8, a strict validity test,
 * and ToUtf8, which converts bytes under a declared charset or, without a usable one, keeps valid
 * UTF-8 and reads the rest as Windows-1252. The conversion test also runs its results through
 * IsUtf8, so a fault there can show up in both tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/Charset.h"

namespace {

using mime::IsUtf8;
using mime::ToUtf8;

TEST(Charset, ValidUtf8IsTold) {
  struct Row {
    const char* What;
    std::string Bytes;
    bool Valid;
  };
  // The overlong rows spell "/" in two and three bytes, ED A0 80 would be U+D800 and F4 90 80 80
  // would be U+110000, one past the last code point. The bad byte after eight ASCII bytes would
  // catch a check that takes eight bytes at a time and forgets the remainder. The NUL row needs
  // its explicit length, or the string would end at "a".
  const Row rows[] = {
      {"empty", "", true},
      {"ASCII", "plain text", true},
      {"two-byte e acute", "caf\xC3\xA9", true},
      {"three-byte CJK", "\xE6\x97\xA5\xE6\x9C\xAC", true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", true},
      {"Latin-1 e acute alone", "caf\xE9", false},
      {"lead byte at the end", "abc\xC3", false},
      {"three-byte sequence cut short", "\xE6\x97", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate half", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"stray continuation", "a\x80z", false},
      {"invalid after eight ASCII bytes", "12345678\xFF", false},
      {"NUL is valid", std::string("a\0b", 3), true},
  };
  for (const Row& r : rows) EXPECT_EQ(IsUtf8(r.Bytes), r.Valid) << r.What;
}

TEST(Charset, DeclaredAndUndeclaredTextBecomesUtf8) {
  struct Row {
    const char* What;
    std::string Bytes;
    const char* Charset;
    std::string Want;
  };
  // Replacement is not simply one mark per byte: F5 90 90 90 gives four, as F5 can never start a
  // character, while E6 97, a valid start cut short, gives one. The UTF-7 row rules out a shortcut
  // that returns ASCII bytes before looking at the charset: AOk is base64 for 00 E9.
  const Row rows[] = {
      {"ASCII stays", "hello", "", "hello"},
      {"undeclared valid UTF-8 is kept", "caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"undeclared other 8-bit is Windows-1252", "caf\xE9 \x80", "", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"US-ASCII claiming 8-bit UTF-8 is taken as undeclared", "caf\xC3\xA9", "us-ascii", "caf\xC3\xA9"},
      {"US-ASCII claiming Latin-1", "caf\xE9", "US-ASCII", "caf\xC3\xA9"},
      {"ISO-8859-1", "caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
      {"ISO-8859-1 quotes are Windows-1252's", "\x93quoted\x94", "ISO-8859-1",
       "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
      {"latin1 alias", "\xFC", "latin1", "\xC3\xBC"},
      {"ISO-8859-15 euro", "\xA4", "iso-8859-15", "\xE2\x82\xAC"},
      {"ISO-8859-2", "\xB1", "ISO-8859-2", "\xC4\x85"},
      {"Windows-1251", "\xCF\xF0\xE8", "windows-1251", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", "koi8-r", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"charset name in quotes and upper case", "\xF0", "\"KOI8-R\"", "\xD0\x9F"},
      {"Shift_JIS", "\x93\xFA\x96\x7B", "Shift_JIS", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"ISO-2022-JP keeps its escapes out of the text", "\x1B$BF|K\\\x1B(B", "iso-2022-jp",
       "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"UTF-7 is not ASCII though its bytes are", "+AOk-", "utf-7", "\xC3\xA9"},
      {"declared UTF-8 with a bad byte", "caf\xE9!", "utf-8", "caf\xEF\xBF\xBD!"},
      {"declared UTF-8 with a lead byte past U+10FFFF, which the system converter lets through",
       "a\xF5\x90\x90\x90z", "utf-8", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"declared UTF-8 cut short at the end", "ab\xE6\x97", "UTF-8", "ab\xEF\xBF\xBD"},
      {"Windows-1252 byte with no character", "a\x81z", "windows-1252", "a\xEF\xBF\xBDz"},
      {"unknown charset is taken as undeclared", "caf\xE9", "x-no-such-charset", "caf\xC3\xA9"},
      {"control bytes stay for the screen to show as glyphs", "\x1B[2J", "iso-8859-1", "\x1B[2J"},
  };
  for (const Row& r : rows) {
    const std::string got = ToUtf8(r.Bytes, r.Charset);
    EXPECT_EQ(got, r.Want) << r.What;
    // Tests the row as well: a Want that was itself broken UTF-8 could pass the comparison above.
    EXPECT_TRUE(IsUtf8(got)) << r.What;
  }
}

}  // namespace
