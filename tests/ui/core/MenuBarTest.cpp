#include <gtest/gtest.h>

#include "MenuTestApp.h"
#include "ui/widgets/Dialog.h"

using namespace ui;
using namespace menutest;

namespace {

using TCommands = std::vector<uint16_t>;

TEvent Key(uint16_t code) { return TEvent::Key(code); }
TEvent Letter(char c) { return TEvent::Key(KeyCodeForChar(static_cast<unsigned char>(c))); }
TEvent Down(TPoint p) { return TEvent::MouseAt(evMouseDown, p); }
TEvent Move(TPoint p) { return TEvent::MouseAt(evMouseMove, p); }
TEvent Up(TPoint p) { return TEvent::MouseAt(evMouseUp, p, 0); }

TEST(MenuCommands, DisablingDimsAndDisablesItemAndStatusKeyAtOnceAndEnablingRestores) {
  struct TCase {
    const char* what;
    uint16_t command;
    uint16_t key;
    const char* statusText;  // null: the command has no status key
    const char* itemText;
    char letter;  // the item's hot letter
  };
  const TCase cases[] = {
      // A command with both a menu item and a status key.
      {"setup", cmSetup, kbAltT, "Alt-T Setup", "Setup...", 't'},
      // A command reached only through the menu's key code.
      {"log toggle", cmToggleLog, kbAltL, nullptr, "Verbose Log", 'l'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuHarness t;
    const uint8_t dim = t.Color(apMenuDisabled), dimLit = t.Color(apMenuSelectedDisabled);
    TMenuItem* item = t.App->Bar()->FindCommand(c.command);
    ASSERT_NE(item, nullptr);

    TView::DisableCommand(c.command);
    t.H.Run();
    EXPECT_TRUE(item->Disabled);
    if (c.statusText) {
      EXPECT_EQ(t.AttrOf(c.statusText, 7), dim);
    }
    t.H.Driver.PushKey(c.key);
    t.H.Run();
    EXPECT_EQ(t.Rec->Seen, TCommands{});
    // Dimmed in the open box too, and neither its
    // letter nor Enter on it chooses it.
    t.Walk({Key(kbAltS), Letter(c.letter), Key(kbEnter), Key(kbEsc), Key(kbEsc)}, [&](size_t i) {
      if (i == 1) {
        uint8_t a = t.AttrOf(c.itemText, 1);
        EXPECT_TRUE(a == dim || a == dimLit) << int(a);
      }
    });
    EXPECT_EQ(t.Rec->Seen, TCommands{});

    TView::EnableCommand(c.command);
    t.H.Run();
    EXPECT_FALSE(item->Disabled);
    if (c.statusText) {
      EXPECT_EQ(t.AttrOf(c.statusText, 7), t.Color(apMenuNormal));
    }
    t.H.Driver.PushKey(c.key);
    t.H.Run();
    EXPECT_EQ(t.Rec->Seen, TCommands{c.command});
  }
}

TEST(MenuHotKey, FindsTheFirstEnabledItemInDisplayOrderAcrossSubmenus) {
  struct TCase {
    const char* what;
    std::vector<uint16_t> disabled;
    uint16_t key;
    uint16_t expected;  // 0: no item answers
  };
  const TCase cases[] = {
      // Ctrl-Ins is on Copy (Edit) and Subscribe (Group): the earlier wins.
      {"copy first", {}, kbCtrlIns, cmCopy},
      // With copy disabled the search passes on to the later menu.
      {"subscribe when copy is off", {cmCopy}, kbCtrlIns, cmSubscribe},
      // Both disabled: nothing answers.
      {"neither", {cmCopy, cmSubscribe}, kbCtrlIns, 0},
      // An item deep in the last submenu.
      {"last submenu", {}, kbAltN, cmReadNext},
      // A key no item carries.
      {"unknown key", {}, kbF7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuHarness t;
    for (uint16_t cmd : c.disabled) TView::DisableCommand(cmd);
    // No idle pass in between: the search follows the enabled set at once.
    TMenuItem* p = t.App->Bar()->HotKey(c.key);
    EXPECT_EQ(p ? p->Command : 0, c.expected);
    t.H.Driver.PushKey(c.key);
    t.H.Run();
    EXPECT_EQ(t.Rec->Seen, c.expected ? TCommands{c.expected} : TCommands{});
  }
}

TEST(MenuKeyboard, F10AndArrowsWalkTheMenusAndTheStatusLineShowsEachHint) {
  struct TStep {
    TEvent event;
    const char* status;   // the status line after the event
    const char* boxText;  // text that must be on screen (an open box's item), or null
  };
  const TStep steps[] = {
      {Key(kbF10), "General System Functions", nullptr},  // first title lit, no box
      {Key(kbRight), "News server session-related functions", nullptr},
      {Key(kbDown), "Specify user setup information", "Setup..."},  // box drops on its first item
      {Key(kbDown), "Toggle verbose mode of connection log", nullptr},
      {Key(kbDown), "Exit the program", nullptr},                // the separator is skipped
      {Key(kbDown), "Specify user setup information", nullptr},  // wraps to the top
      {Key(kbUp), "Exit the program", nullptr},                  // and back to the bottom
      {Key(kbRight), "Copy the selected text to the Clipboard", "Show Clipboard"},  // next menu drops
      {Key(kbLeft), "Exit the program", nullptr},  // a menu reopens on its last item
      {Key(kbLeft), "Display Program Information", "About..."},
      {Key(kbLeft), "Subscribe to a news group", "Read Next"},  // titles wrap
      {Key(kbDown), "", nullptr},                               // an item whose context has no definition
      {Key(kbEsc), "News group functions", nullptr},            // one level: the title stays lit
      {Key(kbEsc), "Alt-X Exit  Alt-T Setup", nullptr},         // the bar closes
  };
  TMenuHarness t;
  std::vector<TEvent> script;
  for (const auto& s : steps) script.push_back(s.event);
  t.Walk(script, [&](size_t i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.StatusText(), steps[i].status);
    if (steps[i].boxText) {
      EXPECT_GE(t.Find(steps[i].boxText).y, 1);
    }
    if (i == 12) {
      EXPECT_EQ(t.Find("About...").x, -1);  // the box is gone
      EXPECT_EQ(t.AttrOf("Group", 1), t.Color(apMenuSelected));
    }
  });
  EXPECT_EQ(t.Rec->Seen, TCommands{});
  EXPECT_EQ(t.AttrOf("Group", 1), t.Color(apMenuNormal));
}

TEST(MenuDrawing, BarTitlesAndBoxWithFrameKeyTextSeparatorAndDimmedItem) {
  TMenuHarness t;
  EXPECT_EQ(t.Text(0, 0, 26), "  \u2261  Session  Edit  Group ");
  TView::DisableCommand(cmToggleLog);
  t.Walk({Key(kbAltS), Key(kbEsc), Key(kbEsc)}, [&](size_t i) {
    if (i != 0) return;
    const std::vector<std::string> box = {
        " \u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500"
        "\u2500\u2500\u2500\u2500\u2510 ",
        " \u2502 Setup...     Alt-T \u2502 ",
        " \u2502 Verbose Log  Alt-L \u2502 ",
        " \u251C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500"
        "\u2500\u2500\u2500\u2500\u2524 ",
        " \u2502 Exit         Alt-X \u2502 ",
        " \u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
        "\u2500"
        "\u2500\u2500\u2500\u2500\u2518 ",
    };
    // The box hangs one column left of its title, "Session" at column 5.
    for (size_t r = 0; r < box.size(); ++r) EXPECT_EQ(t.Text(3, static_cast<int>(r) + 1, 24), box[r]) << r;
    TPoint setup = t.Find("Setup...");
    EXPECT_EQ(t.H.Driver.CellAt(setup.x, setup.y).Attr, t.Color(apMenuSelected));
    EXPECT_EQ(t.H.Driver.CellAt(setup.x + 2, setup.y).Attr, t.Color(apMenuSelectedShortcut));  // hot letter
    EXPECT_EQ(t.AttrOf("Verbose Log"), t.Color(apMenuDisabled));
    EXPECT_EQ(t.AttrOf("Exit"), t.Color(apMenuNormal));
    EXPECT_EQ(t.AttrOf("Exit", 1), t.Color(apMenuShortcut));
  });
}

TEST(MenuHotLetters, ChooseAnItemWithoutArrows) {
  struct TCase {
    const char* what;
    std::vector<uint16_t> disabled;
    std::vector<TEvent> keys;
    TCommands expected;
  };
  const TCase cases[] = {
      // Alt plus a title's letter drops it; the item's letter chooses.
      {"alt then letter", {}, {Key(kbAltS), Letter('l')}, {cmToggleLog}},
      // Letters work on the lit bar too, in either case.
      {"F10 then letters", {}, {Key(kbF10), Letter('E'), Letter('c')}, {cmCopy}},
      // Alt plus another title's letter moves to that menu.
      {"alt moves across", {}, {Key(kbAltS), Key(kbAltG), Letter('s')}, {cmSubscribe}},
      // Enter drops the lit title and chooses the lit item.
      {"enter", {}, {Key(kbF10), Key(kbRight), Key(kbEnter), Key(kbDown), Key(kbEnter)}, {cmToggleLog}},
      // An item's key code chooses it while a menu is open.
      {"key code inside", {}, {Key(kbAltE), Key(kbAltN)}, {cmReadNext}},
      // A disabled item's letter does nothing and the menu stays open.
      {"disabled letter", {cmShowClip}, {Key(kbAltE), Letter('s'), Key(kbEsc), Key(kbEsc)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuHarness t;
    for (uint16_t cmd : c.disabled) TView::DisableCommand(cmd);
    t.Walk(c.keys, [](size_t) {});
    EXPECT_EQ(t.Rec->Seen, c.expected);
    EXPECT_EQ(t.Find("Setup...").x, -1);  // every box is closed
  }
}

TEST(MenuMouse, TitlesOpenOnClickDragsHighlightAndReleaseOnAnItemChooses) {
  // Titles: "≡" at 1..3, "Session" at 4..12, "Edit" at 13..18, "Group" at
  // 19..25. The Session box starts at column 3, the Group box at 18; items
  // from row 2.
  const TPoint system{2, 0}, session{6, 0}, group{21, 0};
  const TPoint setupRow{6, 2}, logRow{6, 3}, separatorRow{6, 4}, subscribeRow{21, 2}, desktop{50, 12};
  struct TCase {
    const char* what;
    std::vector<TEvent> events;
    TCommands expected;
  };
  const TCase cases[] = {
      // Click a title, then click an item.
      {"click, click", {Down(session), Up(session), Down(logRow), Up(logRow)}, {cmToggleLog}},
      // Press on one title, drag across another and down onto an item.
      {"drag", {Down(system), Move(session), Move(setupRow), Move(logRow), Up(logRow)}, {cmToggleLog}},
      // With one menu open, a click on another title opens that one.
      {"switch title",
       {Down(system), Up(system), Down(group), Up(group), Down(subscribeRow), Up(subscribeRow)},
       {cmSubscribe}},
      // A click outside closes everything and issues nothing.
      {"click outside", {Down(session), Up(session), Down(desktop)}, {}},
      // Releasing on a separator chooses nothing and closes.
      {"separator", {Down(session), Move(setupRow), Move(separatorRow), Up(separatorRow)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuHarness t;
    t.Walk(c.events, [](size_t) {});
    EXPECT_EQ(t.Rec->Seen, c.expected);
    EXPECT_EQ(t.Find("Setup...").x, -1);
    EXPECT_EQ(t.Find("Subscribe...").x, -1);
  }
}

TEST(MenuMouse, TheHighlightFollowsTheDragAndShowsItsHint) {
  struct TStep {
    TEvent event;
    const char* status;
  };
  const TStep steps[] = {
      {Down({6, 0}), "News server session-related functions"},  // on a title: the menu's hint
      {Move({6, 2}), "Specify user setup information"},         // down onto an item
      {Move({6, 3}), "Toggle verbose mode of connection log"},
      {Move({21, 0}), "News group functions"},    // across to another title
      {Move({40, 12}), "News group functions"},   // off every item: the lit title's
      {Up({40, 12}), "Alt-X Exit  Alt-T Setup"},  // released outside: all closed
  };
  TMenuHarness t;
  std::vector<TEvent> script;
  for (const auto& s : steps) script.push_back(s.event);
  t.Walk(script, [&](size_t i) { EXPECT_EQ(t.StatusText(), steps[i].status) << i; });
  EXPECT_EQ(t.Rec->Seen, TCommands{});
}

TEST(MenuItemText, ReplacedAtRunTimeKeepsKeyCommandAndContext) {
  TMenuHarness t;
  TMenuBar* bar = t.App->Bar();
  TMenuItem* item = bar->HotKey(kbAltL);
  ASSERT_NE(item, nullptr);
  bar->SetItemName(*item, "Very Verbose ~L~og");
  EXPECT_EQ(bar->FindCommand(cmToggleLog), item);
  EXPECT_EQ(item->KeyCode, kbAltL);
  EXPECT_EQ(item->HelpCtx, 0xFF04);
  t.Walk({Key(kbAltS), Key(kbDown), Key(kbEsc), Key(kbEsc)}, [&](size_t i) {
    if (i != 1) return;
    // The box grows to the longer text and keeps the key text.
    EXPECT_GE(t.Find("Very Verbose Log  Alt-L").x, 0);
    EXPECT_EQ(t.StatusText(), "Toggle verbose mode of connection log");
  });
  t.H.Driver.PushKey(kbAltL);
  t.H.Run();
  EXPECT_EQ(t.Rec->Seen, TCommands{cmToggleLog});
  // The hot letter follows the new text.
  t.Walk({Key(kbAltS), Letter('l')}, [](size_t) {});
  EXPECT_EQ(t.Rec->Seen, (TCommands{cmToggleLog, cmToggleLog}));
}

TEST(MenuDuringModalDialog, OnlyTheStatusLineSeesKeys) {
  TMenuHarness t;
  TDialog d(TRect(10, 5, 40, 15), "Modal");
  auto* inner = d.Insert(std::make_unique<TRecorder>(TRect(1, 1, 5, 2)));
  inner->Swallow = false;  // the dialog must still see Cancel
  // Alt-L is only a menu key: the bar is not in the dialog's loop. Alt-T
  // is a status key of the dialog's context, F10 too (its command reaches
  // the dialog, not the bar).
  t.H.Driver.PushKey(kbAltL);
  t.H.Driver.PushKey(kbAltT);
  t.H.Driver.PushKey(kbF10);
  t.H.Driver.PushKey(kbEsc);
  EXPECT_EQ(t.App->Desktop->ExecView(&d), cmCancel);
  EXPECT_EQ(inner->Seen, (TCommands{cmSetup, cmMenu, cmCancel}));
  EXPECT_EQ(t.Rec->Seen, TCommands{});
}

}  // namespace
