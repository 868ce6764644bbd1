/*
 * Drives the news groups window with queued keys, clicks and commands on an in-memory screen and
 * checks what comes of them. A test builds its own TGroupsFixture, calls Open, queues input on
 * h.Driver and then calls h.Run, which has to come before the results are read. Results are read
 * from three places: the window and list pointers in f.state, the characters and colours on the
 * screen, and the commands recorded by f.Router. The router carries out subscribe and unsubscribe
 * but only records other program commands, so asking for the article list leaves this window as it
 * was.
 */
#include <gtest/gtest.h>

#include "NewsGroupsFixture.h"
#include "ui/core/Window.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ScrollBar.h"

using news_test::TGroupsFixture;

namespace {

// The window lies at (5,2)-(73,19) of the desktop, which starts on screen
// row 1.
constexpr int WinX = 5, WinY = 3;
// Item text starts one column into the list, which lies at (3,1).
constexpr int ItemX = WinX + 4;

// Finds a button by the command it sends, so a dimmed one is found as well. It looks only at the
// window's direct children and gives null when none matches. The window must be open, since its
// pointer is used unchecked.
ui::TButton* ButtonFor(const TGroupsFixture& f, uint16_t command) {
  for (ui::TView* v : f.state.NewsGroupsWindow->Children())
    if (auto* b = dynamic_cast<ui::TButton*>(v); b && b->Command == command) return b;
  return nullptr;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// The names go in out of order, and the rows checked below show them sorted.
TEST(NewsGroupsWindow, OpensWithItsLayoutAndTheListFocused) {
  TGroupsFixture f({"comp.lang.c", "alt.test"});
  f.Open();
  ASSERT_NE(f.state.NewsGroupsWindow, nullptr);
  ASSERT_NE(f.state.NewsGroupsList, nullptr);

  EXPECT_EQ(f.state.NewsGroupsWindow->GetBounds(), ui::TRect(5, 2, 73, 19));
  EXPECT_TRUE(Contains(f.TextAt(WinX, WinY, 68), " News Groups ")) << f.h.Row(WinY);
  EXPECT_FALSE(Contains(f.TextAt(WinX, WinY, 8), "["));                               // no close mark
  // TextAt turns non-ASCII glyphs into '?', so finding nothing else means the row holds only the
  // desktop's pattern and no part of the window.
  EXPECT_EQ(f.TextAt(WinX, WinY - 1, 68).find_first_not_of("?"), std::string::npos);  // desktop above
  EXPECT_EQ(f.TextAt(ItemX, WinY + 1, 11), "alt.test   ");
  EXPECT_EQ(f.TextAt(ItemX, WinY + 2, 11), "comp.lang.c");

  // y is the button's top row inside the window; adding WinY gives its screen row, so Select at 3
  // is read from row 6.
  struct TRow {
    const char* title;
    int y;
    uint16_t command;
  };
  const TRow buttons[] = {
      {"Select", 3, config::cmArticleList},
      {"UnSubscribe", 6, config::cmUnsubscribe},
      {"Subscribe", 9, config::cmSubscribe},
      {"ScanGroups", 12, config::cmScanGroups},
  };
  for (const auto& b : buttons) {
    EXPECT_TRUE(Contains(f.TextAt(WinX + 50, WinY + b.y, 14), b.title))
        << b.title << ": " << f.h.Row(WinY + b.y);
    ui::TButton* button = ButtonFor(f, b.command);
    ASSERT_NE(button, nullptr) << b.title;
    EXPECT_EQ(button->GetBounds(), ui::TRect(50, b.y, 65, b.y + 2)) << b.title;
    // Select alone is the default button, which is what lets Enter in the list press it.
    EXPECT_EQ(button->AmDefault, b.command == config::cmArticleList) << b.title;
    EXPECT_FALSE(button->GetState(ui::sfDisabled)) << b.title;
  }

  EXPECT_EQ(f.state.NewsGroupsList->GetBounds(), ui::TRect(3, 1, 46, 16));
  EXPECT_EQ(f.state.NewsGroupsList->NumCols, 1);
  ASSERT_NE(f.state.NewsGroupsList->VScrollBar, nullptr);
  // The bar starts at column 46, where the list's bounds end, so the two touch without
  // overlapping.
  EXPECT_EQ(f.state.NewsGroupsList->VScrollBar->GetBounds(), ui::TRect(46, 1, 47, 16));
  EXPECT_EQ(f.state.NewsGroupsWindow->Current, f.state.NewsGroupsList);
  EXPECT_EQ(f.h.App->Desktop->Current, f.state.NewsGroupsWindow);
  EXPECT_EQ(f.state.NewsGroupsWindow->GetHelpCtx(), config::hcNewsGroups);
  EXPECT_EQ(f.state.NewsGroupsWindow->Flags & ui::wfClose, 0);
}

TEST(NewsGroupsWindow, LongNamesAreCutToTheColumn) {
  const std::string longName(80, 'x');
  TGroupsFixture f({longName});
  f.Open();
  // The column is 43 wide; the text starts one in and stops before the
  // scroll bar.
  EXPECT_EQ(f.TextAt(WinX + 3, WinY + 1, 43), " " + std::string(42, 'x'));
  // Window column 46 belongs to the scroll bar, so an x here would mean the name ran over it.
  EXPECT_NE(f.h.Driver.CellAt(WinX + 46, WinY + 1).Ch, U'x');
}

TEST(NewsGroupsWindow, SpaceDoubleClickEnterAndSelectAllAskForTheArticleList) {
  struct TCase {
    const char* what;
    void (*script)(TGroupsFixture&);
  };
  const TCase cases[] = {
      // Space chooses the focused item.
      {"Space", [](TGroupsFixture& f) { f.h.Driver.PushKey(ui::kbSpace); }},
      // A double click chooses the item under the mouse.
      {"double click",
       [](TGroupsFixture& f) {
         // The list starts at window row 1, so row 2 is item 1, the same item that Down focuses in
         // the other cases.
         f.h.Driver.PushClick({WinX + 10, WinY + 2}, true);
       }},
      // Enter presses the default button, Select.
      {"Enter", [](TGroupsFixture& f) { f.h.Driver.PushKey(ui::kbEnter); }},
      // The Select button itself.
      {"Select button",
       [](TGroupsFixture& f) {
         f.h.Driver.PushClick({WinX + 57, WinY + 3});
       }},
  };
  for (const auto& c : cases) {
    // A fresh fixture for each case keeps the router's record down to what that one script caused.
    TGroupsFixture f({"alt.test", "comp.lang.c"});
    f.Open();
    f.h.Driver.PushKey(ui::kbDown);
    c.script(f);
    f.h.Run();
    // Comparing the whole record also catches a command sent twice or a stray one beside it.
    EXPECT_EQ(f.Router->Commands, std::vector<uint16_t>{config::cmArticleList}) << c.what;
    EXPECT_EQ(f.state.NewsGroupsList->Focused, 1) << c.what;
    EXPECT_NE(f.state.NewsGroupsWindow, nullptr) << c.what;
  }
}

TEST(NewsGroupsWindow, EscAndTheCloseCommandLeaveItOpen) {
  TGroupsFixture f({"alt.test"});
  f.Open();
  f.h.Driver.PushKey(ui::kbEsc);
  f.h.Driver.PushCommand(ui::cmClose);
  // The close command is tried both bare and with the window passed along.
  f.h.Driver.PushEvent(ui::TEvent::Command(ui::cmClose, f.state.NewsGroupsWindow));
  f.h.Driver.PushClick({WinX + 3, WinY});  // where a close mark would be
  f.h.Run();
  ASSERT_NE(f.state.NewsGroupsWindow, nullptr);
  EXPECT_TRUE(f.h.App->Desktop->Contains(f.state.NewsGroupsWindow));
  EXPECT_TRUE(Contains(f.TextAt(WinX, WinY, 68), " News Groups "));
  EXPECT_EQ(f.Router->Count(config::cmArticleList), 0);
}

TEST(NewsGroupsWindow, UnsubscribeRemovesTheFocusedGroupAndKeepsTheListFocused) {
  TGroupsFixture f({"a.one", "b.two", "c.three"});
  f.Open();
  f.h.Driver.PushKey(ui::kbDown);
  // Window row 6 is the top row of the UnSubscribe button, and column 57 lies within its 50 to 65.
  f.h.Driver.PushClick({WinX + 57, WinY + 6});  // UnSubscribe
  f.h.Run();
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"a.one", "c.three"}));
  EXPECT_EQ(f.state.NewsGroupsList->Range, 2);
  // The click went to a button, yet the list must be current again afterwards so that the keys
  // below reach it.
  EXPECT_EQ(f.state.NewsGroupsWindow->Current, f.state.NewsGroupsList);
  // With b.two gone, c.three moves up to the second row and the third must be redrawn blank.
  EXPECT_EQ(f.TextAt(ItemX, WinY + 2, 7), "c.three");
  EXPECT_EQ(f.TextAt(ItemX, WinY + 3, 7), "       ");
  EXPECT_TRUE(ui::TView::CommandEnabled(config::cmUnsubscribe));

  // The last line removed, the focus moves up onto the one left above it.
  f.h.Driver.PushKey(ui::kbDown);
  f.h.Driver.PushKey(ui::kbAltU);
  f.h.Run();
  EXPECT_EQ(f.Names(), std::vector<std::string>{"a.one"});
  EXPECT_EQ(f.state.NewsGroupsList->Focused, 0);
}

TEST(NewsGroupsWindow, UnsubscribingTheLastGroupDimsAndDisablesTheGroupCommands) {
  TGroupsFixture f({"alt.test"});
  f.Open();
  f.h.Driver.PushKey(ui::kbAltU);
  f.h.Run();
  EXPECT_TRUE(f.Names().empty());
  EXPECT_EQ(f.state.NewsGroupsList->Range, 0);
  for (uint16_t c : {config::cmUnsubscribe, config::cmScanGroups, config::cmArticleList})
    EXPECT_FALSE(ui::TView::CommandEnabled(c)) << c;
  // Subscribe needs no existing group, so it stays available as the way out of an empty list.
  EXPECT_TRUE(ui::TView::CommandEnabled(config::cmSubscribe));

  struct TRow {
    uint16_t command;
    bool dimmed;
  };
  for (const TRow& r : {TRow{config::cmArticleList, true}, TRow{config::cmUnsubscribe, true},
                        TRow{config::cmScanGroups, true}, TRow{config::cmSubscribe, false}}) {
    ui::TButton* b = ButtonFor(f, r.command);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetState(ui::sfDisabled), r.dimmed) << r.command;
    // Takes the screen position of the second cell in the button's top row, to sample its colour.
    ui::TPoint p = b->MakeGlobal({1, 0});
    // The comparison works both ways: dimmed buttons must have colour 4 and Subscribe must not.
    EXPECT_EQ(f.h.Driver.CellAt(p.x, p.y).Attr == b->MapColor(4), r.dimmed) << r.command;
  }

  // Nothing is left to choose: Space, Enter and the dimmed buttons are deaf.
  f.Router->Commands.clear();
  // The record was emptied because it still held the unsubscribe sent by Alt+U. The two clicks
  // below land on Select and UnSubscribe.
  f.h.Driver.PushKey(ui::kbSpace);
  f.h.Driver.PushKey(ui::kbEnter);
  f.h.Driver.PushClick({WinX + 57, WinY + 3});
  f.h.Driver.PushClick({WinX + 57, WinY + 6});
  f.h.Run();
  EXPECT_TRUE(f.Router->Commands.empty());
}

TEST(NewsGroupsWindow, OpenedWithNoGroupsItsGroupButtonsStartDimmed) {
  // With no names the fixture disables the group commands before the window exists, so the buttons
  // are created with their commands already off.
  TGroupsFixture f;
  f.Open();
  EXPECT_TRUE(ButtonFor(f, config::cmArticleList)->GetState(ui::sfDisabled));
  EXPECT_TRUE(ButtonFor(f, config::cmUnsubscribe)->GetState(ui::sfDisabled));
  EXPECT_TRUE(ButtonFor(f, config::cmScanGroups)->GetState(ui::sfDisabled));
  EXPECT_FALSE(ButtonFor(f, config::cmSubscribe)->GetState(ui::sfDisabled));

  // Subscribing the first group wakes them.
  f.QueueSubscribe("alt.test");
  // One run handles the command and the queued text and Enter that answer its dialog.
  f.h.Run();
  EXPECT_FALSE(ButtonFor(f, config::cmArticleList)->GetState(ui::sfDisabled));
  EXPECT_FALSE(ButtonFor(f, config::cmScanGroups)->GetState(ui::sfDisabled));
}

TEST(NewsGroupsWindow, DestroyRemovesItAndASecondOpenDoesNotMakeAnother) {
  TGroupsFixture f({"alt.test"});
  f.Open();
  news::TNewsGroupsWindow* first = f.state.NewsGroupsWindow;
  f.Open();
  // The same pointer shows the state was not replaced; the count below shows no second window was
  // left on the desktop.
  EXPECT_EQ(f.state.NewsGroupsWindow, first);
  int windows = 0;
  for (ui::TView* v : f.h.App->Desktop->Children())
    windows += dynamic_cast<news::TNewsGroupsWindow*>(v) != nullptr;
  EXPECT_EQ(windows, 1);

  news::DestroyNewsGroupsWindow(f.state);
  f.h.Run();
  // Both pointers must be cleared, because the call below and the fixture's destructor go through
  // the same state again.
  EXPECT_EQ(f.state.NewsGroupsWindow, nullptr);
  EXPECT_EQ(f.state.NewsGroupsList, nullptr);
  EXPECT_FALSE(f.h.Shows("News Groups"));
  news::DestroyNewsGroupsWindow(f.state);  // nothing open: nothing happens
}

}  // namespace
