#include <gtest/gtest.h>

#include <cstring>

#include "ControlsFixture.h"
#include "support/TextModeGuard.h"
#include "ui/widgets/InputLine.h"

using namespace ui;
using controls_test::At;
using testing_support::TTextModeGuard;
using testing_support::TUiHarness;

namespace {

TEvent Key(uint16_t code, uint16_t shift = 0) { return TEvent::Key(code, shift); }
TEvent Char(unsigned char c) { return TEvent::Key(KeyCodeForChar(c)); }

struct TEditCase {
  const char* what;
  int maxLen;
  std::string start;  // set through the data record (which selects it all)
  std::vector<TEvent> keys;
  std::string expected;
};

TEST(InputLine, EditsWithinItsMaximum) {
  std::vector<TEvent> abcdef;
  for (char c : std::string("abcdef")) abcdef.push_back(Char(static_cast<unsigned char>(c)));
  const TEditCase cases[] = {
      // Text past the maximum is refused.
      {"refuses text past its maximum", 4, "", abcdef, "abcd"},
      // Control characters are not taken; code page 437 letters are, as
      // UTF-8 under a UTF-8 locale.
      {"refuses characters below 32",
       10,
       "",
       {Key(CtrlKeyCode('A')), Char('x'), Key(0x0007), Key(0x00E1)},
       "x\xC3\x9F"},
      // Typing replaces the selection a new value starts with.
      {"typing replaces the selection", 10, "hello", {Char('y')}, "y"},
      {"Home then typing inserts at the start", 10, "ab", {Key(kbHome), Char('x')}, "xab"},
      {"Backspace and Del", 10, "abcd", {Key(kbEnd), Key(kbBack), Key(kbHome), Key(kbDel)}, "bc"},
      {"Shift+Left selects, Backspace deletes it",
       10,
       "abcd",
       {Key(kbEnd), Key(kbLeft, kbLeftShift), Key(kbLeft, kbLeftShift), Key(kbBack)},
       "ab"},
      {"Ctrl-Y clears", 10, "abcd", {Key(kbEnd), Key(CtrlKeyCode('Y'))}, ""},
      // Overwrite replaces characters even at the maximum.
      {"Ins switches to overwrite", 4, "abcd", {Key(kbHome), Key(kbIns), Char('x'), Char('y')}, "xycd"},
      {"full line refuses an insert", 4, "abcd", {Key(kbHome), Char('x')}, "abcd"},
      {"Ctrl-Left moves by words", 20, "one two", {Key(kbEnd), Key(kbCtrlLeft), Char('X')}, "one Xtwo"},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Edit"));
    auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 30, 3), c.maxLen));
    std::vector<unsigned char> rec(line->DataSize(), 0);
    rec[0] = static_cast<unsigned char>(c.start.size());
    std::copy(c.start.begin(), c.start.end(), rec.begin() + 1);
    line->SetData(rec.data());
    for (const auto& e : c.keys) h.Driver.PushEvent(e);
    h.Run();
    EXPECT_EQ(line->Data, c.expected) << c.what;
  }
}

// A paste used to go through the event loop a key at a time, each refused
// in silence: megabytes took seconds and the memory of a queued event each.
TEST(InputLine, APasteThatDoesNotFitGoesAtOnceWithOneTone) {
  struct TCase {
    const char* what;
    std::string paste;  // typed into the first field, which holds 64
    std::string first, second;
    size_t tones;
  };
  const std::string a70(70, 'a'), b20(20, 'b');
  const TCase cases[] = {
      // What fits is taken; the rest goes at once, and the Tab behind it
      // still moves to the second field.
      {"a long paste, then Tab", std::string(100000, 'x') + "\t", std::string(64, 'x'), "", 1},
      // The dropping stops at the Tab: what follows goes to the next field,
      // which refuses its own rest with a tone of its own.
      {"a paste with a Tab in it", a70 + "\t" + b20, std::string(64, 'a'), std::string(10, 'b'), 2},
      // Exactly full: nothing refused, no tone.
      {"a paste that fits", std::string(64, 'c') + "\t", std::string(64, 'c'), "", 0},
  };
  for (const TCase& c : cases) {
    TUiHarness h;
    auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Paste"));
    auto* second = d->Insert(std::make_unique<TInputLine>(TRect(2, 4, 30, 5), 10));
    auto* first = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 30, 3), 64));
    first->Select();
    h.Driver.PushText(c.paste);
    h.Run();
    EXPECT_EQ(first->Data, c.first) << c.what;
    EXPECT_EQ(second->Data, c.second) << c.what;
    EXPECT_EQ(h.Driver.Tones().size(), c.tones) << c.what;
    EXPECT_EQ(h.Driver.Queued(), 0u) << c.what;
    EXPECT_TRUE(second->GetState(sfSelected)) << c.what << ": the Tab was not dropped";
  }
  // A key typed into a full field later is refused with a tone of its own.
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Full"));
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 30, 3), 3));
  for (const char* typed : {"abcd", "e", "f"}) {
    h.Driver.PushText(typed);
    h.Run();
  }
  EXPECT_EQ(line->Data, "abc");
  EXPECT_EQ(h.Driver.Tones().size(), 3u);
}

TEST(InputLine, RecordIsALengthByteAndMaxLenCharacters) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Rec"));
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 10, 3), 3));
  ASSERT_EQ(line->DataSize(), 4u);
  h.Driver.PushText("EST");
  h.Run();
  unsigned char rec[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  line->GetData(rec);
  const unsigned char want[6] = {3, 'E', 'S', 'T', 0xAA, 0xAA};
  EXPECT_EQ(0, std::memcmp(rec, want, 6));
  // A length byte above the maximum is cut to it.
  const unsigned char longer[4] = {200, 'a', 'b', 'c'};
  line->SetData(longer);
  EXPECT_EQ(line->Data, "abc");
}

TEST(InputLine, ScrollsSidewaysAndShowsArrows) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Scroll"));
  // Eight columns: six characters visible between the arrow cells.
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 10, 3), 20));
  h.Driver.PushText("abcdefghij");
  h.Run();
  TPoint p = At(line, 0, 0);
  std::string row = h.Row(p.y);
  EXPECT_GT(line->FirstPos, 0);
  EXPECT_NE(row.find("◄efghij"), std::string::npos) << row;
  EXPECT_EQ(h.Driver.CursorPos(), At(line, 7, 0));
  h.Driver.PushKey(kbHome);
  h.Run();
  row = h.Row(p.y);
  EXPECT_EQ(line->FirstPos, 0);
  EXPECT_NE(row.find(" abcdef►"), std::string::npos) << row;
}

TEST(InputLine, MouseDragSelectsAndClickPlacesTheCursor) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Mouse"));
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 30, 3), 20));
  h.Driver.PushText("hello world");
  h.Run();
  // Columns 1.. show characters 0..; drag over "hello".
  h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, At(line, 1, 0)));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, At(line, 6, 0)));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, At(line, 6, 0), 0));
  h.Run();
  EXPECT_EQ(line->SelStart, 0);
  EXPECT_EQ(line->SelEnd, 5);
  h.Driver.PushText("J");
  h.Run();
  EXPECT_EQ(line->Data, "J world");
  h.Driver.AdvanceTicks(1000);
  h.Driver.PushClick(At(line, 3, 0));
  h.Run();
  EXPECT_EQ(line->CurPos, 2);
  EXPECT_FALSE(line->HasSelection());
}

TEST(InputLine, MaskedFieldShowsAsterisksAndKeepsTheText) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "Secret"));
  // Eight columns: six characters visible between the arrow cells.
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 10, 3), 64, ioMasked));
  const char* storage = line->Data.data();
  h.Driver.PushText("pa ss");
  h.Run();
  const TPoint p = At(line, 0, 0);
  std::string row = h.Row(p.y);
  EXPECT_EQ(line->Data, "pa ss");
  EXPECT_NE(row.find(" *****  "), std::string::npos) << row;
  EXPECT_EQ(row.find("pa"), std::string::npos) << row;
  // The word moves do not tell where the blank is: Ctrl-Left goes to the start.
  h.Driver.PushKey(kbCtrlLeft);
  h.Driver.PushText("x");
  h.Run();
  EXPECT_EQ(line->Data, "xpa ss");
  // Longer than the view: it scrolls, still masked.
  h.Driver.PushKey(kbEnd);
  h.Driver.PushText("word1234");
  h.Run();
  row = h.Row(p.y);
  EXPECT_NE(row.find("◄******"), std::string::npos) << row;
  EXPECT_EQ(row.find("word"), std::string::npos) << row;
  EXPECT_EQ(line->Data.data(), storage) << "typing never moved the text to new storage";
  line->WipeData();
  EXPECT_TRUE(line->Data.empty());
  EXPECT_EQ(std::string(storage, 14).find_first_not_of('\0'), std::string::npos) << "the old text is wiped";
}

TEST(InputLine, Utf8TextIsEditedByCharactersAndShownByCells) {
  const std::string sun = "\xE6\x97\xA5";  // 日, two cells
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "UTF-8"));
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 10, 3), 12));
  h.Driver.PushText("caf\xC3\xA9");
  h.Run();
  EXPECT_EQ(line->Data, "caf\xC3\xA9");
  EXPECT_EQ(h.Driver.CursorPos(), At(line, 5, 0));  // after four cells
  h.Driver.PushKey(kbBack);                         // takes the whole e acute
  h.Driver.PushText(sun + sun);
  h.Run();
  EXPECT_EQ(line->Data, "caf" + sun + sun);
  // Seven cells do not fit the six between the arrows: the view scrolls by
  // whole characters and the cursor stays in it.
  EXPECT_EQ(line->FirstPos, 1);
  EXPECT_EQ(h.Driver.CursorPos(), At(line, 7, 0));
  EXPECT_NE(h.Row(At(line, 0, 0).y)
                .find("\xE2\x97\x84"
                      "af" +
                      sun + sun),
            std::string::npos);
  // Left steps over the wide character; typing lands before it.
  h.Driver.PushKey(kbLeft);
  h.Driver.PushText("x");
  h.Run();
  EXPECT_EQ(line->Data, "caf" + sun + "x" + sun);
  // Twelve bytes at most: two more do not fit whole and are refused.
  EXPECT_EQ(line->Data.size(), 10u);
  h.Driver.PushKey(kbEnd);
  h.Driver.PushText(sun);
  h.Run();
  EXPECT_EQ(line->Data.size(), 10u);
  h.Driver.PushText("\xC3\xA9");
  h.Run();
  EXPECT_EQ(line->Data, "caf" + sun + "x" + sun + "\xC3\xA9");
  // A click on the right half of a wide character puts the cursor before it.
  line->SelectAll(false);
  h.Run();
  h.Driver.PushClick(At(line, 5, 0));
  h.Run();
  EXPECT_EQ(line->CurPos, 3);
}

TEST(InputLine, PcBytesUnderALocaleThatIsNotUtf8) {
  TUiHarness h;
  TTextModeGuard mode(false);
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 8), "PC"));
  auto* line = d->Insert(std::make_unique<TInputLine>(TRect(2, 2, 30, 3), 10));
  h.Driver.PushText("caf\xC3\xA9\xE2\x82\xAC");  // e acute is PC 0x82; the euro sign has no PC byte
  h.Driver.PushKey(kbLeft);
  h.Driver.PushKey(kbBack);
  h.Run();
  EXPECT_EQ(line->Data, "ca\x82");
}

}  // namespace
