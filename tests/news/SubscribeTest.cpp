/*
 * Drives subscribing and unsubscribing with scripted keys and clicks on a test screen, and checks
 * the groups in memory, the views and RAVLOK.GRP. Input is queued on the driver first and worked
 * off by Run; a starved handler steps in when the input runs out, reads the screen while a dialog
 * is still open and pushes the key that closes it. Groups come in by two ways: a name typed into
 * the dialog, or the focused line of a server list. The last tests look at the file after each
 * change and at a write that fails.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "NewsGroupsFixture.h"
#include "sys/AtomicFile.h"
#include "ui/collection/Collection.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/ScrollBar.h"

using news_test::TGroupsFixture;
using testing_support::ReadTestFile;

namespace {

// Saves the store and returns the bytes of the file, so two calls compare what is in memory.
// Because it writes the file itself, it can't show whether the program had saved; OnDisk is there
// for that.
std::string StoreBytes(TGroupsFixture& f) {
  EXPECT_TRUE(config::SaveGroupStore(f.stored).Ok());
  // An empty store leaves no file behind.
  const std::string path = f.Dir.File("RAVLOK.GRP");
  return testing_support::TestFileExists(path) ? ReadTestFile(path) : "<no file>";
}

TEST(SubscribeByName, TheDialogAsksForAGroupName) {
  TGroupsFixture f;
  f.h.Driver.PushCommand(config::cmSubscribe);
  std::string top, prompt, buttons;
  bool cursorInField = false;
  // The dialog can be read only while it is open, so the handler copies what the checks need and
  // then closes it with Esc.
  f.h.Driver.SetStarvedHandler([&] {
    // The dialog lies at (15,2)-(65,10) of the desktop: screen row 3 on.
    top = f.TextAt(15, 3, 50);
    prompt = f.TextAt(17, 5, 12);
    buttons = f.TextAt(15, 8, 50);
    ui::TPoint c = f.h.Driver.CursorPos();
    // The input field covers columns 19 to 59 of screen row 6; a visible cursor there shows that
    // the field has the focus.
    cursorInField = f.h.Driver.CursorVisible() && c.y == 6 && c.x >= 19 && c.x < 60;
    f.h.Driver.PushKey(ui::kbEsc);
    return true;
  });
  f.h.Run();
  EXPECT_NE(top.find(" Subscribe "), std::string::npos) << top;
  // 11 is the length of " Subscribe " with its blanks. After the title only the frame may follow,
  // which reads as "?" here.
  EXPECT_EQ(top.find_first_not_of("?", top.find(" Subscribe ") + 11), std::string::npos) << top;
  EXPECT_EQ(prompt, "Group Name  ");
  EXPECT_NE(buttons.find("Ok"), std::string::npos) << buttons;
  EXPECT_NE(buttons.find("Cancel"), std::string::npos) << buttons;
  EXPECT_LT(buttons.find("Ok"), buttons.find("Cancel"));
  EXPECT_TRUE(cursorInField);
  EXPECT_FALSE(f.h.Shows("Subscribe"));  // gone after Esc
}

// Names are ordered by their bytes: "ALT.TEST" comes before "Alt.test" because "L" (76) is less
// than "l" (108), and both come before "alt.test" because "A" (65) is less than "a" (97).
TEST(SubscribeByName, AddsTheNameAsTypedInNameOrder) {
  struct TCase {
    const char* what;
    std::vector<std::string> typed;
    std::vector<std::string> groups;
  };
  const TCase cases[] = {
      // Names differing only in case are two groups; upper case sorts first.
      {"case", {"alt.test", "ALT.TEST", "Alt.test"}, {"ALT.TEST", "Alt.test", "alt.test"}},
      // A name that is a prefix of another sorts before it.
      {"prefix", {"comp.lang.c", "comp.lang"}, {"comp.lang", "comp.lang.c"}},
      // Blanks are kept as typed.
      {"blanks", {" lead", "trail "}, {" lead", "trail "}},
      // The field takes at most 64 characters.
      {"long", {std::string(70, 'g')}, {std::string(64, 'g')}},
  };
  for (const auto& c : cases) {
    TGroupsFixture f;
    // All names are queued before the one Run, so the dialog opens and closes once for each of
    // them.
    for (const auto& t : c.typed) f.QueueSubscribe(t);
    f.h.Run();
    EXPECT_EQ(f.Names(), c.groups) << c.what;
    // These commands are off as long as there is no group; the first subscription has to switch
    // them on.
    for (uint16_t cmd : {config::cmUnsubscribe, config::cmScanGroups, config::cmArticleList})
      EXPECT_TRUE(ui::TView::CommandEnabled(cmd)) << c.what << " " << cmd;
  }
}

TEST(SubscribeByName, ANameAlreadySubscribedChangesNeitherTheListNorTheFile) {
  TGroupsFixture f({"alt.test", "comp.lang.c"});
  // A range that a newly added group would not have: if the name were added afresh, 1 to 40 would
  // be lost and the check below would see it.
  f.stored.Groups->Group(0)->Ranges[0] = {1, 40};
  f.Open();
  // Moves the focus to the second line, so that a list wrongly set back to its start would show as
  // 0 instead of 1.
  f.h.Driver.PushKey(ui::kbDown);
  f.h.Run();
  const std::string before = StoreBytes(f);

  f.QueueSubscribe("alt.test");
  f.h.Run();
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"alt.test", "comp.lang.c"}));
  EXPECT_EQ(f.stored.Groups->Group(0)->Ranges[0], (config::TReadRange{1, 40}));
  EXPECT_EQ(StoreBytes(f), before);
  EXPECT_EQ(f.state.NewsGroupsList->Range, 2);
  EXPECT_EQ(f.state.NewsGroupsList->Focused, 1);
  EXPECT_FALSE(f.h.Shows("Error"));  // silently
}

TEST(SubscribeByName, CancelOrAnEmptyNameChangesNothing) {
  struct TCase {
    const char* what;
    std::string typed;
    uint16_t endKey;
  };
  const TCase cases[] = {
      {"Esc after typing", "alt.test", ui::kbEsc},
      {"Cancel by its hot key", "alt.test", ui::kbAltC},
      {"OK with nothing typed", "", ui::kbEnter},
  };
  for (const auto& c : cases) {
    TGroupsFixture f;
    // The store is empty, so this is "<no file>", and it has to be the same after the dialog.
    const std::string before = StoreBytes(f);
    f.QueueSubscribe(c.typed, c.endKey);
    f.h.Run();
    EXPECT_TRUE(f.Names().empty()) << c.what;
    EXPECT_EQ(StoreBytes(f), before) << c.what;
    // The group commands stay off while there is no group.
    EXPECT_FALSE(ui::TView::CommandEnabled(config::cmArticleList)) << c.what;
    EXPECT_FALSE(f.h.Shows("Subscribe")) << c.what;
  }
}

TEST(SubscribeByName, WithTheWindowOpenTheListGrowsAndTakesTheFocus) {
  TGroupsFixture f({"b.group"});
  f.Open();
  // Start from the Subscribe button, as a user pressing it would.
  f.h.Driver.PushClick({5 + 57, 3 + 9});
  f.h.Driver.PushText("a.group");
  f.h.Driver.PushKey(ui::kbEnter);
  f.h.Run();
  EXPECT_EQ(f.Names(), (std::vector<std::string>{"a.group", "b.group"}));
  EXPECT_EQ(f.state.NewsGroupsList->Range, 2);
  // The click had moved the focus to the button; after the dialog it belongs to the list.
  EXPECT_EQ(f.state.NewsGroupsWindow->Current, f.state.NewsGroupsList);
  EXPECT_EQ(f.TextAt(9, 4, 7), "a.group");
  EXPECT_EQ(f.TextAt(9, 5, 7), "b.group");
  // The bar counts from 0, so two groups give 1.
  EXPECT_EQ(f.state.NewsGroupsList->VScrollBar->Max, 1);
}

// A stand-in for the server group list: its list box holds a mark and a
// name per line, as strings or as a collection of string items.
struct TServerListFixture : TGroupsFixture {
  // The group window is opened first, so the tests can check that it follows changes made from the
  // server list. The views are handed over to their owners on insertion; the fixture keeps only a
  // plain pointer to the box, valid as long as the dialog is.
  TServerListFixture(std::vector<std::string> subscribed, std::vector<std::string> lines, bool asCollection)
      : TGroupsFixture(subscribed) {
    Open();
    auto* dialog =
        h.App->Desktop->Insert(std::make_unique<ui::TDialog>(ui::TRect(0, 0, 80, 23), "Server Groups"));
    // Comes before the list box, which takes the pointer to its scroll bar when it is made.
    auto* bar = dialog->Insert(std::make_unique<ui::TScrollBar>(ui::TRect(1, 18, 78, 19)));
    Box = dialog->Insert(std::make_unique<ui::TListBox>(ui::TRect(1, 1, 78, 18), 2, bar));
    if (asCollection) {
      auto list = std::make_unique<ui::TStringCollection>();
      for (auto& l : lines) list->Insert(std::move(l));
      Box->NewList(std::move(list));
    } else {
      Box->NewList(std::move(lines));
    }
    h.Run();
  }
  std::string Line(int i) const { return Box->GetText(i, 255); }
  ui::TListBox* Box;
};

TEST(SubscribeFromList, MarksTheLineAtOnceAndAddsTheGroup) {
  for (bool asCollection : {false, true}) {
    TServerListFixture f({"misc.test"}, {" alt.test", " comp.lang.c", "+misc.test"}, asCollection);
    // Moves to the second line, " comp.lang.c", since the subscription takes the focused line.
    f.h.Driver.PushKey(ui::kbDown);
    f.h.Run();
    news::SubscribeFromList(f.state, f.Box);
    f.h.Run();
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"comp.lang.c", "misc.test"})) << asCollection;
    // The blank in front becomes "+" in the same line, for both kinds of list; the line above it
    // must stay as it was.
    EXPECT_EQ(f.Line(1), "+comp.lang.c") << asCollection;
    EXPECT_EQ(f.Line(0), " alt.test") << asCollection;
    EXPECT_TRUE(f.h.Shows("+comp.lang.c")) << asCollection;
    EXPECT_EQ(f.state.NewsGroupsList->Range, 2) << asCollection;
    // The group list changes in another window, but the focus stays in the server list, so the
    // user can go on choosing.
    EXPECT_EQ(f.Box->Owner->Current, f.Box) << asCollection;
  }
}

TEST(SubscribeFromList, RefusesAGroupAlreadySubscribedWithAMessage) {
  TServerListFixture f({"misc.test"}, {" alt.test", "+misc.test"}, false);
  f.Box->FocusItem(1);
  const std::string before = StoreBytes(f);
  std::string shown;
  // Set before the call, so that it is ready when the message box waits for a key.
  f.h.Driver.SetStarvedHandler([&] {
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  news::SubscribeFromList(f.state, f.Box);
  f.h.Run();
  // The box is 40 wide, so the line wraps before "group".
  EXPECT_NE(shown.find("You are already subscribed to this"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" group "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" Error "), std::string::npos);
  EXPECT_NE(shown.find("OK"), std::string::npos);
  EXPECT_EQ(f.Names(), std::vector<std::string>{"misc.test"});
  EXPECT_EQ(StoreBytes(f), before);
  EXPECT_FALSE(f.h.Shows("already subscribed"));
}

TEST(SubscribeFromList, TakesAtMost64CharactersAndLeavesTheGroupCommandsAlone) {
  const std::string longName(70, 'n');
  TServerListFixture f({}, {" " + longName}, false);
  news::SubscribeFromList(f.state, f.Box);
  f.h.Run();
  // The name has 70 characters; the group gets the first 64, while the line in the server list
  // keeps all 70 behind its mark.
  EXPECT_EQ(f.Names(), std::vector<std::string>{longName.substr(0, 64)});
  EXPECT_EQ(f.Line(0), "+" + longName);
  // Switched on when the server list closes.
  EXPECT_FALSE(ui::TView::CommandEnabled(config::cmArticleList));

  news::SubscribeFromList(f.state, nullptr);  // no server list: nothing happens
  // Still the one group from before the call.
  EXPECT_EQ(f.stored.Groups->Count(), 1);
}

}  // namespace

namespace {

// The names RAVLOK.GRP holds right now, without any save by the test.
std::vector<std::string> OnDisk(const TGroupsFixture& f) {
  // A file that is absent and one that can't be read each give a marker of their own, so neither
  // can pass for an empty list of groups.
  const std::string path = f.Dir.File("RAVLOK.GRP");
  if (!testing_support::TestFileExists(path)) return {"<no file>"};
  config::TGroupStoreRead read = config::ReadGroupStore(ReadTestFile(path));
  std::vector<std::string> names;
  if (!read.Groups) return {"<unreadable>"};
  for (int i = 0; i < read.Groups->Count(); ++i) names.push_back(read.Groups->Group(i)->Name);
  return names;
}

// A crash (or kill -9) used to lose every change of the run: the store was
// written only at exit.
TEST(GroupStoreOnChange, EachChangeIsOnDiskAtOnce) {
  // There is no StoreBytes in this test: it would save the store itself and hide a change that had
  // not been written.
  TServerListFixture f({"alt.test"}, {" misc.test"}, false);
  f.QueueSubscribe("comp.lang.c");
  f.h.Run();
  EXPECT_EQ(OnDisk(f), (std::vector<std::string>{"alt.test", "comp.lang.c"})) << "after a subscribe";
  // The list is now alt.test, comp.lang.c, so index 1 is the group just added.
  f.state.NewsGroupsList->FocusItem(1);
  news::Unsubscribe(f.state);
  EXPECT_EQ(OnDisk(f), (std::vector<std::string>{"alt.test"})) << "after an unsubscribe";
  news::SubscribeFromList(f.state, f.Box);
  EXPECT_EQ(OnDisk(f), (std::vector<std::string>{"alt.test", "misc.test"})) << "from the server list";
  f.state.NewsGroupsList->FocusItem(0);
  news::Unsubscribe(f.state);
  // Index 0 again: with alt.test gone, misc.test has moved up to it. Removing it empties the
  // store, and the file goes with it.
  f.state.NewsGroupsList->FocusItem(0);
  news::Unsubscribe(f.state);
  EXPECT_EQ(OnDisk(f), std::vector<std::string>{"<no file>"}) << "the last one gone";
}

// Takes the place of write() and fails as a full disk does, with -1 and ENOSPC in errno.
ssize_t FullDisk(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

TEST(GroupStoreOnChange, ASaveThatFailsIsShownAndTheChangeStaysInMemory) {
  TGroupsFixture f;
  std::string shown;
  // The handler can also run before the error box is there. It then returns false without pushing
  // a key, so that Enter goes to the box and to nothing else.
  f.h.Driver.SetStarvedHandler([&] {
    f.h.App->UpdateScreen();
    if (!f.h.Shows("Could not write")) return false;
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  sys::SetAtomicWriteFunction(&FullDisk);
  f.QueueSubscribe("alt.test");
  f.h.Run();
  // The replacement holds beyond this test, so it has to be taken back, or later saves would fail
  // too.
  sys::SetAtomicWriteFunction(nullptr);
  EXPECT_NE(shown.find("Could not write RAVLOK.GRP:"), std::string::npos) << shown;
  // The failed save does not undo the subscription; the group is still in the list, though not on
  // disk.
  EXPECT_EQ(f.Names(), std::vector<std::string>{"alt.test"});
}

}  // namespace
