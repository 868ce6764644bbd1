#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TextModeGuard.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/DrawBuffer.h"
#include "ui/core/Glyphs.h"
#include "ui/core/TextCells.h"

using namespace ui;
using testing_support::TTextModeGuard;
using testing_support::TUiHarness;

namespace {

const std::string kTail = "<tail>";

// The cells MoveStr fills, each as its character and mark in UTF-8.
std::vector<std::string> CellsOf(std::string_view bytes, int maxWidth, int& written) {
  TDrawBuffer b;
  // The dots make a skipped cell visible: one that MoveStr counts but does not write would read
  // back as a dot, not as an expected blank.
  b.MoveChar(0, U'.', 0x07, 16);
  written = b.MoveStr(0, bytes, 0x07, maxWidth);
  std::vector<std::string> cells;
  for (int i = 0; i < written; ++i) {
    // The right half of a wide character holds a marker, not a character to print, so it gets a
    // name of its own.
    if (b[i].Ch == WideCharTail) {
      cells.push_back(kTail);
      continue;
    }
    cells.push_back(Utf8Of(b[i].Ch) + (b[i].Mark ? Utf8Of(b[i].Mark) : ""));
  }
  return cells;
}

std::string Hex(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    char buf[5];
    std::snprintf(buf, sizeof buf, "\\x%02X", c);
    s += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : buf;
  }
  return s;
}

using V = std::vector<std::string>;

TEST(TextCells, TextBecomesCells) {
  struct Row {
    const char* What;
    bool Utf8;
    std::string Bytes;
    int MaxWidth;
    V Cells;
  };
  const Row rows[] = {
      {"ASCII, one cell a byte", true, "ab", 16, V{"a", "b"}},
      {"e acute: two bytes, one cell", true, "caf\xC3\xA9", 16, V{"c", "a", "f", "\xC3\xA9"}},
      {"a CJK character fills two cells", true, "\xE6\x97\xA5x", 16, V{"\xE6\x97\xA5", kTail, "x"}},
      {"a combining accent goes over its letter", true, "e\xCC\x81t", 16, V{"e\xCC\x81", "t"}},
      {"a combining accent over a wide character", true, "\xE6\x97\xA5\xCC\x81", 16,
       V{"\xE6\x97\xA5\xCC\x81", kTail}},
      {"a combining mark that begins the text gets a blank", true, "\xCC\x81", 16, V{" \xCC\x81"}},
      {"ESC shows as its PC glyph", true, "\x1B[2J", 16, V{"\xE2\x86\x90", "[", "2", "J"}},
      {"a decoded C1 control shows as a PC glyph", true, "\xC2\x85", 16, V{"\xC3\xA0"}},
      {"bytes that are not UTF-8 show as PC glyphs", true, "caf\xE9", 16, V{"c", "a", "f", "\xCE\x98"}},
      {"a wide character that does not fit is left out", true, "a\xE6\x97\xA5", 2, V{"a"}},
      {"an unassigned code point shows as U+FFFD", true, "\xCD\xB8", 16, V{"\xEF\xBF\xBD"}},
      // A terminal would reorder what follows a bidirectional control.
      {"a right-to-left override shows as U+FFFD", true,
       "a\xE2\x80\xAE"
       "b",
       16, V{"a", "\xEF\xBF\xBD", "b"}},
      {"a left-to-right mark is no combining mark but a cell", true, "a\xE2\x80\x8E", 16,
       V{"a", "\xEF\xBF\xBD"}},
      {"not UTF-8: each byte its PC glyph", false, "caf\xC3\xA9", 16,
       V{"c", "a", "f", "\xE2\x94\x9C", "\xE2\x8C\x90"}},
      {"not UTF-8: CJK bytes are three cells", false, "\xE6\x97\xA5", 16,
       V{"\xC2\xB5", "\xC3\xB9", "\xC3\x91"}},
  };
  for (const Row& r : rows) {
    TTextModeGuard mode(r.Utf8);
    int written = 0;
    EXPECT_EQ(CellsOf(r.Bytes, r.MaxWidth, written), r.Cells) << r.What << ": " << Hex(r.Bytes);
  }
}

TEST(TextCells, WidthsAndStepsGoByCharacter) {
  TTextModeGuard mode(true);
  const std::string text =
      "a\xC3\xA9\xE6\x97\xA5"
      "e\xCC\x81"
      "\xFF"
      "z";  // a é 日 é(combining) ÿ-byte z
  EXPECT_EQ(TextWidth(text), 1 + 1 + 2 + 1 + 1 + 1);
  std::vector<size_t> forward, backward;
  for (size_t p = 0; p < text.size(); p = NextCharPos(text, p)) forward.push_back(p);
  for (size_t p = text.size(); p > 0; p = PrevCharPos(text, p))
    backward.insert(backward.begin(), PrevCharPos(text, p));
  // The combining mark after e is no step of its own.
  EXPECT_EQ(forward, (std::vector<size_t>{0, 1, 3, 6, 9, 10}));
  EXPECT_EQ(backward, forward);
  // Columns to bytes: never inside a character, and the mark stays with
  // its letter.
  EXPECT_EQ(ColumnsToBytes(text, 2), 3u);
  EXPECT_EQ(ColumnsToBytes(text, 3), 3u);  // the wide character would straddle the limit
  EXPECT_EQ(ColumnsToBytes(text, 5), 9u);
  EXPECT_EQ(CharWidth(U'\u65E5'), 2);
  EXPECT_EQ(CharWidth(U'\u0301'), 0);
  EXPECT_EQ(CharWidth(U'\x1B'), 1);
  // Characters to bytes, against the steps: ASCII that runs past the cut,
  // a combining mark right behind it, a character past ASCII before it.
  const std::string plain = "Re: plain\x1B subject";
  const std::string marked = std::string("abcde\xCC\x81") + "f";
  for (const std::string& t : {text, plain, marked})
    for (size_t chars = 0; chars <= t.size() + 1; ++chars) {
      size_t at = 0;
      for (size_t n = 0; n < chars && at < t.size(); ++n) at = NextCharPos(t, at);
      EXPECT_EQ(CharsToBytes(t, chars), at) << Hex(t) << " " << chars;
    }
  EXPECT_EQ(CharsToBytes(marked, 5), 7u);

  TTextModeGuard pc(false);
  EXPECT_EQ(TextWidth(text), static_cast<int>(text.size()));
  EXPECT_EQ(NextCharPos(text, 1), 2u);
  EXPECT_EQ(PrevCharPos(text, 3), 2u);
}

TEST(TextCells, CuttingToCharactersKeepsAMarkWithItsLetter) {
  TTextModeGuard mode(true);
  // Plain ASCII, a combining mark after an ASCII letter, one at the very
  // end, a two-byte letter, a stray byte, a control character, a mark
  // past the first eight bytes.
  const std::string texts[] = {"Plain subject",
                               "Cafe\xCC\x81 au lait",
                               "Cafe\xCC\x81",
                               "ab\xC3\xA9z\xFF\x01q",
                               "A longer plain subject, then e\xCC\x81 and more",
                               ""};
  for (const std::string& text : texts) {
    size_t stepped = 0;
    for (size_t chars = 0; chars <= text.size() + 1; ++chars) {
      EXPECT_EQ(CharsToBytes(text, chars), stepped) << Hex(text) << " to " << chars;
      stepped = NextCharPos(text, stepped);
    }
  }
  EXPECT_EQ(CharsToBytes("Cafe\xCC\x81 au lait", 4), 6u) << "the mark goes with its e";
}

TEST(TextCells, EveryBidirectionalControlTakesACellAsAMark) {
  TTextModeGuard mode(true);
  const char32_t controls[] = {0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C,
                               0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (char32_t c : controls) {
    const std::string text = Utf8Of(c);
    const TTextChar shown = CharAt(text, 0);
    EXPECT_EQ(shown.Ch, BidiControlMark) << Hex(text);
    EXPECT_EQ(shown.Width, 1) << Hex(text);
    EXPECT_EQ(shown.Bytes, static_cast<int>(text.size())) << Hex(text);
    EXPECT_TRUE(IsBidiControl(c)) << Hex(text);
  }
  // Their neighbours keep their own look: a zero-width joiner still joins,
  // the narrow no-break space is a character.
  EXPECT_EQ(CharWidth(U'\u200D'), 0);
  EXPECT_EQ(VisibleChar(U'\u202F'), U'\u202F');
  EXPECT_FALSE(IsBidiControl(U'\u2029'));
}

// Draws one line of text at its top left.
class TTextView : public TView {
 public:
  TTextView(const TRect& r, std::string text) : TView(r), text_(std::move(text)) {}
  void Draw() override {
    TDrawBuffer b;
    b.MoveChar(0, U' ', 0x07, Size.x);
    b.MoveStr(0, text_, 0x07, Size.x);
    WriteLine(0, 0, Size.x, 1, b);
  }

 private:
  std::string text_;
};

TEST(TextCells, HalfAWideCharacterCoveredByAnotherViewShowsAsABlank) {
  TUiHarness h(20, 5);
  h.App->Desktop->Insert(
      std::make_unique<TTextView>(TRect(0, 0, 8, 1), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"));
  auto* cover = h.App->Desktop->Insert(std::make_unique<TTextView>(TRect(1, 0, 2, 1), "X"));
  h.Run();
  // The three characters take columns 0-1, 2-3 and 4-5. The cover hides column 1, so column 0
  // turns blank while the other two stay whole.
  const std::string covered = " X\xE6\x9C\xAC\xE8\xAA\x9E  ";
  EXPECT_EQ(h.Row(1).substr(0, covered.size()), covered);
  EXPECT_EQ(h.Driver.CellAt(3, 1).Ch, WideCharTail);
  // Taking the cover away brings the whole character back.
  h.App->Desktop->Remove(cover);
  h.App->DrawView();
  h.Run();
  const std::string whole = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E  ";
  EXPECT_EQ(h.Row(1).substr(0, whole.size()), whole);
}

}  // namespace
