/*
 * Checks how TKeyDecoder turns terminal bytes into key and mouse events. Events are rendered as
 * short strings by Describe, so a table row is just input bytes and the texts expected. RunTable
 * decodes each row twice, in one piece and byte by byte, because the result must not depend on how
 * reads split the input. Time is a millisecond number handed to Feed and Expire, so timeouts are
 * tested without sleeping. Beyond the tables, separate tests cover timing and taught sequences,
 * and random input is held to the rules in Valid.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ui/core/KeyDecoder.h"

using namespace ui;

namespace {

// "k:4800+S" for a key (S, C, A for the shift states), "down 4,2 L" for the
// mouse (L, R, M for the buttons held, - for none).
std::string Describe(const TEvent& e) {
  char buf[64];
  if (e.What == evKeyDown) {
    std::string s;
    std::snprintf(buf, sizeof buf, "k:%04X", e.KeyDown.KeyCode);
    s = buf;
    // The letters come in the fixed order S, C, A, so Ctrl-Shift reads "+SC". A state bit outside
    // these three still prints the plus sign and so fails the comparison.
    uint16_t st = e.KeyDown.ControlKeyState;
    if (st) s += '+';
    if (st & kbShift) s += 'S';
    if (st & kbCtrlShift) s += 'C';
    if (st & kbAltShift) s += 'A';
    // Shown only when set, so plain ASCII rows such as "k:1E61" also assert that no Unicode value
    // was attached.
    if (e.KeyDown.Unicode) {
      std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(e.KeyDown.Unicode));
      s += buf;
    }
    return s;
  }
  const char* what = e.What == evMouseDown    ? "down"
                     : e.What == evMouseUp    ? "up"
                     : e.What == evMouseMove  ? "move"
                     : e.What == evMouseWheel ? "wheel"
                                              : "?";
  // These are the buttons held after the event, not the one that changed: with both down,
  // releasing the left gives "up 0,0 R".
  std::string b;
  if (e.Mouse.Buttons & mbLeftButton) b += 'L';
  if (e.Mouse.Buttons & mbRightButton) b += 'R';
  if (e.Mouse.Buttons & 0x04) b += 'M';
  if (b.empty()) b = "-";
  // A wheel event shows its direction in place of the buttons.
  if (e.What == evMouseWheel) b = e.Mouse.Wheel == mwUp ? "up" : "down";
  std::snprintf(buf, sizeof buf, "%s %d,%d %s", what, e.Mouse.Where.x, e.Mouse.Where.y, b.c_str());
  return buf;
}

std::vector<std::string> Describe(const std::vector<TEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(Describe(e));
  return out;
}

// All bytes at once, then long enough silence for anything waiting to settle.
std::vector<std::string> DecodeWhole(TKeyDecoder& d, const std::string& bytes) {
  std::vector<TEvent> out;
  // Expire comes 4000 ms after the bytes, far beyond the Esc timeout, so a lone Esc or a half
  // sequence is settled before the result is read.
  d.Feed(bytes, 1000, out);
  d.Expire(5000, out);
  return Describe(out);
}

// One byte per millisecond, as a slow link might deliver them.
std::vector<std::string> DecodeBytewise(TKeyDecoder& d, const std::string& bytes) {
  std::vector<TEvent> out;
  // The clock moves with each byte. The over-long row of 304 bytes thus lasts some 300 ms with
  // gaps of 1 ms, and passes only if the timeout runs from the latest byte rather than the first.
  uint64_t t = 1000;
  // The explicit length of 1 lets a NUL byte through. The view points at the loop variable, so it
  // is good only during the call.
  for (char c : bytes) d.Feed(std::string_view(&c, 1), t++, out);
  d.Expire(t + 5000, out);
  return Describe(out);
}

// Escapes the input for failure messages, so that a failing row does not send control sequences to
// the terminal that shows them.
std::string Printable(const std::string& bytes) {
  std::string s;
  // Unsigned, because a negative char would be widened by the format and 0xC3 would print as
  // ffffffc3.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      s += buf;
    }
  }
  return s;
}

struct TCase {
  const char* what;
  // A std::string and not a C string, so that a row can hold a NUL byte or be built by
  // concatenation.
  std::string bytes;
  // In order of arrival. An empty list means the bytes must produce no event at all.
  std::vector<std::string> events;
};

void RunTable(const std::vector<TCase>& cases) {
  for (const auto& c : cases) {
    // New decoders for each row keep held mouse buttons or unfinished sequences from leaking into
    // the next one.
    TKeyDecoder whole, bytewise;
    EXPECT_EQ(DecodeWhole(whole, c.bytes), c.events) << c.what << ": " << Printable(c.bytes);
    EXPECT_EQ(DecodeBytewise(bytewise, c.bytes), c.events)
        << c.what << " (byte by byte): " << Printable(c.bytes);
  }
}

using V = std::vector<std::string>;

// A key code holds the scan code in its high byte and the character in its low byte: 1E61 is scan
// code 1E with 'a', 0x61. Control keys keep the scan code of their letter, so Ctrl-A is 1E01.
TEST(KeyDecoder, PlainAndControlKeys) {
  RunTable({
      {"a letter", "a", V{"k:1E61"}},
      {"a capital", "Q", V{"k:1051"}},
      {"a digit and a space", "1 ", V{"k:0231", "k:3920"}},
      {"punctuation keeps its scan code", ",", V{"k:332C"}},
      {"CR is Enter", "\r", V{"k:1C0D"}},
      {"LF is Enter too", "\n", V{"k:1C0D"}},
      {"Tab", "\t", V{"k:0F09"}},
      {"DEL is Backspace", "\x7f", V{"k:0E08"}},
      {"BS beside a DEL Backspace is Ctrl-Backspace", "\x08", V{"k:0E7F+C"}},
      {"Ctrl-A", "\x01", V{"k:1E01+C"}},
      {"Ctrl-X", "\x18", V{"k:2D18+C"}},
      {"Ctrl-Y", "\x19", V{"k:1519+C"}},
      {"Ctrl-]", "\x1d", V{"k:1B1D+C"}},
      {"NUL has no key", std::string("\0", 1), V{}},
  });
}

TEST(KeyDecoder, BackspaceByteOfTheTerminal) {
  // A terminal whose Backspace sends BS: both bytes are plain Backspace.
  TKeyDecoder d;
  // Without this call the first byte would decode as k:0E7F+C, as in the table above.
  d.SetBackspaceByte(0x08);
  EXPECT_EQ(DecodeWhole(d, "\x08\x7f"), (V{"k:0E08", "k:0E08"}));
}

// Esc is both a key and the first byte of Alt keys and sequences. A pair folds into one Esc, so
// three give two, the last settled by silence; but if a sequence follows the second Esc, the first
// one means Alt. Literals such as "\x1b" "1" are split because a hex escape would otherwise
// swallow the digit after it.
TEST(KeyDecoder, AltAndEsc) {
  RunTable({
      {"Alt-X", "\x1bx", V{"k:2D00+A"}},
      {"Alt-Shift-X keeps the Alt code", "\x1bX", V{"k:2D00+SA"}},
      {"Alt-1",
       "\x1b"
       "1",
       V{"k:7800+A"}},
      {"Alt-0",
       "\x1b"
       "0",
       V{"k:8100+A"}},
      {"Alt-Space", "\x1b ", V{"k:0200+A"}},
      {"Alt-Backspace", "\x1b\x7f", V{"k:0E00+A"}},
      {"lone Esc after the timeout", "\x1b", V{"k:011B"}},
      {"Esc Esc is one Esc", "\x1b\x1b", V{"k:011B"}},
      {"three Escs are two", "\x1b\x1b\x1b", V{"k:011B", "k:011B"}},
      {"Esc before a key without Alt form", "\x1b,", V{"k:011B", "k:332C"}},
      {"Esc Esc then a letter", "\x1b\x1bq", V{"k:011B", "k:1071"}},
      {"Esc before Enter", "\x1b\r", V{"k:011B", "k:1C0D"}},
      {"Alt-O is ESC O alone", "\x1bO", V{"k:1800+A"}},
      {"Alt-prefixed arrow (rxvt)", "\x1b\x1b[A", V{"k:9800+A"}},
      {"Alt-prefixed F3 (rxvt)", "\x1b\x1b[13~", V{"k:6A00+A"}},
  });
}

// The number after the semicolon is 1 plus Shift 1, Alt 2 and Ctrl 4, so 6 is Ctrl-Shift. Some
// combinations have codes of their own, which views compare against: Ctrl-Left is 7300, while
// Shift-Left stays 4B00 with the shift bit. The rxvt forms carry the modifier in the final byte
// instead, '^' for Ctrl, '$' for Shift and '@' for both.
TEST(KeyDecoder, CursorAndEditingKeys) {
  RunTable({
      {"Up", "\x1b[A", V{"k:4800"}},
      {"Up in application mode", "\x1bOA", V{"k:4800"}},
      {"Down", "\x1b[B", V{"k:5000"}},
      {"Right", "\x1bOC", V{"k:4D00"}},
      {"Left", "\x1b[D", V{"k:4B00"}},
      {"Shift-Up", "\x1b[1;2A", V{"k:4800+S"}},
      {"Shift-Left", "\x1b[1;2D", V{"k:4B00+S"}},
      {"Ctrl-Left", "\x1b[1;5D", V{"k:7300+C"}},
      {"Ctrl-Right", "\x1b[1;5C", V{"k:7400+C"}},
      {"Ctrl-Shift-Right", "\x1b[1;6C", V{"k:7400+SC"}},
      {"Alt-Up", "\x1b[1;3A", V{"k:9800+A"}},
      {"Home", "\x1b[H", V{"k:4700"}},
      {"Home in application mode", "\x1bOH", V{"k:4700"}},
      {"Home, VT form", "\x1b[1~", V{"k:4700"}},
      {"Home, rxvt form", "\x1b[7~", V{"k:4700"}},
      {"End", "\x1b[F", V{"k:4F00"}},
      {"End, VT form", "\x1b[4~", V{"k:4F00"}},
      {"Shift-End", "\x1b[1;2F", V{"k:4F00+S"}},
      {"Ctrl-Home", "\x1b[1;5H", V{"k:7700+C"}},
      {"Ctrl-End", "\x1b[1;5F", V{"k:7500+C"}},
      {"Ins", "\x1b[2~", V{"k:5200"}},
      {"Del", "\x1b[3~", V{"k:5300"}},
      {"PgUp", "\x1b[5~", V{"k:4900"}},
      {"PgDn", "\x1b[6~", V{"k:5100"}},
      {"Ctrl-PgDn", "\x1b[6;5~", V{"k:7600+C"}},
      {"Ctrl-PgUp", "\x1b[5;5~", V{"k:8400+C"}},
      {"Ctrl-Ins", "\x1b[2;5~", V{"k:0400+C"}},
      {"Shift-Ins", "\x1b[2;2~", V{"k:0500+S"}},
      {"Shift-Del", "\x1b[3;2~", V{"k:0700+S"}},
      {"Ctrl-Del", "\x1b[3;5~", V{"k:0600+C"}},
      {"Shift-Tab", "\x1b[Z", V{"k:0F00+S"}},
      {"rxvt Ctrl-Home", "\x1b[7^", V{"k:7700+C"}},
      {"rxvt Ctrl-End", "\x1b[8^", V{"k:7500+C"}},
      {"rxvt Ctrl-PgDn", "\x1b[6^", V{"k:7600+C"}},
      {"rxvt Ctrl-Ins", "\x1b[2^", V{"k:0400+C"}},
      {"rxvt Ctrl-Del", "\x1b[3^", V{"k:0600+C"}},
      {"rxvt Shift-Ins", "\x1b[2$", V{"k:0500+S"}},
      {"rxvt Shift-Del", "\x1b[3$", V{"k:0700+S"}},
      {"rxvt Ctrl-Shift-Home", "\x1b[7@", V{"k:7700+SC"}},
      {"rxvt Shift-Up", "\x1b[a", V{"k:4800+S"}},
      {"rxvt Ctrl-Left", "\x1bOd", V{"k:7300+C"}},
      {"keypad Enter", "\x1bOM", V{"k:1C0D"}},
      {"keypad digit", "\x1bOq", V{"k:0231"}},
  });
}

// Shift, Ctrl and Alt each move a function key to another code, as F3 shows: 3D00 plain, 5600 with
// Shift, 6A00 with Alt. In the forms "by code" the key is a character number: 13;5u is Enter with
// Ctrl, and 27;3;120~ is 'x' (120) with Alt. The Linux console puts a second '[' after the first,
// which must not be taken for the end of the sequence.
TEST(KeyDecoder, FunctionKeys) {
  RunTable({
      {"F1", "\x1bOP", V{"k:3B00"}},
      {"F2", "\x1bOQ", V{"k:3C00"}},
      {"F3", "\x1bOR", V{"k:3D00"}},
      {"F4", "\x1bOS", V{"k:3E00"}},
      {"F1, old xterm form", "\x1b[11~", V{"k:3B00"}},
      {"F5", "\x1b[15~", V{"k:3F00"}},
      {"F6", "\x1b[17~", V{"k:4000"}},
      {"F7", "\x1b[18~", V{"k:4100"}},
      {"F8", "\x1b[19~", V{"k:4200"}},
      {"F9", "\x1b[20~", V{"k:4300"}},
      {"F10", "\x1b[21~", V{"k:4400"}},
      {"F11", "\x1b[23~", V{"k:8500"}},
      {"F12", "\x1b[24~", V{"k:8600"}},
      {"Shift-F1", "\x1b[1;2P", V{"k:5400+S"}},
      {"Shift-F9", "\x1b[20;2~", V{"k:5C00+S"}},
      {"Shift-F10", "\x1b[21;2~", V{"k:5D00+S"}},
      {"Ctrl-F9", "\x1b[20;5~", V{"k:6600+C"}},
      {"Ctrl-F10", "\x1b[21;5~", V{"k:6700+C"}},
      {"Alt-F3", "\x1b[1;3R", V{"k:6A00+A"}},
      {"Alt-F3, tilde form", "\x1b[13;3~", V{"k:6A00+A"}},
      {"Shift-F3 with modifier after SS3", "\x1bO2R", V{"k:5600+S"}},
      {"rxvt Shift-F9", "\x1b[33~", V{"k:5C00+S"}},
      {"rxvt Shift-F10", "\x1b[34~", V{"k:5D00+S"}},
      {"rxvt Ctrl-F9", "\x1b[20^", V{"k:6600+C"}},
      {"Linux console F1", "\x1b[[A", V{"k:3B00"}},
      {"Linux console F5", "\x1b[[E", V{"k:3F00"}},
      {"Ctrl-Enter by code", "\x1b[13;5u", V{"k:1C0A+C"}},
      {"Ctrl-Backspace by code", "\x1b[127;5u", V{"k:0E7F+C"}},
      {"Alt-x by modifyOtherKeys", "\x1b[27;3;120~", V{"k:2D00+A"}},
  });
}

// Reports count cells from 1 and events from 0, so 5;3 becomes 4,2. In SGR form 'M' presses, 'm'
// releases and 32 added to the button marks motion. X10 adds 32 to each value and sends it as a
// byte: '!' is 33, column 1, hence 0, and 0xFF gives 222. An X10 release names no button, while an
// SGR one does and leaves the others held.
TEST(KeyDecoder, Mouse) {
  RunTable({
      {"SGR left press", "\x1b[<0;5;3M", V{"down 4,2 L"}},
      {"SGR press, drag, release", "\x1b[<0;5;3M\x1b[<32;6;3M\x1b[<0;6;3m",
       V{"down 4,2 L", "move 5,2 L", "up 5,2 -"}},
      {"SGR right click", "\x1b[<2;1;1M\x1b[<2;1;1m", V{"down 0,0 R", "up 0,0 -"}},
      {"both buttons, one released", "\x1b[<0;1;1M\x1b[<2;1;1M\x1b[<0;1;1m",
       V{"down 0,0 L", "down 0,0 LR", "up 0,0 R"}},
      {"SGR wheel up", "\x1b[<64;10;10M", V{"wheel 9,9 up"}},
      {"SGR wheel down", "\x1b[<65;10;10M", V{"wheel 9,9 down"}},
      {"SGR with Ctrl held is still a click", "\x1b[<16;3;4M", V{"down 2,3 L"}},
      {"horizontal wheel has no meaning", "\x1b[<66;10;10M", V{}},
      {"wide coordinates", "\x1b[<0;300;120M", V{"down 299,119 L"}},
      {"X10 press and release", "\x1b[M !!\x1b[M#!!", V{"down 0,0 L", "up 0,0 -"}},
      {"X10 drag", "\x1b[M !!\x1b[M@\"!", V{"down 0,0 L", "move 1,0 L"}},
      {"X10 wheel down", "\x1b[Ma*+", V{"wheel 9,10 down"}},
      {"X10 past column 95", "\x1b[M \xff!", V{"down 222,0 L"}},
      {"urxvt decimal report", "\x1b[32;5;3M", V{"down 4,2 L"}},
      {"SGR column 0 is malformed", "\x1b[<0;0;3M", V{}},
      {"SGR with two parameters", "\x1b[<0;5M", V{}},
      {"SGR far off screen", "\x1b[<0;99999;3M", V{}},
      {"X10 cut off by a control byte", "\x1b[M \x03", V{"k:2E03+C"}},
  });
}

// A sequence that is unknown or broken is dropped as a whole, so its parameters never show up as
// typed digits. Decoding starts afresh at whatever follows: the 'x' after the over-long forms, or
// the byte that cut the sequence short, such as 0x03, which still counts as Ctrl-C.
TEST(KeyDecoder, MalformedSequencesAreSwallowed) {
  RunTable({
      {"unknown tilde key", "\x1b[99~", V{}},
      {"unknown final", "\x1b[1;5X", V{}},
      {"device attributes reply", "\x1b[?1;2c", V{}},
      {"focus report", "\x1b[I", V{}},
      {"intermediate byte", "\x1b[1 q", V{}},
      {"over-long parameters", "\x1b[" + std::string(300, '1') + "~x", V{"k:2D78"}},
      {"over-long SS3", "\x1bO" + std::string(40, '5') + "Px", V{"k:2D78"}},
      {"cut off by timeout", "\x1b[1;5", V{}},
      {"CSI alone", "\x1b[", V{}},
      {"cut off by a control key", "\x1b[1;5\x03", V{"k:2E03+C"}},
      {"cut off by a new sequence", "\x1b[1;\x1b[B", V{"k:5000"}},
      {"8-bit byte inside a sequence", "\x1b[1\xc3\xa9", V{"k:0082 U+00E9"}},
      {"Linux form with unknown letter", "\x1b[[Zq", V{"k:1071"}},
      {"arrow with a stray first parameter", "\x1b[5A", V{}},
  });
}

// A character found in the PC set arrives as that byte with scan code 0; others arrive as FF00,
// and both carry the Unicode value. The smiley and the house have PC positions in the control
// range, so passing them on would look like control keys. Invalid UTF-8 yields nothing, but an
// ASCII byte after a broken lead is still typed.
TEST(KeyDecoder, Utf8Input) {
  RunTable({
      {"e acute is PC 0x82", "\xc3\xa9", V{"k:0082 U+00E9"}},
      {"u umlaut is PC 0x81", "\xc3\xbc", V{"k:0081 U+00FC"}},
      {"light shade is PC 0xB0", "\xe2\x96\x91", V{"k:00B0 U+2591"}},
      {"euro sign has no PC byte: typed all the same", "\xe2\x82\xac", V{"k:FF00 U+20AC"}},
      {"CJK character", "\xe6\x97\xa5", V{"k:FF00 U+65E5"}},
      {"C1 control is no typed character", "\xc2\x85", V{}},
      {"smiley glyph is no control key", "\xe2\x98\xba", V{}},
      {"house glyph is no DEL", "\xe2\x8c\x82", V{}},
      {"lead byte then ASCII",
       "\xc3"
       "a",
       V{"k:1E61"}},
      {"stray continuation",
       "\xa9"
       "b",
       V{"k:3062"}},
      {"overlong slash", "\xc0\xaf", V{}},
      {"overlong three bytes", "\xe0\x80\xaf", V{}},
      {"surrogate", "\xed\xa0\x80", V{}},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", V{}},
      {"cut off at the end", "\xe2\x96", V{}},
      {"four-byte character without PC byte",
       "\xf0\x9f\x98\x80"
       "z",
       V{"k:FF00 U+1F600", "k:2C7A"}},
  });
}

TEST(KeyDecoder, EscTimeoutDecidesBetweenEscAndSequence) {
  // One read, or one tick of the clock, at an absolute time in milliseconds; the times within a
  // case must not go backwards.
  struct TStep {
    uint64_t at;
    const char* bytes;  // nullptr: only the clock moves
  };
  struct TTimed {
    const char* what;
    std::vector<TStep> steps;
    V events;
  };
  const std::vector<TTimed> cases = {
      // The rest of the sequence arrives within the timeout.
      {"split arrow", {{0, "\x1b"}, {30, "[A"}}, V{"k:4800"}},
      {"split in three", {{0, "\x1b"}, {20, "["}, {40, "A"}}, V{"k:4800"}},
      // Nothing for the timeout: Esc, and the next key stands alone.
      {"Esc then x later", {{0, "\x1b"}, {60, "x"}}, V{"k:011B", "k:2D78"}},
      {"Esc settled by the clock", {{0, "\x1b"}, {50, nullptr}}, V{"k:011B"}},
      {"Esc not yet settled", {{0, "\x1b"}, {49, nullptr}}, V{}},
      {"half a sequence, then typing", {{0, "\x1b[1;"}, {200, "a"}}, V{"k:1E61"}},
      {"UTF-8 split across reads", {{0, "\xc3"}, {10, "\xa9"}}, V{"k:0082 U+00E9"}},
  };
  for (const auto& c : cases) {
    TKeyDecoder d;
    std::vector<TEvent> out;
    for (const auto& s : c.steps) {
      // Feed has to settle what is overdue before it takes new bytes. In "Esc then x later" there
      // is no Expire between 0 and 60, yet the result is Esc and x, not Alt-X.
      if (s.bytes)
        d.Feed(s.bytes, s.at, out);
      else
        d.Expire(s.at, out);
    }
    // No closing Expire here, unlike in RunTable: the empty result at 49 ms means that the Esc is
    // still waiting, and 50 ms is the first moment it counts as a key.
    EXPECT_EQ(Describe(out), c.events) << c.what;
  }

  TKeyDecoder d;
  std::vector<TEvent> out;
  // Minus one says that nothing is waiting, so there is no deadline.
  EXPECT_EQ(d.MsUntilExpiry(0), -1);
  d.Feed("\x1b", 100, out);
  // Fed at 100 with a 50 ms timeout, the Esc falls due at 150, which leaves 40 at time 110.
  EXPECT_EQ(d.MsUntilExpiry(110), 40);
  // Past the deadline the answer stops at 0, so it cannot be mistaken for the -1 above.
  EXPECT_EQ(d.MsUntilExpiry(400), 0);
  // Asking for the time left settles nothing; only Feed or Expire would release the Esc.
  EXPECT_TRUE(d.Waiting());
}

TEST(KeyDecoder, TaughtSequencesWinOverBuiltIn) {
  TKeyDecoder d;
  d.AddSequence("\x1b[200z", TSpecialKey::F5, kmShift);  // a terminal's own Shift-F5
  d.AddSequence("\x1b[11~", TSpecialKey::F11);           // overrides the old-xterm F1
  d.AddSequence("\x1b[[B", TSpecialKey::F12);            // Linux-console shape
  d.AddSequence("\x1b[1;2", TSpecialKey::F6);            // never ends: ignored
  d.AddSequence("\x1bOAx", TSpecialKey::F7);             // ends before its end: ignored
  d.AddSequence("ab", TSpecialKey::F8);                  // no escape sequence: ignored
  // The last sequence has an extra Esc in front. Alt is added to the Shift it was taught with,
  // giving "+SA".
  EXPECT_EQ(DecodeWhole(d, "\x1b[200z\x1b[11~\x1b[[B\x1b\x1b[200z"),
            (V{"k:5800+S", "k:8500", "k:8600", "k:5800+SA"}));
  // The ignored entries leave the built-in decoding alone: ESC O A is still Up, and x, a and b are
  // typed as letters.
  EXPECT_EQ(DecodeWhole(d,
                        "\x1bOAx"
                        "ab"),
            (V{"k:4800", "k:2D78", "k:1E61", "k:3062"}));
}

// What no decoded event may ever look like, whatever the input.
::testing::AssertionResult Valid(const TEvent& e) {
  if (e.What == evKeyDown) {
    uint16_t code = e.KeyDown.KeyCode;
    // A low byte of 0 is fine, since keys such as Up (4800) have no character. Ctrl-C (2E03)
    // passes because of its scan code; a bare 0003 would not.
    unsigned ch = code & 0xFF;
    if (code == 0) return ::testing::AssertionFailure() << "empty key";
    // A control character as typed text would reach views as input.
    if ((ch < 0x20 || ch == 0x7F) && ch != 0 && (code >> 8) == 0)
      return ::testing::AssertionFailure() << "control char without scan code " << Describe(e);
    if (e.KeyDown.ControlKeyState & ~(kbShift | kbCtrlShift | kbAltShift))
      return ::testing::AssertionFailure() << "stray shift bits " << Describe(e);
    return ::testing::AssertionSuccess();
  }
  if (e.What != evMouseDown && e.What != evMouseUp && e.What != evMouseMove && e.What != evMouseWheel)
    return ::testing::AssertionFailure() << "event kind " << e.What;
  // Bounds both coordinates to 0 through 9999, even when the report held a huge number.
  if (e.Mouse.Where.x < 0 || e.Mouse.Where.y < 0 || e.Mouse.Where.x >= 10000 || e.Mouse.Where.y >= 10000)
    return ::testing::AssertionFailure() << "position " << Describe(e);
  if (e.Mouse.Buttons & ~0x07) return ::testing::AssertionFailure() << "buttons " << Describe(e);
  // Checked both ways: a wheel event needs a direction, and any other mouse event must not have
  // one.
  if ((e.What == evMouseWheel) != (e.Mouse.Wheel != mwNone))
    return ::testing::AssertionFailure() << "wheel " << Describe(e);
  // Only a press needs a button; a release or a plain move may well have none held.
  if (e.What == evMouseDown && e.Mouse.Buttons == 0)
    return ::testing::AssertionFailure() << "press of nothing";
  return ::testing::AssertionSuccess();
}

TEST(KeyDecoder, RandomBytesGiveOnlyValidEvents) {
  // Bytes that matter to the grammar come up often, so that random input
  // reaches deep into sequences.
  static const std::string kAlphabet =
      std::string("\x1b\x1b\x1b[[[OOO<;;;;0123456789M~m$^@uAPZ ax\x7f\x08\r\x03", 41) +
      std::string("\xc3\xa9\xe2\x96\x91\xf0\x80\xff", 8);
  // A fixed seed makes each run produce the same inputs, so a failure can be repeated. Adding or
  // reordering rng calls changes all inputs after that point.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    TKeyDecoder d;
    std::vector<TEvent> out;
    uint64_t now = 0;
    int len = static_cast<int>(rng() % 80);
    std::string input;
    for (int i = 0; i < len; ++i) {
      // About one byte in four is fully random, NUL included; the others come from the alphabet.
      input += (rng() % 4 == 0) ? static_cast<char>(rng() & 0xFF) : kAlphabet[rng() % kAlphabet.size()];
    }
    // Random chunks at random intervals, some past the Esc timeout.
    size_t pos = 0;
    while (pos < input.size()) {
      // Chunks of 1 to 8 bytes; substr shortens the last one when it would run past the end.
      size_t n = 1 + rng() % 8;
      d.Feed(std::string_view(input).substr(pos, n), now, out);
      pos += n;
      // Gaps of 0 to 69 ms fall on both sides of the 50 ms timeout, so sequences are sometimes
      // completed and sometimes cut off.
      now += rng() % 70;
      if (rng() % 5 == 0) d.Expire(now, out);
    }
    // No byte is later than now, so one full timeout more must settle everything, and Waiting has
    // to be false whatever came in.
    d.Expire(now + TKeyDecoder::EscTimeoutMs, out);
    EXPECT_FALSE(d.Waiting()) << Printable(input);
    for (const auto& e : out) ASSERT_TRUE(Valid(e)) << Printable(input);
  }
}

}  // namespace
