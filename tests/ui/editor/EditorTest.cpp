/*
 * Checks the editor itself: its text storage and line counting, keys, undo, selection and
 * clipboard, the size limits, searching, replacing and the view. Tests of plain text work call the
 * methods of a free-standing editor from MakeEditor; those that depend on keys, focus or drawing
 * use OpenWindow and push events through the harness. The editors of a test have a hook's share in
 * common, through which they reach the clipboard and send requests and error reports. Their text
 * lies in one reserve used by all editors, so the size of one editor can decide whether another
 * may grow.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/core/Keys.h"
#include "ui/editor/EditWindow.h"
#include "ui/editor/Editor.h"
#include "ui/editor/EditorReserve.h"

using namespace ui;
using testing_support::TEditorHook;
using testing_support::TUiHarness;

namespace {

// The editor belongs to no window and gets null for its last three constructor arguments, so it
// has to work without its companions. The caller owns it and gives its room in the reserve back by
// destroying it.
std::unique_ptr<TEditor> MakeEditor(TEditorShare& share, std::string_view text = {}) {
  auto e = std::make_unique<TEditor>(share, TRect(0, 0, 40, 10), nullptr, nullptr, nullptr);
  e->SetText(text);
  return e;
}

// Counts the CR LF pairs that lie wholly before position p, as a slow but simple reference for the
// editor's own line numbers. In "a\\r\\nb" position 2, between CR and LF, gives 0 and position 3
// gives 1. A p beyond the end is allowed.
int PairsEndingBy(const std::string& s, size_t p) {
  int n = 0;
  for (size_t i = 0; i + 2 <= p && i + 1 < s.size(); ++i) n += s[i] == '\r' && s[i + 1] == '\n';
  return n;
}

// An edit window on the harness desktop, focused, holding text with the
// cursor at `cursor`.
TEditWindow* OpenWindow(TEditorShare& share, TUiHarness& h, std::string_view text, size_t cursor,
                        bool readOnly = false) {
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(share, TRect(0, 0, 60, 12), "", 2, "Test", readOnly));
  w->Editor->SetText(text);
  w->Editor->SetCurPtr(cursor);
  h.Run();
  return w;
}

// Applies the same random edits to an editor and to a std::string and compares them after each
// edit, so a mistake shows up at the step that made it.
TEST(EditorText, MatchesAPlainStringThroughRandomEdits) {
  TEditorHook hook;
  // Two editors share the reserve, so each one's growing moves the other.
  auto a = MakeEditor(hook.Share), b = MakeEditor(hook.Share);
  std::string ma, mb;
  // A fixed seed, so that a failing step number can be reproduced.
  std::mt19937 rng(7);
  // CR and LF stand next to each other but are drawn one by one, so whole line ends, lone halves
  // and pairs split by a later edit all turn up.
  const std::string alphabet = "ab \t\r\n\r\n";
  // A position from 0 to n inclusive, since the end of the text is a valid place for the cursor.
  auto pick = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % (n + 1)); };
  for (int step = 0; step < 2000; ++step) {
    bool first = rng() % 2;
    TEditor& e = first ? *a : *b;
    std::string& m = first ? ma : mb;
    size_t p = pick(m.size());
    // About two steps in three insert, and short texts always do, so the texts tend to grow and
    // deletions have something to take.
    if (rng() % 3 != 0 || m.size() < 10) {
      std::string ins;
      for (size_t n = rng() % 40; n > 0; --n) ins += alphabet[rng() % alphabet.size()];
      // The limit keeps both texts together at 24,000 bytes or less, far below the 73,728 of the
      // reserve, so the insertion below has no reason to fail. A skipped step changes neither
      // side.
      if (m.size() + ins.size() > 12000) continue;
      e.SetCurPtr(p);
      ASSERT_TRUE(e.InsertText(ins, rng() % 2));
      m.insert(p, ins);
    } else {
      size_t q = std::min(m.size(), p + rng() % 30);
      // The range may be empty. The last argument is varied as well, because the deletion must
      // come out the same for both values.
      e.SetSelect(p, q, rng() % 2);
      e.DeleteSelect();
      m.erase(p, q - p);
    }
    ASSERT_EQ(e.Text(), m) << "step " << step;
    ASSERT_EQ(e.LineCount(), PairsEndingBy(m, m.size() + 1) + 1) << "step " << step;
    size_t probe = pick(m.size());
    ASSERT_EQ(e.LineOf(probe), PairsEndingBy(m, probe)) << "step " << step;
    int line = static_cast<int>(rng() % e.LineCount());
    size_t start = e.LinePtr(line);
    // The count alone would accept any position within the line; together with the check below,
    // that a line end stands directly before it, only the line's first position passes.
    ASSERT_EQ(PairsEndingBy(m, start), line);
    ASSERT_TRUE(start == 0 || m.compare(start - 2, 2, "\r\n") == 0);
  }
  // No edit may have led to a request or an error report.
  EXPECT_TRUE(hook.Kinds.empty());
}

TEST(EditorText, LineCountCountsTheLineAfterTheLastCrLf) {
  TEditorHook hook;
  struct TCase {
    std::string text;
    int lines;
  };
  const TCase cases[] = {
      {"", 1},              // an empty text is one line
      {"abc", 1},           // no line end
      {"abc\r\n", 2},       // the empty line after the last CR LF counts
      {"a\r\nb", 2},        //
      {"\r\n\r\n\r\n", 4},  // only line ends
      {"a\nb\rc", 1},       // a lone LF or CR ends no line
      {"a\r\r\nb", 2},      // CR CR LF is one line end
  };
  for (const auto& c : cases) {
    auto e = MakeEditor(hook.Share, c.text);
    EXPECT_EQ(e->LineCount(), c.lines) << testing::PrintToString(c.text);
  }
  // Halves of a line end inserted one after the other make one.
  auto e = MakeEditor(hook.Share, "ab");
  e->SetCurPtr(1);
  // Neither byte ends a line by itself, so the editor has to look at the neighbours of an
  // insertion and not only at the inserted text. The deletion below tests the same for a removed
  // half.
  e->InsertText("\r", false);
  e->InsertText("\n", false);
  EXPECT_EQ(e->LineCount(), 2);
  e->SetSelect(2, 3, false);  // the LF alone
  e->DeleteSelect();
  EXPECT_EQ(e->LineCount(), 1);
}

TEST(EditorText, GetTextBetweenPositionsAndInsertAtTheCursor) {
  TEditorHook hook;
  auto e = MakeEditor(hook.Share, "In Article\r\n> Hi\r\n");
  // Positions count bytes from 0 and the end is exclusive. A range that ends before it starts, as
  // 5 to 2 below, gives an empty text and no error.
  EXPECT_EQ(e->GetText(3, 10), "Article");
  EXPECT_EQ(e->GetText(12, 1000), "> Hi\r\n");  // clamped to the text
  EXPECT_EQ(e->GetText(5, 2), "");
  // Line numbers start at 0, so this is position 12, just after the first CR LF. Inserting two
  // characters then leaves the cursor at 14.
  e->SetCurPtr(e->LinePtr(1));
  ASSERT_TRUE(e->InsertText("> ", false));
  EXPECT_EQ(e->Text(), "In Article\r\n> > Hi\r\n");
  EXPECT_EQ(e->CurPtr(), 14u);
  EXPECT_FALSE(e->HasSelection());
  // The second argument decides whether the inserted text is left selected; in the call above it
  // was not.
  ASSERT_TRUE(e->InsertText("sel", true));
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "sel");
  EXPECT_TRUE(e->Modified);
}

TEST(EditorText, MapTextChangesBytesButNotTheModifiedMarkOrUndo) {
  TEditorHook hook;
  auto e = MakeEditor(hook.Share, "Hello, World!\r\n");
  e->SetCurPtr(5);
  e->InsertText("!", false);
  // The insertion set the mark. It is cleared here so that the check after MapText can tell
  // whether the mapping sets it again.
  e->SetModified(false);
  // Shifts letters by 13 within the alphabet and leaves the rest alone: n is 13, 13 + 13 = 26
  // wraps to 0 and gives a. Applied twice it restores the text, which the second MapText relies
  // on.
  auto rot13 = [](char c) -> char {
    if (c >= 'a' && c <= 'z') return static_cast<char>('a' + (c - 'a' + 13) % 26);
    if (c >= 'A' && c <= 'Z') return static_cast<char>('A' + (c - 'A' + 13) % 26);
    return c;
  };
  // The cursor stands in the middle, at 6, so the mapping has to reach the text on both sides of
  // it.
  e->MapText(rot13);
  EXPECT_EQ(e->Text(), "Uryyb!, Jbeyq!\r\n");
  EXPECT_FALSE(e->Modified);
  EXPECT_EQ(e->LineCount(), 2);
  e->MapText(rot13);
  EXPECT_EQ(e->Text(), "Hello!, World!\r\n");
  // Mapping a CR away ends a line.
  e->MapText([](char c) { return c == '\r' ? '.' : c; });
  // The LF left alone ends no line, so MapText has to count the lines anew although the length is
  // unchanged.
  EXPECT_EQ(e->LineCount(), 1);
}

// One row of the key test: the text and cursor to start from, the keys to press and the text they
// must leave. Where the cursor went is shown by a character typed at the end.
struct TKeyCase {
  const char* what;
  std::string text;
  size_t cursor;
  std::vector<TEvent> keys;
  std::string expected;
};

TEvent K(uint16_t code, uint16_t shift = 0) { return TEvent::Key(code, shift); }
TEvent Ctrl(char letter) { return TEvent::Key(CtrlKeyCode(letter), kbCtrlShift); }
// The cast keeps characters above 127 from turning negative on platforms where char is signed.
TEvent Ch(char c) { return TEvent::Key(KeyCodeForChar(static_cast<unsigned char>(c))); }

TEST(EditorKeys, EditTheTextAsAUserTypes) {
  // In the row for Up and Down, the cursor lands after "ef" in column 2, typing 1 moves it to
  // column 3, and Down then lands before the j. In the row for words, Ctrl-Right goes from 5 to 8;
  // after the bracket is typed, Ctrl-Left passes over it, as it is no part of a word, and stops at
  // "two".
  const TKeyCase cases[] = {
      {"typing inserts", "", 0, {Ch('a'), Ch('b'), Ch('c')}, "abc"},
      {"Enter splits the line", "ab", 1, {K(kbEnter)}, "a\r\nb"},
      {"Backspace at a line start joins", "a\r\nb", 3, {K(kbBack)}, "ab"},
      {"Del at a line end joins", "a\r\nb", 1, {K(kbDel)}, "ab"},
      {"Ctrl-Y deletes the line", "one\r\ntwo\r\nthree", 6, {Ctrl('Y')}, "one\r\nthree"},
      {"Ctrl-T deletes a word", "one two", 0, {Ctrl('T')}, "two"},
      {"Ctrl-Q Y deletes to the line end", "one two\r\nx", 3, {Ctrl('Q'), Ch('y')}, "one\r\nx"},
      {"Ctrl-Q H deletes to the line start", "one two", 4, {Ctrl('Q'), Ctrl('H')}, "two"},
      {"Ins switches to overwrite", "abc", 0, {K(kbIns), Ch('X'), Ch('Y')}, "XYc"},
      {"overwrite does not eat the line end", "a\r\nb", 1, {K(kbIns), Ch('X')}, "aX\r\nb"},
      {"Tab is a character", "ab", 1, {K(kbTab)}, "a\tb"},
      {"Ctrl-O turns on auto-indent", "  x", 3, {Ctrl('O'), K(kbEnter), Ch('y')}, "  x\r\n  y"},
      {"Ctrl-Q R goes to the text start", "ab\r\ncd", 6, {Ctrl('Q'), Ch('r'), Ch('X')}, "Xab\r\ncd"},
      {"Ctrl-Q C goes to the text end", "ab\r\ncd", 0, {Ctrl('Q'), Ch('c'), Ch('X')}, "ab\r\ncdX"},
      {"Ctrl-PgUp goes to the text start", "ab\r\ncd", 6, {K(kbCtrlPgUp), Ch('X')}, "Xab\r\ncd"},
      {"Ctrl-End goes to the text end", "ab\r\ncd", 0, {K(kbCtrlEnd), Ch('X')}, "ab\r\ncdX"},
      {"Home and End", "abc", 1, {K(kbEnd), Ch('1'), K(kbHome), Ch('0')}, "0abc1"},
      {"Up and Down keep the column",
       "abcd\r\nef\r\nghij",
       2,
       {K(kbDown), Ch('1'), K(kbDown), Ch('2')},
       "abcd\r\nef1\r\nghi2j"},
      {"Left steps over a line end at once", "a\r\nb", 3, {K(kbLeft), Ch('X')}, "aX\r\nb"},
      {"Ctrl-Left and Ctrl-Right by words",
       "one two three",
       5,
       {K(kbCtrlRight), Ch('['), K(kbCtrlLeft), Ch(']')},
       "one ]two [three"},
      {"WordStar ^S ^D ^E ^X",
       "ab\r\ncd",
       0,
       {Ctrl('D'), Ctrl('X'), Ch('1'), Ctrl('E'), Ctrl('S'), Ch('2')},
       "a2b\r\nc1d"},
  };
  for (const auto& c : cases) {
    TEditorHook hook;
    TUiHarness h;
    // A new window for each row, because overwrite and auto-indent would otherwise stay on for the
    // rows after it.
    TEditWindow* w = OpenWindow(hook.Share, h, c.text, c.cursor);
    for (const auto& k : c.keys) h.Driver.PushEvent(k);
    h.Run();
    EXPECT_EQ(w->Editor->Text(), c.expected) << c.what;
  }
}

// Typing and backspacing without a cursor movement count as one change. In the second row the keys
// leave "x", and a single undo brings back "xyz", including the two older characters. Home ends
// such a run, so in the fourth row only the b is taken back.
TEST(EditorUndo, TakesBackTheLastChange) {
  struct TCase {
    const char* what;
    std::string text;
    size_t cursor;
    std::vector<TEvent> keys;
    std::string afterUndo;
  };
  const TCase cases[] = {
      {"typed text", "xy", 2, {Ch('a'), Ch('b')}, "xy"},
      {"typing and backspacing into older text", "xyz", 3, {Ch('a'), K(kbBack), K(kbBack), K(kbBack)}, "xyz"},
      {"a deleted line", "one\r\ntwo\r\n", 0, {Ctrl('Y')}, "one\r\ntwo\r\n"},
      {"only the typing after the cursor moved", "xy", 2, {Ch('a'), K(kbHome), Ch('b')}, "xya"},
      {"Ctrl-U undoes too", "xy", 2, {Ch('a'), Ctrl('U'), Ch('b')}, "xy"},
      {"a second undo is no redo", "xy", 2, {Ch('a'), Ctrl('U')}, "xy"},
  };
  for (const auto& c : cases) {
    TEditorHook hook;
    TUiHarness h;
    TEditWindow* w = OpenWindow(hook.Share, h, c.text, c.cursor);
    for (const auto& k : c.keys) h.Driver.PushEvent(k);
    // The undo under test comes after the row's own keys. Where those already hold a Ctrl-U, this
    // is a second undo, which must not bring the text back.
    h.Driver.PushKey(kbCtrlBack);
    h.Run();
    EXPECT_EQ(w->Editor->Text(), c.afterUndo) << c.what;
  }
  // The clipboard keeps no undo.
  TEditorHook hook;
  auto e = MakeEditor(hook.Share, "xy");
  // Switched off before the insertion, so Undo has nothing to take back and must leave the text as
  // it is.
  e->CanUndo = false;
  e->SetCurPtr(2);
  e->InsertText("a", false);
  e->Undo();
  EXPECT_EQ(e->Text(), "xya");
}

TEST(EditorSelection, ShiftMovesSelectAndTheClipboardCopiesCutsAndPastes) {
  TEditorHook hook;
  TUiHarness h;
  auto clip = MakeEditor(hook.Share);
  hook.Share.Clipboard = clip.get();
  TEditWindow* w = OpenWindow(hook.Share, h, "alpha beta\r\ngamma", 0);
  TEditor* e = w->Editor;

  for (int i = 0; i < 5; ++i) h.Driver.PushKey(kbRight, kbShift);
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "alpha");
  h.Driver.PushKey(kbLeft, kbShift);  // the cursor end moves back
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "alph");

  h.Driver.PushKey(kbCtrlIns);  // copy
  h.Run();
  EXPECT_EQ(clip->Text(), "alph");
  // A copy leaves its text selected in the clipboard's editor; that selection is what later checks
  // look at.
  EXPECT_EQ(clip->GetText(clip->SelStart(), clip->SelEnd()), "alph");

  h.Driver.PushKey(kbCtrlPgDn);
  h.Driver.PushKey(kbShiftIns);  // paste at the end
  h.Run();
  EXPECT_EQ(e->Text(), "alpha beta\r\ngammaalph");

  // Shift+End and Shift+Right select up to and over the line end; Shift-Del
  // cuts it.
  e->SetCurPtr(6);
  // Shift-End goes from 6 to 10 and selects "beta"; Shift-Right then takes CR and LF in one step
  // to 12. Stopping between them would split the line end.
  h.Driver.PushKey(kbEnd, kbShift);
  h.Driver.PushKey(kbRight, kbShift);
  h.Driver.PushKey(kbShiftDel);
  h.Run();
  EXPECT_EQ(e->Text(), "alpha gammaalph");
  // Compares the clipboard's selection and not its whole text, so what an earlier copy left there
  // does not matter.
  EXPECT_EQ(clip->GetText(clip->SelStart(), clip->SelEnd()), "beta\r\n");

  // Typing replaces a selection; Ctrl-Del clears one without the clipboard.
  e->SetSelect(0, 5, false);
  h.Driver.PushText("A");
  h.Run();
  EXPECT_EQ(e->Text(), "A gammaalph");
  e->SetSelect(1, 7, false);
  // Removes the space and "gamma", positions 1 to 7. The clipboard must still hold the earlier cut
  // afterwards.
  h.Driver.PushKey(kbCtrlDel);
  h.Run();
  EXPECT_EQ(e->Text(), "Aalph");
  EXPECT_EQ(clip->GetText(clip->SelStart(), clip->SelEnd()), "beta\r\n");

  // Ctrl-K B: plain movement keys extend until Ctrl-K H.
  e->SetCurPtr(0);
  h.Driver.PushEvent(Ctrl('K'));
  h.Driver.PushText("b");
  // No Shift here: after Ctrl-K B the plain arrows extend the selection from 0 to 2.
  h.Driver.PushKey(kbRight);
  h.Driver.PushKey(kbRight);
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "Aa");
  h.Driver.PushEvent(Ctrl('K'));
  h.Driver.PushText("h");
  h.Driver.PushKey(kbRight);
  // Ctrl-K H also ends the extending, so this last arrow only moves the cursor and selects
  // nothing.
  h.Run();
  EXPECT_FALSE(e->HasSelection());
  h.App->Desktop->Destroy(w);
}

TEST(EditorLimit, AnInsertionThatDoesNotFitReportsAndChangesNothing) {
  TEditorHook hook;
  const size_t max = TEditorReserve::MaxBufferSize;
  // Twenty bytes short of the limit. With ten of them selected, a replacement may be at most 30
  // bytes long: max - 20 - 10 + 30 is exactly max.
  auto e = MakeEditor(hook.Share, std::string(max - 20, 'x'));
  e->SetModified(false);
  e->SetSelect(100, 110, false);
  const std::string before = e->Text();

  // Replacing the ten selected bytes by 31 would give max + 1.
  EXPECT_FALSE(e->InsertText(std::string(31, 'y'), false));
  // The size has to be checked before the selection is removed. Otherwise a refused insertion
  // would already have cost the user the ten selected bytes.
  EXPECT_EQ(hook.Kinds, std::vector<uint16_t>{edOutOfMemory});
  EXPECT_EQ(e->Text(), before);
  EXPECT_EQ(e->SelStart(), 100u);
  EXPECT_EQ(e->SelEnd(), 110u);
  EXPECT_FALSE(e->Modified);

  // Exactly the limit fits.
  EXPECT_TRUE(e->InsertText(std::string(30, 'y'), false));
  EXPECT_EQ(e->TextLength(), max);

  // A typed character past it is refused the same way.
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(0, 0, 60, 12), "", 2, "Full", false));
  e.reset();  // give its room back
  w->Editor->SetText(std::string(max, 'z'));
  // Drops the reports from the first half, so that the count below covers just the two keys.
  hook.Kinds.clear();
  h.Driver.PushText("a");
  h.Driver.PushKey(kbEnter);
  h.Run();
  // One report for the character and one for Enter, as each is refused separately.
  EXPECT_EQ(hook.Count(edOutOfMemory), 2);
  EXPECT_EQ(w->Editor->TextLength(), max);
  // A text too large for any editor is refused whole.
  hook.Kinds.clear();
  EXPECT_FALSE(w->Editor->SetText(std::string(max + 1, 'z')));
  EXPECT_EQ(hook.Kinds, std::vector<uint16_t>{edOutOfMemory});
}

TEST(EditorReserve, IsSharedByAllEditors) {
  TEditorHook hook;
  TEditorReserve& reserve = TEditorReserve::Shared();
  // The reserve is common to the whole program, so the test compares with the use it found and
  // does not expect zero.
  const size_t base = reserve.Used();
  auto a = MakeEditor(hook.Share, std::string(60000, 'a'));
  auto b = MakeEditor(hook.Share, "b");
  b->SetCurPtr(1);
  // 60,000 + 14,000 is more than the whole reserve of 73,728.
  EXPECT_FALSE(b->InsertText(std::string(14000, 'x'), false));
  EXPECT_EQ(hook.Kinds, std::vector<uint16_t>{edOutOfMemory});
  EXPECT_EQ(b->Text(), "b");
  // 60,000 + 10,001 bytes fit, and the 2,000 added to the first below make 72,001, still within
  // the reserve.
  EXPECT_TRUE(b->InsertText(std::string(10000, 'x'), false));
  // Growing the first moves the second's text; it must come through whole.
  a->SetCurPtr(0);
  EXPECT_TRUE(a->InsertText(std::string(2000, 'A'), false));
  // Compared with == inside EXPECT_TRUE, so that a failure does not print tens of thousands of
  // characters.
  EXPECT_TRUE(b->Text() == "b" + std::string(10000, 'x'));
  EXPECT_TRUE(a->Text() == std::string(2000, 'A') + std::string(60000, 'a'));
  // Once the first is gone its room is free for the other.
  a.reset();
  // The second now holds 50,001 bytes, which would not have fitted beside the 62,000 of the first.
  EXPECT_TRUE(b->InsertText(std::string(40000, 'y'), false));
  b.reset();
  // Destroying an editor must return all its room, including what it gained by growing.
  EXPECT_EQ(reserve.Used(), base);
  EXPECT_EQ(reserve.Size(), 73728u);
}

TEST(EditorSearch, FindsThroughTheHookWithItsOptions) {
  struct TCase {
    const char* what;
    std::string find;
    uint16_t options;
    long expectedStart;  // -1: not found
  };
  // "cat" occurs at 3 as the end of "concat", at 7 with a capital and at 16 as a word in lower
  // case, so each combination of options in the table has a different first match.
  const std::string text = "concat Cat\r\nthe cat sat";
  const TCase cases[] = {
      {"any case by default", "cat", 0, 3},
      {"case sensitive", "Cat", efCaseSensitive, 7},
      {"whole words skip a word's part", "cat", efWholeWordsOnly, 7},
      {"whole words and case", "cat", efWholeWordsOnly | efCaseSensitive, 16},
      {"not found", "dog", 0, -1},
  };
  for (const auto& c : cases) {
    // Plays the user filling in the Find dialog; other requests are only acknowledged, but the
    // hook still records them.
    TEditorHook hook([&](uint16_t kind, void* info) -> uint16_t {
      if (kind != edFind) return cmOK;
      auto* rec = static_cast<TFindDialogRec*>(info);
      rec->Find = c.find;
      rec->Options = c.options;
      return cmOK;
    });
    auto e = MakeEditor(hook.Share, text);
    e->ExecCommand(cmFind);
    if (c.expectedStart < 0) {
      EXPECT_EQ(hook.Kinds, (std::vector<uint16_t>{edFind, edSearchFailed})) << c.what;
      // A failed search must leave the cursor where it was.
      EXPECT_EQ(e->CurPtr(), 0u) << c.what;
    } else {
      EXPECT_EQ(hook.Kinds, std::vector<uint16_t>{edFind}) << c.what;
      EXPECT_EQ(e->SelStart(), static_cast<size_t>(c.expectedStart)) << c.what;
      EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()).size(), c.find.size()) << c.what;
    }
  }
  // Search again goes on from the match, and keeps the options.
  TEditorHook hook([](uint16_t kind, void* info) -> uint16_t {
    if (kind == edFind) static_cast<TFindDialogRec*>(info)->Find = "cat";
    return cmOK;
  });
  auto e = MakeEditor(hook.Share, text);
  e->ExecCommand(cmFind);
  EXPECT_EQ(e->SelStart(), 3u);
  // The search goes on behind the current match, otherwise it would find the one at 3 again. The
  // hook is not asked for the text a second time; after 16 nothing is left and the failure is
  // reported once.
  e->ExecCommand(cmSearchAgain);
  EXPECT_EQ(e->SelStart(), 7u);
  e->ExecCommand(cmSearchAgain);
  EXPECT_EQ(e->SelStart(), 16u);
  e->ExecCommand(cmSearchAgain);
  EXPECT_EQ(hook.Count(edSearchFailed), 1);
  // A cancelled Find searches nothing.
  hook.Answer([](uint16_t, void*) -> uint16_t { return cmCancel; });
  e->SetCurPtr(0);
  // The text still holds a "cat", so a search made in spite of the cancel would move the cursor.
  e->ExecCommand(cmFind);
  EXPECT_EQ(e->CurPtr(), 0u);
}

TEST(EditorReplace, ReplacesAllOrAsksEachTime) {
  struct TCase {
    const char* what;
    uint16_t options;
    std::vector<uint16_t> prompts;  // answers to edReplacePrompt, in turn
    std::string expected;
  };
  const TCase cases[] = {
      {"replace all without asking", efReplaceAll, {}, "bb-bb-bb"},
      {"only the first without replace all", 0, {}, "bb-a-a"},
      {"asking: yes, no, yes", efReplaceAll | efPromptOnReplace, {cmYes, cmNo, cmYes}, "bb-a-bb"},
      {"asking: cancel stops", efReplaceAll | efPromptOnReplace, {cmYes, cmCancel}, "bb-a-a"},
  };
  for (const auto& c : cases) {
    // Counts the prompts answered so far in this row. The hook changes it by reference, and a
    // prompt beyond the list gets cmCancel, so an unexpected question ends the replacing and
    // cannot read past the end.
    size_t next = 0;
    TEditorHook hook([&](uint16_t kind, void* info) -> uint16_t {
      if (kind == edReplace) {
        auto* rec = static_cast<TReplaceDialogRec*>(info);
        rec->Find = "a";
        rec->Replace = "bb";  // holds no "a": the loop must still end
        rec->Options = c.options;
        return cmOK;
      }
      if (kind == edReplacePrompt)
        return next < c.prompts.size() ? c.prompts[next++] : static_cast<uint16_t>(cmCancel);
      return cmOK;
    });
    auto e = MakeEditor(hook.Share, "a-a-a");
    e->ExecCommand(cmReplace);
    EXPECT_EQ(e->Text(), c.expected) << c.what;
    // Running out of matches after a replacement is the normal end and must not be reported as a
    // failed search.
    EXPECT_EQ(hook.Count(edSearchFailed), 0) << c.what;
  }
  // A replacement that contains the text searched for still ends.
  TEditorHook hook([](uint16_t kind, void* info) -> uint16_t {
    if (kind == edReplace) *static_cast<TReplaceDialogRec*>(info) = {"a", "aa", efReplaceAll};
    return cmOK;
  });
  auto e = MakeEditor(hook.Share, "a a");
  // The search has to go on behind the inserted "aa". Starting within it would find its own a
  // again and never finish.
  e->ExecCommand(cmReplace);
  EXPECT_EQ(e->Text(), "aa aa");
}

TEST(EditorView, HiddenWhileLoadingThenShownAtTheStart) {
  TEditorHook hook;
  TUiHarness h;
  TEditWindow* w = OpenWindow(hook.Share, h, "", 0);
  TEditor* e = w->Editor;
  // Loads the text in many small pieces while the editor is hidden, and checks that showing it
  // again restores both the picture and the focus.
  e->Hide();
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(e->InsertText("line " + std::to_string(i) + "\r\n", false));
  // The insertions leave the cursor behind the last line, so it goes back to the start before the
  // editor is shown.
  e->ExecCommand(cmTextStart);
  // Text put in by loading should not count as a change made by the user.
  e->SetModified(false);
  e->Show();
  h.Run();
  // Thirty line ends make 31 lines, the last one empty.
  EXPECT_EQ(e->LineCount(), 31);
  EXPECT_TRUE(h.Row(2).find("line 0") != std::string::npos) << h.Row(2);
  EXPECT_TRUE(h.Row(3).find("line 1") != std::string::npos) << h.Row(3);
  EXPECT_EQ(h.App->Desktop->Current, w);
  EXPECT_EQ(w->Current, e);  // the focus came back with it
  // The view follows the cursor to the end.
  h.Driver.PushKey(kbCtrlPgDn);
  h.Run();
  EXPECT_TRUE(h.Row(11).find("line 29") != std::string::npos ||
              h.Row(10).find("line 29") != std::string::npos)
      << h.Driver.ScreenText();
}

}  // namespace
