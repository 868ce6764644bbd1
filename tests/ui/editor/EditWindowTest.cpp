/*
 * Drives editor windows on a simulated screen and checks what a user would see or hear: text,
 * selection, colours, tones, titles, scroll positions and enabled commands. Open puts a window on
 * the harness desktop, fills its editor and runs the loop; a test then queues keys, mouse events
 * or commands on the driver and calls Run to have them handled before it looks at the result. A
 * TEditorHook supplies the share that the editors have in common, answers their requests and
 * records the kinds it was asked for. It is declared ahead of the harness, so it is destroyed
 * after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "support/UiHarness.h"
#include "ui/core/Desktop.h"
#include "ui/editor/EditWindow.h"
#include "ui/widgets/Indicator.h"
#include "ui/widgets/ScrollBar.h"

using namespace ui;
using testing_support::TEditorHook;
using testing_support::TUiHarness;

namespace {

// Turned off at the start of the focus test, so that one of these found enabled later must have
// been enabled by an editor.
const TCommandSet kEditorCommands{cmCut, cmCopy, cmPaste, cmUndo, cmClear, cmFind, cmSearchAgain};

// Desktop row 0 is screen row 1; the window's interior starts one further in.
TEditWindow* Open(TEditorShare& share, TUiHarness& h, std::string_view text, bool readOnly,
                  TRect bounds = TRect(0, 0, 60, 12)) {
  auto* w =
      h.App->Desktop->Insert(std::make_unique<TEditWindow>(share, bounds, "", 2, "Article 57", readOnly));
  // The text goes in after the window is on the desktop, and Run then lets the screen catch up.
  // The desktop owns the window; the returned pointer is good only until the window is destroyed.
  w->Editor->SetText(text);
  h.Run();
  return w;
}

TEST(EditWindow, ReadOnlyRefusesTypingWithAToneAndKeepsCopyAndFind) {
  TEditorHook hook([](uint16_t kind, void* info) -> uint16_t {
    // The hook stands in for the dialog: it fills the caller's record through the untyped pointer,
    // and the cmOK below accepts it. The cast is valid only for edFind, hence the test of kind.
    if (kind == edFind) static_cast<TFindDialogRec*>(info)->Find = "body";
    return cmOK;
  });
  TUiHarness h;
  auto clip = std::make_unique<TEditor>(hook.Share, TRect(0, 0, 10, 5), nullptr, nullptr, nullptr);
  hook.Share.Clipboard = clip.get();
  TEditWindow* w = Open(hook.Share, h, "Subject: x\r\n\r\nbody text", true);
  TEditor* e = w->Editor;

  h.Driver.PushText("ab");
  h.Driver.PushKey(kbTab);
  h.Run();
  EXPECT_EQ(e->Text(), "Subject: x\r\n\r\nbody text");
  EXPECT_FALSE(e->Modified);
  // One tone for each of a, b and Tab. This is an ASSERT because the next line indexes the list.
  ASSERT_EQ(h.Driver.Tones().size(), 3u);
  EXPECT_EQ(h.Driver.Tones()[0], (std::pair<int, int>{300, 50}));

  // Moving and selecting with Shift work; copy puts the selection on the clipboard.
  h.Driver.PushKey(kbEnd, kbShift);
  // Shift-End from position 0 selects the ten characters up to the first line end, and that is
  // what the copy must deliver.
  h.Driver.PushKey(kbCtrlIns);
  h.Run();
  EXPECT_EQ(clip->Text(), "Subject: x");
  // Find and search again work through the hook.
  h.Driver.PushCommand(cmFind);
  // The search starts from the cursor at 10 and finds "body" at 14, leaving the match selected. It
  // occurs only once, so the search again below has to report edSearchFailed.
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "body");
  h.Driver.PushCommand(cmSearchAgain);
  h.Run();
  EXPECT_EQ(hook.Count(edSearchFailed), 1);
  // Enter, Backspace and Del change nothing and do not beep.
  h.Driver.ClearTones();
  h.Driver.PushKey(kbEnter);
  h.Driver.PushKey(kbBack);
  h.Driver.PushKey(kbDel);
  h.Run();
  EXPECT_EQ(e->Text(), "Subject: x\r\n\r\nbody text");
  EXPECT_TRUE(h.Driver.Tones().empty());
}

TEST(EditWindow, ReadOnlyEditorCommandsDoNothing) {
  const uint16_t commands[] = {cmCut,         cmPaste,      cmUndo,       cmClear,  cmNewLine, cmBackSpace,
                               cmDelChar,     cmDelWord,    cmDelStart,   cmDelEnd, cmDelLine, cmInsMode,
                               cmStartSelect, cmHideSelect, cmIndentMode, cmReplace};
  // A new hook, harness and window for each command, so a mode switched on by one cannot hide or
  // cause a failure in the next. The command number is printed with a failure because the loop
  // gives no other clue.
  for (uint16_t command : commands) {
    TEditorHook hook([](uint16_t, void*) -> uint16_t { return cmOK; });
    TUiHarness h;
    auto clip = std::make_unique<TEditor>(hook.Share, TRect(0, 0, 10, 5), nullptr, nullptr, nullptr);
    // Passing true leaves the inserted text selected, so a paste would have something to insert
    // and a cut would have something to overwrite.
    clip->InsertText("pasted", true);
    hook.Share.Clipboard = clip.get();
    TEditWindow* w = Open(hook.Share, h, "one two\r\nthree", true);
    TEditor* e = w->Editor;
    // Selects "two", so that cut, clear and the deleting commands would have a visible effect if
    // they were let through.
    e->SetSelect(4, 7, false);
    h.Driver.PushCommand(command);
    h.Run();
    EXPECT_EQ(e->Text(), "one two\r\nthree") << command;
    EXPECT_EQ(e->SelStart(), 4u) << command;
    EXPECT_EQ(e->SelEnd(), 7u) << command;
    EXPECT_FALSE(e->Overwrite) << command;
    EXPECT_FALSE(e->AutoIndent) << command;
    EXPECT_EQ(clip->Text(), "pasted") << command;
    // No request reached the hook, so cmReplace was stopped before it could ask for its texts.
    EXPECT_TRUE(hook.Kinds.empty()) << command;
  }
}

TEST(EditWindow, EditorOffersItsCommandsOnlyWhileFocused) {
  struct TState {
    bool cut, copy, paste, clear, replace, find, searchAgain;
  };
  // Takes a fresh snapshot of the command set. The calls go through the class and not a view, so
  // the answer holds for the whole program and changes with the focus.
  auto state = [] {
    return TState{TView::CommandEnabled(cmCut),        TView::CommandEnabled(cmCopy),
                  TView::CommandEnabled(cmPaste),      TView::CommandEnabled(cmClear),
                  TView::CommandEnabled(cmReplace),    TView::CommandEnabled(cmFind),
                  TView::CommandEnabled(cmSearchAgain)};
  };
  TEditorHook hook;
  TUiHarness h;
  TView::DisableCommands(kEditorCommands);  // as the application does at start-up
  auto clip = std::make_unique<TEditor>(hook.Share, TRect(0, 0, 10, 5), nullptr, nullptr, nullptr);
  clip->InsertText("clip", true);
  hook.Share.Clipboard = clip.get();

  TEditWindow* w = Open(hook.Share, h, "some text", false);
  TState s = state();
  EXPECT_TRUE(s.find && s.searchAgain && s.replace && s.paste);
  EXPECT_FALSE(s.cut || s.copy || s.clear);  // nothing selected yet
  w->Editor->SetSelect(0, 4, false);
  // Read without running the loop first: SetSelect itself has to bring the command set up to date.
  s = state();
  EXPECT_TRUE(s.cut && s.copy && s.clear);

  // Read-only: cut, paste, clear and replace go; copy, find and search again stay.
  TEditWindow* r = Open(hook.Share, h, "read only", true);
  r->Editor->SetSelect(0, 4, false);
  // The window opened last has the focus, so the set now describes the read-only editor although
  // the editable one is still open behind it.
  s = state();
  EXPECT_FALSE(s.cut || s.paste || s.clear || s.replace);
  EXPECT_TRUE(s.copy && s.find && s.searchAgain);

  // MakeEditable brings them back at once.
  r->MakeEditable();
  s = state();
  EXPECT_TRUE(s.cut && s.paste && s.clear && s.replace && s.copy);

  // Without a focused editor every one of them is off.
  h.App->Desktop->Destroy(r);
  h.App->Desktop->Destroy(w);
  // Both windows are gone by now, so no editor is left to take the focus.
  h.Run();
  s = state();
  EXPECT_FALSE(s.cut || s.copy || s.paste || s.clear || s.replace || s.find || s.searchAgain);
}

TEST(EditWindow, ReadOnlyIsGrayWithItsOwnSelectionColourAndMakeEditableTurnsItBlue) {
  TEditorHook hook;
  TUiHarness h;
  TRect left(0, 0, 30, 8), right(32, 0, 62, 8);
  // The blue window is opened first so that the gray one ends up focused; the typing at the end of
  // the test relies on that.
  TEditWindow* blue = Open(hook.Share, h, "abcd", false, right);
  TEditWindow* gray = Open(hook.Share, h, "abcd", true, left);
  // Selects "ab" in both windows. Columns 1 and 33 therefore show selected text, while columns 3
  // and 35 show the unselected c.
  blue->Editor->SetSelect(0, 2, false);
  gray->Editor->SetSelect(0, 2, false);
  h.Run();
  // Row 2, column 1 is the first character of the left window; 33 of the right.
  auto attr = [&](int x) { return h.Driver.CellAt(x, 2).Attr; };
  EXPECT_EQ(gray->Palette, TWindowPalette::Gray);
  EXPECT_EQ(blue->Palette, TWindowPalette::Blue);
  EXPECT_NE(attr(3), attr(35));  // plain text differs between gray and blue
  // The two kinds of window take their selection colour from different palette entries:
  // wpScrollArrows when read-only, wpSelectedText when editable.
  EXPECT_EQ(attr(1), gray->Editor->MapColor(wpScrollArrows));
  EXPECT_EQ(attr(33), blue->Editor->MapColor(wpSelectedText));

  gray->MakeEditable();
  // The colours are compared on the screen, so the window has to be redrawn before the cells are
  // read again.
  h.Run();
  EXPECT_EQ(gray->Palette, TWindowPalette::Blue);
  EXPECT_FALSE(gray->ReadOnly());
  EXPECT_EQ(attr(3), attr(35));
  EXPECT_EQ(attr(1), attr(33));
  h.Driver.PushText("X");
  h.Run();
  EXPECT_EQ(gray->Editor->Text(), "Xcd");  // typing replaces the selection
  EXPECT_TRUE(h.Driver.Tones().empty());
}

TEST(EditWindow, TitleIsGivenOneAndClipboardShowsClipboard) {
  TEditorHook hook;
  TUiHarness h;
  TEditWindow* w = Open(hook.Share, h, "", false);
  EXPECT_TRUE(h.Row(1).find(" Article 57 ") != std::string::npos) << h.Row(1);
  auto* clip = h.App->Desktop->Insert(
      std::make_unique<TEditWindow>(hook.Share, TRect(5, 4, 75, 19), "", 3, "ClipBoard", true));
  // The window becomes the clipboard only after it was built with another title, so the title
  // shown has to depend on the share's current clipboard and not on the constructor's text alone.
  hook.Share.Clipboard = clip->Editor;
  h.Run();
  // Desktop row 4 is screen row 5, where this window has its top frame line.
  EXPECT_TRUE(h.Row(5).find(" Clipboard ") != std::string::npos) << h.Row(5);
  EXPECT_TRUE(h.Row(5).find("ClipBoard") == std::string::npos) << h.Row(5);
  // Closing the clipboard's window only hides it.
  h.Driver.PushCommand(cmClose);
  h.Run();
  // The editor inside is still the share's clipboard, so the window must stay on the desktop when
  // closed. The focus passes to the window behind it.
  EXPECT_TRUE(h.App->Desktop->Contains(clip));
  EXPECT_FALSE(clip->GetState(sfVisible));
  EXPECT_EQ(h.App->Desktop->Current, w);
  // A long title is cut to 80 characters.
  TEditWindow lng(hook.Share, TRect(0, 0, 30, 8), "", 0, std::string(100, 't'), false);
  EXPECT_EQ(lng.Title.size(), 80u);
}

TEST(EditWindow, IndicatorShowsLineColumnAndTheModifiedMark) {
  TEditorHook hook;
  TUiHarness h;
  TEditWindow* w = Open(hook.Share, h, "ab\r\ncdef", false);
  // The indicator sits on the bottom frame line (window row 11, screen row 12).
  EXPECT_NE(h.Row(12).find(" 1:1 "), std::string::npos) << h.Row(12);
  EXPECT_EQ(h.Row(12).find("\u263C"), std::string::npos);
  w->Editor->SetCurPtr(7);
  // Position 7 lies before the f, since the second line starts at 4. Typing x moves the cursor to
  // 8, which is the fifth column counted from 1, hence 2:5.
  h.Driver.PushText("x");
  h.Run();
  EXPECT_NE(h.Row(12).find(" 2:5 "), std::string::npos) << h.Row(12);
  EXPECT_NE(h.Row(12).find("\u263C"), std::string::npos) << h.Row(12);
  // Clearing the flag must also take the mark off the frame, without any change to the text.
  w->Editor->SetModified(false);
  h.Run();
  EXPECT_EQ(h.Row(12).find("\u263C"), std::string::npos) << h.Row(12);
}

TEST(EditWindow, MouseClickPlacesTheCursorDragSelectsDoubleClickTakesAWord) {
  TEditorHook hook;
  TUiHarness h;
  TEditWindow* w = Open(hook.Share, h, "first line\r\nsecond word here", false);
  TEditor* e = w->Editor;
  // Screen (1,2) is the first text cell.
  h.Driver.PushClick({4, 3});
  h.Run();
  // Screen column 4 is text column 3 and screen row 3 is the second line, which starts at 12 after
  // "first line" and its CR LF.
  EXPECT_EQ(e->CurPtr(), 12u + 3u);
  EXPECT_FALSE(e->HasSelection());

  h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, {1, 2}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, {4, 2}));
  // The drag passes through (4,2) but ends two characters into the second line, so the selection
  // runs from 0 to 14 and includes the line end.
  h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, {3, 3}));
  h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, {3, 3}, 0));
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "first line\r\nse");

  // Column 10 is the r of "word". The selection has to grow in both directions from there.
  h.Driver.PushClick({10, 3}, true);
  h.Run();
  EXPECT_EQ(e->GetText(e->SelStart(), e->SelEnd()), "word");
  // A click past the end of a line lands at its end.
  h.Driver.PushClick({40, 2});
  h.Run();
  // Column 40 is far beyond the ten characters of the first line, and the cursor must not run on
  // into the next one.
  EXPECT_EQ(e->CurPtr(), 10u);
}

TEST(EditWindow, ScrollBarsFollowTheCursorAndMoveTheView) {
  TEditorHook hook;
  TUiHarness h;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  TEditWindow* w = Open(hook.Share, h, text, false);
  TEditor* e = w->Editor;
  ASSERT_NE(e->VScrollBar, nullptr);
  ASSERT_NE(e->HScrollBar, nullptr);
  // Forty lines, each with a line end, make 41 with the empty last one. The window shows ten, so
  // the largest scroll position is 31.
  EXPECT_EQ(e->VScrollBar->Max, 41 - 10);
  h.Driver.PushKey(kbPgDn);
  h.Run();
  EXPECT_EQ(e->VScrollBar->Value, e->Delta.y);
  // A page is one line less than the ten visible, so one line of the old page stays in sight.
  EXPECT_EQ(e->Delta.y, 9);
  EXPECT_NE(h.Row(2).find("line 9"), std::string::npos) << h.Row(2);
  // Moving the bar scrolls the text without moving the cursor.
  size_t cursor = e->CurPtr();
  // The cursor may be left outside the visible part by this; it must not be pulled along, nor pull
  // the view back.
  e->VScrollBar->SetValue(20);
  h.Run();
  EXPECT_EQ(e->Delta.y, 20);
  EXPECT_EQ(e->CurPtr(), cursor);
  EXPECT_NE(h.Row(2).find("line 20"), std::string::npos) << h.Row(2);
  // The indicator and the horizontal bar share the bottom line.
  TRect hb = e->HScrollBar->GetBounds(), ib = w->Indicator->GetBounds();
  EXPECT_LE(ib.b.x, hb.a.x);
}

}  // namespace

namespace {

TEST(EditWindow, AnUnknownSecondKeyOfAPrefixIsSwallowedNotTyped) {
  TEditorHook hook;
  TUiHarness h;
  TEditWindow* w = Open(hook.Share, h, "", false);
  // Neither prefix has a command for z, so both keys of each pair vanish. The "ok" that follows
  // shows that no prefix is still pending.
  for (char letter : {'K', 'Q'}) {
    h.Driver.PushKey(CtrlKeyCode(letter));
    h.Driver.PushText("z");
  }
  h.Driver.PushText("ok");
  h.Run();
  EXPECT_EQ(w->Editor->Text(), "ok");
}

TEST(EditWindow, ClosingTheLastEditWindowTakesItsCommandsAlong) {
  TEditorHook hook([](uint16_t, void*) -> uint16_t { return cmNo; });
  TUiHarness h;
  TEditWindow* w = Open(hook.Share, h, "some text", false);
  EXPECT_TRUE(TView::CommandEnabled(cmFind));
  EXPECT_TRUE(TView::CommandEnabled(cmSaveAs));
  h.App->Desktop->Destroy(w);
  h.Run();
  // The save commands are covered too. Nothing switched these off beforehand, so the window's
  // going has to do it.
  for (uint16_t c : {cmCopy, cmFind, cmSearchAgain, cmSave, cmSaveAs})
    EXPECT_FALSE(TView::CommandEnabled(c)) << c;
}

TEST(Screen, ATerminalWiderThanADrawBufferShowsTheProgramInItsLeftPart) {
  TEditorHook hook;
  TUiHarness h(600, 30);
  Open(hook.Share, h, "wide", false, TRect(0, 0, 560, 20));
  h.Run();
  // The application takes MaxViewWidth columns and not the 600 of the terminal. The window is 560
  // wide, and its text must still appear.
  EXPECT_EQ(h.App->Size.x, MaxViewWidth);
  EXPECT_TRUE(h.Shows("wide"));
}

}  // namespace
