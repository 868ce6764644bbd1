/*
 * Builds small dialogs in a test harness, feeds them key and mouse events, and checks focus,
 * colours and screen cells for labels and static text. Label tests share a fixture with two input
 * lines and a label linked to the first, so a change of focus shows that the label passed it on.
 * Events are only queued when pushed; a later Run handles them, so the checks come after it. The
 * wrapping cases call the line breaker directly, without a dialog, and the last test checks the
 * drawn result.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "support/TextModeGuard.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/StaticText.h"

using namespace ui;
using controls_test::At;
using testing_support::TTextModeGuard;
using testing_support::TUiHarness;

namespace {

// The label is linked to the first input line, but the line inserted last starts with the focus,
// so the label has somewhere to move the focus from. Insert takes ownership and hands back a plain
// pointer, so the pointers are good only as long as the harness is.
struct TTwoLines {
  TTwoLines() {
    dialog = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 50, 10), "Labels"));
    name = dialog->Insert(std::make_unique<TInputLine>(TRect(14, 2, 40, 3), 20));
    label = dialog->Insert(std::make_unique<TLabel>(TRect(2, 2, 13, 3), "~N~ame", name));
    other = dialog->Insert(std::make_unique<TInputLine>(TRect(14, 4, 40, 5), 20));
    h.Run();
  }
  TUiHarness h;
  TDialog* dialog;
  TInputLine* name;
  TLabel* label;
  TInputLine* other;
};

TEST(Label, HotLetterAndClickFocusTheLinkedControl) {
  struct TCase {
    const char* what;
    std::vector<TEvent> input;
    bool nameFocused;
    std::string otherText;
  };
  // Used only to turn a spot on the label into a screen position. Each case builds the same layout
  // afresh, so the position holds there too.
  TTwoLines probe;
  const TPoint labelAt = At(probe.label, 2, 0);
  const TCase cases[] = {
      {"Alt and the hot letter", {TEvent::Key(kbAltN)}, true, ""},
      // The focused input line takes the plain letter itself.
      {"plain letter goes to the focused input line", {TEvent::Key(KeyCodeForChar('n'))}, false, "n"},
      {"click on the label",
       {TEvent::MouseAt(evMouseDown, labelAt), TEvent::MouseAt(evMouseUp, labelAt, 0)},
       true,
       ""},
  };
  for (const auto& c : cases) {
    TTwoLines t;
    // Without this start, a case that expects the focus on the name line could pass with no input
    // handled.
    ASSERT_EQ(t.dialog->Current, t.other);
    for (const auto& e : c.input) t.h.Driver.PushEvent(e);
    t.h.Run();
    EXPECT_EQ(t.dialog->Current == t.name, c.nameFocused) << c.what;
    EXPECT_EQ(t.other->Data, c.otherText) << c.what;
  }
}

TEST(Label, IsHighlightedWhileItsControlHasTheFocus) {
  TTwoLines t;
  TPoint text = At(t.label, 2, 0);  // the 'a' after the hot letter
  EXPECT_EQ(t.h.Driver.CellAt(text.x, text.y).Attr, t.label->MapColor(1));
  t.h.Driver.PushKey(kbAltN);
  t.h.Run();
  EXPECT_EQ(t.h.Driver.CellAt(text.x, text.y).Attr, t.label->MapColor(2));
  // One cell to the left is the hot letter N, which has a colour of its own while the label is
  // highlighted.
  EXPECT_EQ(t.h.Driver.CellAt(text.x - 1, text.y).Attr, t.label->MapColor(4));
  t.h.Driver.PushKey(kbTab);
  t.h.Run();
  EXPECT_EQ(t.h.Driver.CellAt(text.x, text.y).Attr, t.label->MapColor(1));
}

TEST(StaticText, WrapsAtBlanksAndCentresMarkedLines) {
  struct TCase {
    const char* what;
    std::string text;
    int width;
    std::vector<std::string> lines;
    std::vector<bool> centred;
  };
  // In "one two three" at width 9 the ninth character is the t of "three", so the break falls back
  // to the blank after "two". The accented words before the break take exactly 10 cells but 12
  // bytes. Three CJK characters need 6 cells, so only two fit in 5. The final "e" is a separate
  // literal because it is a hex digit and would otherwise join the escape before it.
  const TCase cases[] = {
      {"fits on one line", "Hello", 10, {"Hello"}, {false}},
      {"breaks at the last blank that fits", "one two three", 9, {"one two", "three"}, {false, false}},
      {"a word longer than the line is cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}, {false, false, false}},
      {"newline starts a line, an empty one too", "a\n\nb", 5, {"a", "", "b"}, {false, false, false}},
      // Character 3 centres its line and the lines it wraps into.
      {"centred paragraph", "\x03one two\nleft", 4, {"one", "two", "left"}, {true, true, false}},
      {"about box", "\x03\n\x03Ravlok v1.0", 38, {"", "Ravlok v1.0"}, {true, true}},
      // Under a UTF-8 locale the width counts cells, not bytes.
      {"UTF-8 words fill cells",
       "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e",
       10,
       {"caf\xC3\xA9 cr\xC3\xA8me",
        "br\xC3\xBBl\xC3\xA9"
        "e"},
       {false, false}},
      {"a CJK run is cut between characters",
       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
       5,
       {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"},
       {false, false}},
  };
  TTextModeGuard mode(true);
  for (const auto& c : cases) {
    auto lines = TStaticText::WrapLines(c.text, c.width);
    // Text and centring are compared as separate lists, so a failure tells which of the two is
    // wrong.
    std::vector<std::string> texts;
    std::vector<bool> centred;
    for (const auto& l : lines) {
      texts.push_back(l.Text);
      centred.push_back(l.Centred);
    }
    EXPECT_EQ(texts, c.lines) << c.what;
    EXPECT_EQ(centred, c.centred) << c.what;
  }
}

TEST(StaticText, DrawsCentredLines) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 14), "About"));
  // The text spans columns 1 to 38 of a dialog 40 wide, so it touches the frame on both sides and
  // the whole row can be matched from edge to edge.
  auto* t = d->Insert(std::make_unique<TStaticText>(TRect(1, 1, 39, 10), "\x03\n\x03Ravlok v1.0"));
  h.Run();
  // Row 0 holds the empty centred line, so the version text is on row 1. Of the 27 spare columns
  // the odd one goes to the right, giving 14 blanks there.
  TPoint p = At(t, 0, 1);
  std::string row = h.Row(p.y);
  // 38 columns, 11 characters: 13 blanks before the text.
  EXPECT_NE(row.find("║" + std::string(13, ' ') + "Ravlok v1.0" + std::string(14, ' ') + "║"),
            std::string::npos)
      << row;
}

}  // namespace
