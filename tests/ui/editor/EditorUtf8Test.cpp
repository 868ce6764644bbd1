// The editor over UTF-8 text: steps by whole characters, columns by the
// cells characters fill, the byte limit, searching and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "support/TextModeGuard.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/Editor.h"
#include "ui/editor/EditorReserve.h"
#include "ui/widgets/Indicator.h"

using namespace ui;
using testing_support::TEditorHook;
using testing_support::TTextModeGuard;
using testing_support::TUiHarness;

namespace {

const std::string kEAcute = "\xC3\xA9";         // é, two bytes, one cell
const std::string kSun = "\xE6\x97\xA5";        // 日, three bytes, two cells
const std::string kAcute = "\xCC\x81";          // combining acute, no cell
const std::string kEmoji = "\xF0\x9F\x98\x80";  // four bytes, two cells

// The model the editor is checked against: the text as characters, each
// with its bytes and cells, from a table of its own rather than from the
// decoding and wcwidth the editor uses.
struct TModelChar {
  std::string Bytes;
  int Width;  // -1 for a tab
};

std::vector<TModelChar> Alphabet() {
  return {{"a", 1},     {"b", 1},  {" ", 1},    {"\t", -1}, {"\r\n", 1},
          {kEAcute, 1}, {kSun, 2}, {kEmoji, 2}, {kAcute, 0}};
}

// The text cut into what the cursor steps over: a CR LF, or a character
// with the combining marks after it (a mark at a line start stands alone).
std::vector<std::string> Steps(const std::string& text) {
  std::vector<std::string> steps;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = 1;
    for (const TModelChar& c : Alphabet())
      if (text.compare(i, c.Bytes.size(), c.Bytes) == 0) {
        n = c.Bytes.size();
        break;
      }
    const bool mark = text.compare(i, kAcute.size(), kAcute) == 0;
    const bool afterLineEnd = steps.empty() || steps.back() == "\r\n";
    if (mark && !afterLineEnd)
      steps.back() += text.substr(i, n);
    else
      steps.push_back(text.substr(i, n));
    i += n;
  }
  return steps;
}

int ModelWidth(const std::string& step, int col) {
  if (step[0] == '\t') return (col | 7) + 1 - col;
  if (step.compare(0, kSun.size(), kSun) == 0 || step.compare(0, kEmoji.size(), kEmoji) == 0) return 2;
  if (step.compare(0, kAcute.size(), kAcute) == 0) return 0;
  return 1;
}

// The column of byte pos in the model.
int ModelColumn(const std::string& text, size_t pos) {
  size_t lineStart = text.rfind("\r\n", pos >= 2 ? pos - 2 : std::string::npos);
  lineStart = pos < 2 || lineStart == std::string::npos ? 0 : lineStart + 2;
  if (pos >= 2 && text.compare(pos - 2, 2, "\r\n") == 0) lineStart = pos;
  int col = 0;
  for (const std::string& s : Steps(text.substr(lineStart, pos - lineStart))) col += ModelWidth(s, col);
  return col;
}

std::vector<size_t> Boundaries(const std::string& text) {
  std::vector<size_t> b{0};
  for (const std::string& s : Steps(text)) b.push_back(b.back() + s.size());
  return b;
}

TEST(EditorUtf8, MatchesAModelOfCharactersThroughRandomKeys) {
  TTextModeGuard mode(true);
  TEditorHook hook;
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 60, 12), "", 2, "Model", false));
  TEditor* e = w->Editor;
  std::string model;
  size_t cursor = 0;
  std::mt19937 rng(19);
  const std::vector<TModelChar> alphabet = Alphabet();
  for (int step = 0; step < 1500; ++step) {
    const std::vector<size_t> bounds = Boundaries(model);
    auto at = std::find(bounds.begin(), bounds.end(), cursor);
    ASSERT_NE(at, bounds.end()) << "step " << step << ": the cursor is inside a character";
    const size_t index = static_cast<size_t>(at - bounds.begin());
    const std::string before = model;
    const unsigned op = rng() % 6;
    switch (op) {
      case 0:
      case 1: {  // type a character
        const TModelChar& c = alphabet[rng() % alphabet.size()];
        if (c.Bytes == "\r\n") {
          h.Driver.PushKey(kbEnter);
        } else {
          h.Driver.PushText(c.Bytes);
        }
        model.insert(cursor, c.Bytes);
        cursor += c.Bytes.size();
        // A mark typed after a character joins it; typed elsewhere it
        // stands alone. Either way the cursor ends after it.
        break;
      }
      case 2:  // Left
        h.Driver.PushKey(kbLeft);
        if (index > 0) cursor = bounds[index - 1];
        break;
      case 3:  // Right
        h.Driver.PushKey(kbRight);
        if (index + 1 < bounds.size()) cursor = bounds[index + 1];
        break;
      case 4:  // Backspace
        h.Driver.PushKey(kbBack);
        if (index > 0) {
          model.erase(bounds[index - 1], cursor - bounds[index - 1]);
          cursor = bounds[index - 1];
        }
        break;
      case 5:  // Delete
        h.Driver.PushKey(kbDel);
        if (index + 1 < bounds.size()) model.erase(cursor, bounds[index + 1] - cursor);
        break;
    }
    h.Run();
    ASSERT_EQ(e->Text(), model) << "step " << step << " from " << testing::PrintToString(before);
    // Typing a mark right after a character makes both one step; the
    // cursor then sits after the whole of it.
    const std::vector<size_t> now = Boundaries(model);
    if (std::find(now.begin(), now.end(), cursor) == now.end())
      cursor = *std::upper_bound(now.begin(), now.end(), cursor);
    ASSERT_EQ(e->CurPtr(), cursor) << "step " << step << " op " << op << " in "
                                   << testing::PrintToString(model) << " from "
                                   << testing::PrintToString(before);
    ASSERT_EQ(e->CurPos().x, ModelColumn(model, cursor))
        << "step " << step << " in " << testing::PrintToString(model);
    if (model.size() > 400) {
      e->SetText({});
      model.clear();
      cursor = 0;
    }
  }
  EXPECT_TRUE(hook.Kinds.empty());
}

TEST(EditorUtf8, CursorAndIndicatorGoByCharactersAndColumns) {
  TTextModeGuard mode(true);
  TEditorHook hook;
  TUiHarness h;
  // a 日 é(combining) b 😀 \t x
  const std::string text = "a" + kSun + "e" + kAcute + "b" + kEmoji + "\tx";
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 60, 12), "", 2, "Cols", false));
  w->Editor->SetText(text);
  h.Run();
  struct Stop {
    size_t Pos;
    int Column;
  };
  const Stop stops[] = {
      {0, 0},   // before a
      {1, 1},   // before the wide character
      {4, 3},   // it took two columns
      {7, 4},   // e with its mark is one step and one column
      {8, 5},   // before the emoji
      {12, 7},  // two columns again
      {13, 8},  // the tab runs to column 8
      {14, 9},  // the end
  };
  for (const Stop& s : stops) {
    EXPECT_EQ(w->Editor->CurPtr(), s.Pos);
    EXPECT_EQ(w->Editor->CurPos().x, s.Column) << "at " << s.Pos;
    h.Driver.PushKey(kbRight);
    h.Run();
  }
  // The indicator shows line:column from 1.
  w->Editor->SetCurPtr(7);
  h.Run();
  EXPECT_EQ(w->Indicator->Location.x, 4);
  EXPECT_NE(h.Driver.ScreenText().find("1:5"), std::string::npos);
  // Up and Down keep the column: from after the wide character (column 3)
  // the line below is entered at its third cell, not its third byte.
  w->Editor->SetText(kSun + kSun + "\r\n" + kEAcute + kEAcute + kEAcute + kEAcute);
  w->Editor->SetCurPtr(3);
  h.Driver.PushKey(kbDown);
  h.Run();
  EXPECT_EQ(w->Editor->CurPtr(), 8u + 4u);  // after two é
  // From column 1 of the lower line, Up lands before the wide character
  // it would otherwise split.
  w->Editor->SetCurPtr(10);
  h.Driver.PushKey(kbUp);
  h.Run();
  EXPECT_EQ(w->Editor->CurPtr(), 0u);
}

TEST(EditorUtf8, BackspaceDeleteSelectionAndCopyTakeWholeCharacters) {
  TTextModeGuard mode(true);
  TEditorHook hook;
  TUiHarness h;
  auto clip = std::make_unique<TEditor>(hook.Share, TRect(0, 0, 10, 2), nullptr, nullptr, nullptr);
  hook.Share.Clipboard = clip.get();
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 60, 12), "", 2, "Del", false));
  TEditor* e = w->Editor;
  struct Row {
    const char* What;
    std::string Text;
    size_t Cursor;
    uint16_t Key;
    std::string Want;
  };
  const Row rows[] = {
      {"Backspace after e acute takes both its bytes", "caf" + kEAcute, 5, kbBack, "caf"},
      {"Backspace after a CJK character takes its three", "a" + kSun, 4, kbBack, "a"},
      {"Backspace after a letter with a mark takes both", "xe" + kAcute, 4, kbBack, "x"},
      {"Delete before an emoji takes its four bytes", kEmoji + "z", 0, kbDel, "z"},
      {"Delete before a letter with a mark takes both", "e" + kAcute + "z", 0, kbDel, "z"},
  };
  for (const Row& r : rows) {
    e->SetText(r.Text);
    e->SetCurPtr(r.Cursor);
    h.Driver.PushKey(r.Key);
    h.Run();
    EXPECT_EQ(e->Text(), r.Want) << r.What;
  }
  // Shift-Right selects whole characters; Ctrl-Ins copies them.
  e->SetText(kSun + "e" + kAcute + "x");
  e->SetCurPtr(0);
  h.Driver.PushKey(kbRight, kbShift);
  h.Driver.PushKey(kbRight, kbShift);
  h.Driver.PushKey(kbCtrlIns);
  h.Run();
  EXPECT_EQ(clip->Text(), kSun + "e" + kAcute);
  // Typing replaces the selection with the typed character.
  e->SetSelect(0, 3, false);
  h.Driver.PushText(kEAcute);
  h.Run();
  EXPECT_EQ(e->Text(), kEAcute + "e" + kAcute + "x");
  h.App->Desktop->Destroy(w);
}

TEST(EditorUtf8, TheByteLimitRefusesACharacterThatDoesNotFitWhole) {
  TTextModeGuard mode(true);
  TEditorHook hook;
  TUiHarness h;
  const size_t max = TEditorReserve::MaxBufferSize;
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 60, 12), "", 2, "Full", false));
  w->Editor->SetText(std::string(max - 2, 'z'));
  w->Editor->SetCurPtr(max - 2);
  // Three bytes do not fit into two: nothing of the character goes in.
  h.Driver.PushText(kSun);
  h.Run();
  EXPECT_EQ(hook.Count(edOutOfMemory), 1);
  EXPECT_EQ(w->Editor->TextLength(), max - 2);
  // Two bytes do.
  h.Driver.PushText(kEAcute);
  h.Run();
  EXPECT_EQ(w->Editor->TextLength(), max);
  EXPECT_EQ(w->Editor->GetText(max - 2, max), kEAcute);
}

TEST(EditorUtf8, FindsNonAsciiWordsInEitherCase) {
  TTextModeGuard mode(true);
  struct Row {
    const char* What;
    std::string Find;
    uint16_t Options;
    std::string Found;  // the selected text, empty when not found
  };
  const std::string text =
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e, caf\xC3\xA9s et e" +
      kAcute + "t\xC3\xA9 " + kSun;
  const Row rows[] = {
      {"an exact non-ASCII word",
       "br\xC3\xBBl\xC3\xA9"
       "e",
       efCaseSensitive,
       "br\xC3\xBBl\xC3\xA9"
       "e"},
      {"upper case finds lower without the case option",
       "BR\xC3\x9BL\xC3\x89"
       "E",
       0,
       "br\xC3\xBBl\xC3\xA9"
       "e"},
      {"upper case is no match with the case option",
       "BR\xC3\x9BL\xC3\x89"
       "E",
       efCaseSensitive, ""},
      {"a whole word is not found inside another", "caf\xC3\xA9", efWholeWordsOnly, ""},
      {"accented letters are part of words", "caf\xC3\xA9s", efWholeWordsOnly, "caf\xC3\xA9s"},
      {"a letter is not found without its mark", "et e", efCaseSensitive, ""},
      {"with its mark it is", "e" + kAcute + "t", efCaseSensitive, "e" + kAcute + "t"},
      {"a CJK character", kSun, 0, kSun},
  };
  for (const Row& r : rows) {
    TEditorHook hook;
    auto e = std::make_unique<TEditor>(hook.Share, TRect(0, 0, 40, 5), nullptr, nullptr, nullptr);
    e->SetText(text);
    const bool found = e->Search(r.Find, r.Options);
    EXPECT_EQ(found, !r.Found.empty()) << r.What;
    if (found) {
      EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), r.Found) << r.What;
    }
  }
}

TEST(EditorUtf8, DrawsCharactersInTheirCells) {
  TEditorHook hook;
  const std::string text = "a" + kSun + "e" + kAcute + "\x1B[2J" + kEAcute;
  {
    TTextModeGuard mode(true);
    TUiHarness h;
    auto* w = h.App->Desktop->Insert(
        std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 30, 6), "", 2, "Draw", false));
    w->Editor->SetText(text);
    h.Run();
    // Row 2 of the screen is the editor's first line, inside the frame.
    EXPECT_EQ(h.Row(2).rfind("\xE2\x95\x91"
                             "a" +
                                 kSun + "e" + kAcute + "\xE2\x86\x90[2J" + kEAcute + " ",
                             0),
              0u)
        << h.Row(2);
    // A view over the wide character's left half leaves its right half a
    // blank, not a stray tail.
    auto* cover = h.App->Desktop->Insert(std::make_unique<TView>(TRect(2, 1, 3, 2)));
    h.Run();
    EXPECT_EQ(h.Row(2).rfind("\xE2\x95\x91"
                             "a  e",
                             0),
              0u)
        << h.Row(2);
    h.App->Desktop->Destroy(cover);
    // Scrolled by one column, the wide character's right half shows as a
    // blank.
    w->Editor->ScrollTo(2, 0);
    h.Run();
    EXPECT_EQ(h.Row(2).rfind("\xE2\x95\x91 e" + kAcute + "\xE2\x86\x90", 0), 0u) << h.Row(2);
  }
  {
    // Not UTF-8: every byte is its PC glyph.
    TUiHarness h;
    TTextModeGuard mode(false);
    auto* w = h.App->Desktop->Insert(
        std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 30, 6), "", 2, "Draw", false));
    w->Editor->SetText("caf" + kEAcute);
    h.Run();
    EXPECT_EQ(h.Row(2).rfind("\xE2\x95\x91"
                             "caf\xE2\x94\x9C\xE2\x8C\x90 ",
                             0),
              0u)
        << h.Row(2);
    w->Editor->SetCurPtr(5);
    h.Driver.PushText("\xC3\xA9");  // typed é arrives as PC byte 0x82
    h.Run();
    EXPECT_EQ(w->Editor->Text(), "caf" + kEAcute + "\x82");
  }
}

TEST(EditorUtf8, AClickOnTheRightHalfOfAWideCharacterPutsTheCursorBeforeIt) {
  TTextModeGuard mode(true);
  TEditorHook hook;
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 30, 6), "", 2, "Click", false));
  w->Editor->SetText("a" + kSun + "b");
  h.Run();
  const TPoint origin = w->Editor->MakeGlobal({0, 0});
  h.Driver.PushClick({origin.x + 2, origin.y});
  h.Run();
  EXPECT_EQ(w->Editor->CurPtr(), 1u);
  h.Driver.PushClick({origin.x + 3, origin.y});
  h.Run();
  EXPECT_EQ(w->Editor->CurPtr(), 4u);
}

}  // namespace
