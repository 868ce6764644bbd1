#include <gtest/gtest.h>

#include "MenuTestApp.h"
#include "ui/widgets/Dialog.h"

using namespace ui;
using namespace menutest;

namespace {

using TCommands = std::vector<uint16_t>;

TEST(StatusLine, ShowsTheFirstDefinitionWhoseRangeHoldsTheContext) {
  struct TCase {
    uint16_t context;
    const char* shown;  // the status row, trimmed
  };
  const TCase cases[] = {
      {0x0000, "Alt-X Exit  Alt-T Setup"},      // the hidden F10 takes no room
      {0x00FF, "Alt-X Exit  Alt-T Setup"},      // the top of a range belongs to it
      {0x0500, "ESC Clear  Space Subscribe"},   // mouse-only items are shown
      {0x2000, "Alt-X Exit"},                   // the earlier, wider definition wins
      {0xFF90, "Display Program Information"},  // a hint-only definition
      {0x0700, ""},                             // no definition: empty line
      {0xFF39, ""},                             // nor here, among the menu contexts
  };
  for (const auto& c : cases) {
    TMenuHarness t(c.context);
    EXPECT_EQ(t.StatusText(), c.shown) << std::hex << c.context;
    EXPECT_EQ(t.App->Status()->Context(), c.context);
    EXPECT_EQ(t.App->Status()->Items() == nullptr, std::string(c.shown).empty()) << std::hex << c.context;
  }
}

TEST(StatusLine, AnItemWhoseTextFitsIsShownThoughItsTrailingBlankDoesNot) {
  // " Alt-X Exit " takes columns 0..11 and " Alt-T Setup " 12..24; the
  // text of the second ends in column 23.
  struct TCase {
    int width;
    const char* shown;
    TCommands lastColumn;  // what a click on the last column issues
  };
  const TCase cases[] = {
      {25, "Alt-X Exit  Alt-T Setup", {cmSetup}},  // both blanks fit; a blank is its item's
      {24, "Alt-X Exit  Alt-T Setup", {cmSetup}},  // only the last blank falls off
      {23, "Alt-X Exit", {}},                      // the last letter would not fit
      {11, "Alt-X Exit", {cmQuit}},                // the first item alone, without its blank
      {10, "", {}},                                // not even the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    TMenuHarness t;
    t.App->Status()->Locate(TRect(0, 24, c.width, 25));
    t.App->Status()->DrawView();
    t.H.Run();
    EXPECT_EQ(t.StatusText(), c.shown);
    const TPoint edge{c.width - 1, 24};
    t.H.Driver.PushEvent(TEvent::MouseAt(evMouseDown, edge));
    t.H.Driver.PushEvent(TEvent::MouseAt(evMouseUp, edge, 0));
    t.H.Run();
    EXPECT_EQ(t.Rec->Seen, c.lastColumn);
  }
}

TEST(StatusLine, FollowsTheFocusedViewsContextOnTheNextIdlePass) {
  TMenuHarness t;
  auto* other = t.App->Desktop->Insert(std::make_unique<TRecorder>(TRect(20, 0, 30, 5), 0x0500));
  t.H.Run();
  EXPECT_EQ(t.StatusText(), "ESC Clear  Space Subscribe");
  t.Rec->Select();
  t.H.Run();
  EXPECT_EQ(t.StatusText(), "Alt-X Exit  Alt-T Setup");
  other->HelpCtx = 0x0700;
  other->Select();
  t.H.Run();
  EXPECT_EQ(t.StatusText(), "");
}

TEST(StatusLine, KeysAndClicksIssueEnabledCommandsOfTheShownDefinition) {
  // " ESC Clear " covers columns 0..10, " Space Subscribe " 11..27.
  const TPoint clear{3, 24}, subscribe{14, 24}, beyond{40, 24};
  struct TCase {
    const char* what;
    uint16_t context;
    std::vector<uint16_t> disabled;
    std::vector<TEvent> events;
    TCommands expected;
  };
  const TCase cases[] = {
      // A key of the shown definition becomes its command.
      {"key", 0x0000, {}, {TEvent::Key(kbAltT)}, {cmSetup}},
      // A disabled key is not issued (the menu item is off as well).
      {"disabled key", 0x0000, {cmSetup}, {TEvent::Key(kbAltT)}, {}},
      // Items without a key code do not answer keys...
      {"no key code", 0x0500, {}, {TEvent::Key(kbEsc), TEvent::Key(kbSpace)}, {}},
      // ...but a click on one issues its command.
      {"click",
       0x0500,
       {},
       {TEvent::MouseAt(evMouseDown, clear), TEvent::MouseAt(evMouseUp, clear, 0)},
       {cmCancel}},
      {"second item",
       0x0500,
       {},
       {TEvent::MouseAt(evMouseDown, subscribe), TEvent::MouseAt(evMouseUp, subscribe, 0)},
       {cmListSubscribe}},
      // The item under the release counts: drag from one to the other.
      {"drag across",
       0x0500,
       {},
       {TEvent::MouseAt(evMouseDown, clear), TEvent::MouseAt(evMouseMove, subscribe),
        TEvent::MouseAt(evMouseUp, subscribe, 0)},
       {cmListSubscribe}},
      // Released off every item: nothing.
      {"drag off",
       0x0500,
       {},
       {TEvent::MouseAt(evMouseDown, clear), TEvent::MouseAt(evMouseMove, beyond),
        TEvent::MouseAt(evMouseUp, beyond, 0)},
       {}},
      // A click on a disabled item issues nothing.
      {"disabled click",
       0x0500,
       {cmCancel},
       {TEvent::MouseAt(evMouseDown, clear), TEvent::MouseAt(evMouseUp, clear, 0)},
       {}},
      // A hint is only text.
      {"hint click",
       0xFF90,
       {},
       {TEvent::MouseAt(evMouseDown, clear), TEvent::MouseAt(evMouseUp, clear, 0)},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMenuHarness t(c.context);
    for (uint16_t cmd : c.disabled) TView::DisableCommand(cmd);
    t.H.Run();
    for (const auto& e : c.events) t.H.Driver.PushEvent(e);
    t.H.Run();
    EXPECT_EQ(t.Rec->Seen, c.expected);
  }
}

TEST(StatusLine, ADisabledItemIsDimmedUntilItsCommandReturns) {
  TMenuHarness t(0x0500);
  const uint8_t normal = t.Color(apMenuNormal), dim = t.Color(apMenuDisabled);
  EXPECT_EQ(t.AttrOf("Clear"), normal);
  TView::DisableCommand(cmCancel);
  t.H.Run();
  EXPECT_EQ(t.AttrOf("Clear"), dim);
  EXPECT_EQ(t.AttrOf("ESC"), dim);  // the highlighted part too
  EXPECT_EQ(t.AttrOf("Subscribe"), normal);
  TView::EnableCommand(cmCancel);
  t.H.Run();
  EXPECT_EQ(t.AttrOf("Clear"), normal);
  EXPECT_EQ(t.AttrOf("ESC"), t.Color(apMenuShortcut));
}

TEST(StatusLine, HiddenF10OpensTheMenuBar) {
  TMenuHarness t;
  t.Walk({TEvent::Key(kbF10), TEvent::Key(kbDown), TEvent::Key(kbEnter)}, [&](size_t i) {
    if (i == 0) {
      EXPECT_EQ(t.StatusText(), "General System Functions");
    }
  });
  EXPECT_EQ(t.Rec->Seen, TCommands{cmAbout});
}

TEST(StatusLine, SeesKeysAndShowsTheDialogsContextWhileADialogRuns) {
  TMenuHarness t;
  TDialog d(TRect(10, 5, 40, 15), "Modal");
  d.HelpCtx = 0x0500;
  auto* inner = d.Insert(std::make_unique<TRecorder>(TRect(1, 1, 5, 2)));
  inner->Swallow = false;
  std::string shown;
  t.H.Driver.SetStarvedHandler([&] {
    if (!shown.empty()) return false;
    shown = t.StatusText();
    t.H.Driver.PushEvent(TEvent::MouseAt(evMouseDown, {3, 24}));
    t.H.Driver.PushEvent(TEvent::MouseAt(evMouseUp, {3, 24}, 0));
    return true;
  });
  // The click on "ESC Clear" gives Cancel, which ends the dialog.
  EXPECT_EQ(t.App->Desktop->ExecView(&d), cmCancel);
  EXPECT_EQ(shown, "ESC Clear  Space Subscribe");
  EXPECT_EQ(inner->Seen, TCommands{cmCancel});
  t.H.Driver.SetStarvedHandler(nullptr);
  t.H.Run();
  EXPECT_EQ(t.StatusText(), "Alt-X Exit  Alt-T Setup");
}

}  // namespace
