#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/editor/EditWindow.h"

// Wrapping for display: long lines shown on as many rows as they need,
// the text, the cursor's place in it and Search as they were.
namespace {

using namespace ui;
using testing_support::TEditorHook;
using testing_support::TUiHarness;

// 400 characters of words of varying length, none longer than 9.
std::string LongLine() {
  std::string line;
  for (int i = 0; line.size() < 400; ++i) {
    if (!line.empty()) line += ' ';
    line += std::string(1 + i % 9, static_cast<char>('a' + i % 26));
  }
  return line.substr(0, 400);
}

struct EditorWrap : testing::Test {
  TEditorHook Hook;
  TUiHarness H;
  TEditWindow* W = nullptr;
  TEditor* E = nullptr;

  void Open(const std::string& text) {
    W = H.App->Desktop->Insert(
        std::make_unique<TEditWindow>(Hook.Share, TRect(0, 0, 42, 20), "", 2, "Wrap", true));
    E = W->Editor;
    E->SetText(text);
    E->SetWrap(true);
    H.Run();
  }
  // The editor's rows as the screen shows them, blanks at the end dropped.
  std::string Shown(int row) const {
    const TPoint at = E->MakeGlobal({0, row});
    std::string s = H.Cells(at.x, at.y, E->Size.x);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(EditorWrap, ALongLineBreaksAfterBlanksAndLosesNothing) {
  const std::string line = LongLine();
  Open(line + "\r\nnext");
  ASSERT_EQ(E->Size.x, 40);
  std::vector<std::string> rows;
  for (int row = 0; row < E->Size.y && Shown(row) != "next"; ++row) rows.push_back(Shown(row));
  ASSERT_LT(static_cast<int>(rows.size()), E->Size.y) << "the line's rows and then the next line";
  EXPECT_GE(rows.size(), 10u);
  std::string joined;
  for (size_t r = 0; r < rows.size(); ++r) {
    EXPECT_LE(rows[r].size(), 40u) << r;
    EXPECT_NE(rows[r].front(), ' ') << r;
    // Full: the next row's first word would not have fitted after a blank.
    if (r + 1 < rows.size()) {
      EXPECT_GT(rows[r].size() + 1 + rows[r + 1].find(' '), 40u) << r;
    }
    joined += (r ? " " : "") + rows[r];
  }
  EXPECT_EQ(joined, line) << "broken only at blanks, nothing lost";
  // Display only: the text and its lines are as they were.
  EXPECT_EQ(E->Text(), line + "\r\nnext");
  EXPECT_EQ(E->LineCount(), 2);
}

TEST_F(EditorWrap, TheCursorMovesByRowsAndStaysInTheText) {
  const std::string line = LongLine();
  Open(line + "\r\nnext");
  const int rows = static_cast<int>(Shown(0).size());
  H.Driver.PushKey(kbDown);
  H.Run();
  // One row down is the same line, one row's text further.
  EXPECT_EQ(E->LineOf(E->CurPtr()), 0);
  EXPECT_EQ(E->CurPtr(), static_cast<size_t>(rows) + 1);
  EXPECT_EQ(E->Cursor, TPoint(0, 1));
  H.Driver.PushKey(kbEnd);
  H.Run();
  // End goes to the end of the text's line, on its last row.
  EXPECT_EQ(E->CurPtr(), line.size());
  H.Driver.PushKey(kbDown);
  H.Run();
  EXPECT_EQ(E->LineOf(E->CurPtr()), 1);
}

TEST_F(EditorWrap, SearchFindsWordsAcrossAWrapPoint) {
  const std::string line = LongLine();
  Open(line);
  // The last word of the first row and the first of the second.
  const std::string first = Shown(0), second = Shown(1);
  const std::string across = first.substr(first.rfind(' ') + 1) + " " + second.substr(0, second.find(' '));
  ASSERT_TRUE(E->Search(across, 0));
  EXPECT_EQ(E->GetText(E->SelStart(), E->SelEnd()), across);
  EXPECT_EQ(E->SelStart(), line.find(across));
}

TEST_F(EditorWrap, TurnedOffTheLineIsOneRowAgain) {
  const std::string line = LongLine();
  Open(line + "\r\nnext");
  E->SetWrap(false);
  H.Run();
  EXPECT_EQ(Shown(0), line.substr(0, 40));
  EXPECT_EQ(Shown(1), "next");
  E->SetWrap(true);
  H.Run();
  EXPECT_NE(Shown(1), "next");
}

TEST_F(EditorWrap, AResizeWrapsAgainAtTheNewWidth) {
  Open(LongLine());
  const std::string before = Shown(0);
  W->ChangeBounds(TRect(0, 0, 32, 20));
  H.Run();
  EXPECT_LE(Shown(0).size(), 30u);
  EXPECT_LT(Shown(0).size(), before.size());
}

// Rows are worked out as they are reached; the end of a long text is
// where it would be had they all been counted at once.
TEST_F(EditorWrap, TheEndOfALongTextIsItsLastRow) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += std::string(99, static_cast<char>('a' + i % 26)) + "\r\n";
  text += "end";
  Open(text);
  H.Driver.PushKey(kbCtrlEnd);
  H.Run();
  EXPECT_EQ(E->CurPtr(), text.size());
  // 50 lines of three rows and the last one.
  EXPECT_EQ(E->Delta.y + E->Cursor.y, 150);
  EXPECT_EQ(Shown(E->Cursor.y), "end");
  EXPECT_EQ(Shown(E->Cursor.y - 1), std::string(19, 'x'));
  H.Driver.PushKey(kbCtrlHome);
  H.Run();
  EXPECT_EQ(Shown(0), std::string(40, 'a'));
}

// A word longer than the row is broken where the row is full.
TEST_F(EditorWrap, AWordLongerThanTheRowIsCut) {
  Open(std::string(100, 'x'));
  EXPECT_EQ(Shown(0), std::string(40, 'x'));
  EXPECT_EQ(Shown(1), std::string(40, 'x'));
  EXPECT_EQ(Shown(2), std::string(20, 'x'));
}

TEST(EditorLineColors, EachLineTakesThePaletteEntryItIsGiven) {
  TEditorHook hook;
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 42, 12), "", 2, "Colours", true));
  w->Editor->SetText("Name: value\r\n> quoted\r\nplain");
  w->Editor->LineColors = [](int line, std::string_view) {
    TEditor::TLineColors c;
    if (line == 0) c.Lead = wpNameText, c.LeadBytes = 5;
    if (line == 1) c.Text = wpQuoted1;
    return c;
  };
  w->Editor->DrawView();
  h.Run();
  const TPoint at = w->Editor->MakeGlobal({0, 0});
  const uint8_t normal = w->Editor->MapColor(wpNormalText);
  EXPECT_EQ(h.Driver.CellAt(at.x, at.y).Attr, w->Editor->MapColor(wpNameText));
  EXPECT_EQ(h.Driver.CellAt(at.x + 4, at.y).Attr, w->Editor->MapColor(wpNameText));
  EXPECT_EQ(h.Driver.CellAt(at.x + 6, at.y).Attr, normal);
  EXPECT_EQ(h.Driver.CellAt(at.x, at.y + 1).Attr, w->Editor->MapColor(wpQuoted1));
  EXPECT_EQ(h.Driver.CellAt(at.x, at.y + 2).Attr, normal);
  EXPECT_NE(w->Editor->MapColor(wpQuoted1), normal);
}

}  // namespace
