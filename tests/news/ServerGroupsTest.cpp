/*
 * Tests the list of a news server's groups at three levels: the sorted collection alone, the
 * dialog over a few given items, and the whole application against a scripted peer. The upper two
 * levels queue keys and clicks in the memory driver, let Run work them off, then look at the
 * program's state and at the screen. Where a message box is expected, a starved handler is set
 * before Run; it keeps the screen text and queues the key that closes the box. Handlers, the write
 * function and the memory budget outlast a single call, so the tests put them back before their
 * later checks. Command states are compared as one string, which shows a wrongly switched command
 * beside the right ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "NewsGroupsFixture.h"
#include "ServerGroupsFixture.h"
#include "config/WaitBox.h"
#include "sys/AtomicFile.h"
#include "sys/MemoryBudget.h"
#include "ui/core/Palette.h"
#include "ui/core/StatusLine.h"
#include "ui/widgets/InputLine.h"

namespace {

using namespace std::chrono_literals;
using news::TServerGroupList;
using news_test::TConnectedApp;

bool Enabled(uint16_t command) { return ui::TView::CommandEnabled(command); }

// The commands the list switches, "+" when enabled.
std::string CommandState() {
  // Each number is followed by its sign and a blank, the last one too, so expected strings end in
  // a blank: "120- 121+ ... 128+ ". The order is that of the array, and tests that expect a single
  // change search for a piece such as "123+" and replace those four characters.
  std::string s;
  for (uint16_t c : {120, 121, 122, 123, 125, 126, 128}) s += std::to_string(c) + (Enabled(c) ? "+ " : "- ");
  return s;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// InsertAll takes a vector of owned items, while Insert is given plain text here; this makes the
// owned form from the same text.
std::unique_ptr<ui::TStringItem> Item(std::string text) {
  return std::make_unique<ui::TStringItem>(std::move(text));
}

// The results are compared as exactly -1, 0 or 1, so Compare has to return these values and not
// merely something of the right sign.
TEST(ServerGroupList, ComparesTheNamesAfterTheMark) {
  struct TCase {
    const char* what;
    std::string a, b;
    int expected;
  };
  // The second case shows why the mark must be skipped: '+' is 0x2B and the blank 0x20, so
  // comparing whole strings would put "+alt.a" after " alt.b", while the names give -1. The 0xE9
  // case needs bytes taken as unsigned; as a negative char it would sort before 'z'. The empty
  // string has no mark to skip and still has to compare.
  const TCase cases[] = {
      {"marks are ignored", "+alt.test", " alt.test", 0},
      {"the names decide, whatever the marks", "+alt.a", " alt.b", -1},
      {"and the other way round", " alt.b", "+alt.a", 1},
      {"a name sorts before a longer one it begins", " comp.lang", " comp.lang.c", -1},
      {"the longer one after", "+comp.lang.c", " comp.lang", 1},
      {"character codes: upper case first", " Alt.test", " alt.test", -1},
      {"bytes above 127 after the letters", " \xe9t\xe9", " zz", 1},
      {"the Start At text against a name", " rec", "+rec.arts", -1},
      {"an empty string is the shortest", "", " a", -1},
  };
  TServerGroupList list;
  for (const auto& c : cases)
    EXPECT_EQ(list.Compare(std::string_view(c.a), std::string_view(c.b)), c.expected) << c.what;
}

// One-by-one insertion serves as the model, and the bulk insertion must match it in count, in
// order, in the mark kept for each name and in Limit.
TEST(ServerGroupList, InsertingAllAtOnceEqualsInsertingOneByOne) {
  // Names from a small alphabet so that prefixes and repeats (with either
  // mark) come up often.
  std::mt19937 random(16);
  // The seed is fixed and the raw generator output is used with %, not a library distribution, so
  // each run sees the same 50 lists on every platform and a failing round can be repeated by its
  // number.
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> texts;
    // Between 0 and 399 names, so an empty list can come up too. Names of one to four characters
    // out of four allow 4 + 16 + 64 + 256 = 340 different ones, and a quarter of the draws fall on
    // the 4 one-letter names, which makes repeats common.
    const int n = static_cast<int>(random() % 400);
    for (int i = 0; i < n; ++i) {
      std::string text(1, random() % 2 ? '+' : ' ');
      const int length = 1 + static_cast<int>(random() % 4);
      for (int j = 0; j < length; ++j) text += "ab.B"[random() % 4];
      texts.push_back(text);
    }
    TServerGroupList model, bulk;
    std::vector<std::unique_ptr<ui::TStringItem>> items;
    for (const auto& t : texts) {
      model.Insert(t);
      items.push_back(Item(t));
    }
    bulk.InsertAll(std::move(items));
    ASSERT_EQ(bulk.Count(), model.Count()) << "round " << round;
    // Text includes the mark. When a name came with both marks, bulk insertion must therefore keep
    // the same one of the two as single insertion does, not just any of them.
    for (int i = 0; i < model.Count(); ++i) ASSERT_EQ(bulk.Text(i), model.Text(i)) << "round " << round;
    EXPECT_EQ(bulk.Limit(), model.Limit()) << "round " << round;
  }
  // A list that already holds items takes more the same way.
  TServerGroupList list;
  // "+b" compares equal to the " b" already held, so it is dropped and the old item stays with its
  // blank mark; only " a" is added, in front. That leaves two items out of three offered.
  list.Insert(" b");
  std::vector<std::unique_ptr<ui::TStringItem>> more;
  more.push_back(Item("+b"));
  more.push_back(Item(" a"));
  list.InsertAll(std::move(more));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Text(0), " a");
  EXPECT_EQ(list.Text(1), " b");
}

// The window by itself on the framework, over a list of given items.
struct TDialogFixture {
  // The box gets its list before the window goes into the desktop. The desktop then owns the
  // window, and Window is only a pointer to it, valid until Destroy. The closing Run lets the
  // program settle before a test queues its own input.
  explicit TDialogFixture(const std::vector<std::string>& texts) {
    auto list = std::make_unique<TServerGroupList>();
    for (const auto& t : texts) list->Insert(t);
    auto window = std::make_unique<news::TServerGroupsDialog>(f.state);
    window->ListBox->NewList(std::move(list));
    Window = f.h.App->Desktop->Insert(std::move(window));
    f.h.Run();
  }
  // The body of the destructor runs before the members are destroyed, so the application in f
  // still exists when the window is taken out of its desktop.
  ~TDialogFixture() {
    if (Window) f.h.App->Desktop->Destroy(Window);
  }
  // Focused equal to Range is a legal state meaning that no item is focused, and GetText must not
  // be asked for it. An empty list has Range 0 and Focused 0 and so also gives "<past the end>".
  std::string Focused() const {
    auto* box = Window->ListBox;
    return box->Focused < box->Range ? box->GetText(box->Focused, 255) : "<past the end>";
  }

  news_test::TGroupsFixture f;
  news::TServerGroupsDialog* Window = nullptr;
};

// The text searched for starts with a blank in the place of the mark, so it can be compared with
// the items as it is. Typing "rec" gives " rec", and the first item not below it is " rec.arts".
TEST(ServerGroupsDialog, TypedLettersJumpToTheFirstNameNotBeforeThem) {
  const std::vector<std::string> names = {" alt.test",  " comp.lang", "+comp.lang.c",
                                          " misc.misc", " rec.arts",  " rec.music"};
  struct TCase {
    const char* what;
    std::vector<uint16_t> keys;
    std::string startAt;
    std::string focused;
  };
  const uint16_t esc = ui::kbEsc;
  // Goes through unsigned char so that a character above 127 would not turn into a negative number
  // on its way to a key code.
  auto k = [](std::string_view text) {
    std::vector<uint16_t> v;
    for (char c : text) v.push_back(ui::KeyCodeForChar(static_cast<unsigned char>(c)));
    return v;
  };
  // The first vector is taken by value, so the keys are appended to a copy and calls can be
  // nested, as in the case that types, clears and types again.
  auto join = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The limit case types 40 letters and keeps 29 after the blank, 30 in all; the focus goes past
  // the end because "rr" sorts after "rec.music". For "Z" the code 0x5A lies below 'a' at 0x61, so
  // even the first name does not sort before it.
  const TCase cases[] = {
      // Three letters: the first name that does not sort before them.
      {"three letters", k("rec"), " rec", " rec.arts"},
      // Between two names: the later one.
      {"between names", k("com"), " com", " comp.lang"},
      // The whole of a name and a character more: the next name.
      {"past a prefix", k("comp.lang."), " comp.lang.", "+comp.lang.c"},
      // Marks are not part of the order.
      {"a subscribed name", k("comp.lang.c"), " comp.lang.c", "+comp.lang.c"},
      // Esc clears the text; the focus stays where it was.
      {"Esc", join(k("rec"), {esc}), " ", " rec.arts"},
      // After Esc, typing starts afresh.
      {"Esc, then again", join(join(k("rec"), {esc}), k("c")), " c", " comp.lang"},
      // Backspace takes nothing away.
      {"Backspace", join(k("mis"), {ui::kbBack}), " mis", " misc.misc"},
      // Text after every name puts the focus past the last one.
      {"past the last name", k("zzz"), " zzz", "<past the end>"},
      // Upper case sorts before every lower-case name.
      {"upper case", k("Z"), " Z", " alt.test"},
      // At most 30 characters in all, the blank included.
      {"30 characters", k(std::string(40, 'r')), " " + std::string(29, 'r'), "<past the end>"},
  };
  for (const auto& c : cases) {
    // A new window for each case, since the typed text and the focus would otherwise carry over
    // into the next one.
    TDialogFixture d(names);
    for (uint16_t key : c.keys) d.f.h.Driver.PushKey(key);
    // A blank in the input line itself is not added either (on the list,
    // Space subscribes).
    d.f.h.Driver.PushClick(d.Window->StartAtLine->MakeGlobal({3, 0}));
    // Were this blank accepted, " rec" would become " rec " and the comparisons with startAt below
    // would fail. It is queued behind the case's keys and the click, so one Run handles them all
    // in that order.
    d.f.h.Driver.PushKey(ui::KeyCodeForChar(' '));
    d.f.h.Run();
    EXPECT_EQ(d.Window->StartAt, c.startAt) << c.what;
    EXPECT_EQ(d.Focused(), c.focused) << c.what;
    // The input line shows the text and never took a character itself.
    EXPECT_EQ(d.Window->StartAtLine->Data, c.startAt) << c.what;
    // The cursor stands behind the last character, so its position equals the length: 4 for " rec"
    // and 1 after Esc, when only the blank is left.
    EXPECT_EQ(d.Window->StartAtLine->CurPos, static_cast<int>(c.startAt.size())) << c.what;
    EXPECT_FALSE(d.Window->StartAtLine->HasSelection()) << c.what;
    // Nothing was subscribed and no list command was issued.
    EXPECT_EQ(d.f.Router->Count(config::cmSubscribeFromList), 0) << c.what;
  }
}

TEST(ServerGroupsDialog, ALongStartAtKeepsItsEndInView) {
  TDialogFixture d({" a"});
  // With the leading blank these 25 letters make 26 characters, below the limit of 30, so none of
  // them is refused.
  d.f.h.Driver.PushText(std::string(25, 'q'));
  d.f.h.Run();
  const ui::TInputLine* line = d.Window->StartAtLine;
  // 26 characters in a line that shows 17 between its arrows.
  EXPECT_EQ(line->FirstPos, 26 - 17);
  EXPECT_EQ(line->CurPos, 26);
  // Typing into the line itself after a click still goes to Start At.
  d.f.h.Driver.PushClick(line->MakeGlobal({2, 0}));
  // The click was near the left end of the line, yet the letter must be appended to the text and
  // not put in at the clicked place.
  d.f.h.Driver.PushText("x");
  d.f.h.Run();
  EXPECT_EQ(d.Window->StartAt, " " + std::string(25, 'q') + "x");
}

// Space on the list normally issues the subscribe command. With Focused equal to Range there is no
// group to name, so the command must not be sent at all.
TEST(ServerGroupsDialog, NothingIsChosenWithNoItemFocused) {
  struct TCase {
    const char* what;
    std::vector<std::string> names;
    std::string typed;
  };
  const TCase cases[] = {
      {"empty list", {}, ""},
      {"typed past the last name", {" alt.test"}, "zz"},
  };
  for (const auto& c : cases) {
    TDialogFixture d(c.names);
    d.f.h.Driver.PushText(c.typed);
    // Typed text and the blank go to the list one after the other: "zz" first moves the focus past
    // " alt.test", and only then does the blank arrive.
    d.f.h.Driver.PushKey(ui::KeyCodeForChar(' '));
    d.f.h.Run();
    EXPECT_EQ(d.f.Router->Count(config::cmSubscribeFromList), 0) << c.what;
    EXPECT_EQ(d.Focused(), "<past the end>") << c.what;
  }
}

// Whole application, connected to the scripted peer.

TEST(ServerGroups, ListsTheServersGroupsSortedAndMarked) {
  // One subscribed group that the server has and one that it lacks: the first must come out
  // marked, the second must not be added to the list.
  TConnectedApp f("serverlist", {"alt.test", "zz.missing"});
  ASSERT_TRUE(f.Ready()) << f.Peer.Log();
  // Taken before the list opens, because opening it switches some of these commands off.
  const std::string before = CommandState();
  f.ListAll();
  ASSERT_NE(f.State().ServerGroupsWindow, nullptr);
  EXPECT_TRUE(f.Peer.WaitForLog("C: LIST\n")) << f.Peer.Log();

  const std::vector<std::string> items = f.Items();
  // 3,000 groups and three more, "alt.test" once though sent twice; no
  // blank line became an item.
  ASSERT_EQ(items.size(), 3003u);
  // Each neighbour must be strictly smaller, which proves the order and the absence of repeats at
  // once; two items that differ only in the mark would compare as 0 and fail.
  TServerGroupList order;
  for (size_t i = 1; i < items.size(); ++i)
    ASSERT_LT(order.Compare(std::string_view(items[i - 1]), std::string_view(items[i])), 0)
        << items[i - 1] << " / " << items[i];
  // Looks for the whole item, mark included, so "+alt.test" and " alt.test" are different things
  // here.
  auto has = [&](const std::string& text) {
    return std::find(items.begin(), items.end(), text) != items.end();
  };
  EXPECT_TRUE(has("+alt.test"));         // subscribed: marked
  EXPECT_TRUE(has(" comp.lang.c"));      // not subscribed; only the name is kept
  EXPECT_TRUE(has(" misc.lead"));        // leading blanks dropped
  EXPECT_TRUE(has(" comp.lang.g0000"));  // a line that is the name alone
  EXPECT_FALSE(has("+zz.missing"));      // subscribed but not on the server
  for (const auto& item : items) ASSERT_GE(item.size(), 2u) << "an item without a name";

  // The window, its controls and the state it puts the program in.
  EXPECT_EQ(f.State().ServerGroupsWindow->GetBounds(), ui::TRect(0, 0, 80, 23));
  EXPECT_TRUE(Contains(f.h.Row(1), " Server Groups ")) << f.h.Row(1);
  EXPECT_TRUE(Contains(f.h.Row(21), "Start At")) << f.h.Row(21);
  EXPECT_TRUE(Contains(f.h.Row(22), " + denotes subscribed group")) << f.h.Row(22);
  for (const char* button : {"Subscribe", "Save List", "Done"})
    EXPECT_TRUE(Contains(f.h.Row(21), button)) << button << ": " << f.h.Row(21);
  EXPECT_TRUE(Contains(f.h.Row(2), "  alt.bin.g0001")) << f.h.Row(2);
  EXPECT_EQ(f.State().ServerListBox->NumCols, 2);
  EXPECT_EQ(f.State().ServerListBox->GetBounds(), ui::TRect(1, 1, 78, 18));
  EXPECT_EQ(f.State().ServerGroupsWindow->Current, f.State().ServerListBox);
  EXPECT_EQ(f.State().ServerGroupsWindow->HelpCtx, 1280);
  // rfind with position 0 can match only at the start, so a result of 0 means that the row begins
  // with this text; whatever follows it is not checked.
  EXPECT_EQ(f.h.StatusRow().rfind(" ESC Clear \"Start At\"  Space Subscribe  Select Done when complete\"", 0),
            0u)
      << f.h.StatusRow();
  EXPECT_TRUE(f.State().Session.ServerListOpen);
  EXPECT_TRUE(f.State().NewsGroupsWindow->GetState(ui::sfDisabled));
  EXPECT_EQ(before, "120+ 121+ 122+ 123+ 125+ 126+ 128+ ");
  EXPECT_EQ(CommandState(), "120- 121+ 122- 123+ 125- 126- 128+ ");
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
  // The threshold is raised while the list is read and has to be back at its normal value once the
  // window stands.
  EXPECT_EQ(sys::LowMemoryThreshold(), sys::LowMemoryReserve);
}

// Every way of closing must leave the same state behind, so the cases differ only in the input
// they queue and in whether a group is subscribed.
TEST(ServerGroups, ACloseOrDoneRestoresTheCommandsAndTheNewsGroupsWindow) {
  struct TCase {
    const char* what;
    std::function<void(TConnectedApp&)> close;
    bool groups;
  };
  const TCase cases[] = {
      {"Done button",
       [](TConnectedApp& f) {
         // Counted as the button's column plus a few cells, and the desktop's first row plus the
         // row in the window: the desktop starts at screen row 1, so window row 20 is screen row
         // 21, where the button texts are found as well.
         f.h.Driver.PushClick({62 + 5, 1 + 20});
       },
       true},
      {"close box",
       [](TConnectedApp& f) {
         f.h.Driver.PushClick({3, 1});
       },
       true},
      {"F3, the Close of the Window menu", [](TConnectedApp& f) { f.h.Driver.PushKey(ui::kbF3); }, true},
      {"the status line's Done",
       [](TConnectedApp& f) {
         f.h.Driver.PushClick({50, 24});
       },
       true},
      {"Done with no group subscribed",
       [](TConnectedApp& f) {
         f.h.Driver.PushClick({62 + 5, 1 + 20});
       },
       false},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist",
                    c.groups ? std::vector<std::string>{"alt.test"} : std::vector<std::string>{});
    ASSERT_TRUE(f.Ready()) << c.what;
    const std::string before = CommandState();
    f.ListAll();
    ASSERT_NE(f.State().ServerGroupsWindow, nullptr) << c.what;
    c.close(f);
    f.h.Run();
    // Both pointers in the shared state must be cleared along with the window, as other code tests
    // them to learn whether the list is open.
    EXPECT_EQ(f.State().ServerGroupsWindow, nullptr) << c.what;
    EXPECT_EQ(f.State().ServerListBox, nullptr) << c.what;
    EXPECT_FALSE(f.State().Session.ServerListOpen) << c.what;
    EXPECT_FALSE(f.State().NewsGroupsWindow->GetState(ui::sfDisabled)) << c.what;
    EXPECT_EQ(f.h.App->Desktop->Current, f.State().NewsGroupsWindow) << c.what;
    // As before, but 123 is off once the list has closed.
    std::string expected = before;
    // This relies on 123 being enabled beforehand: without "123+" in the string, find would return
    // npos and replace would throw.
    expected.replace(expected.find("123+"), 4, "123-");
    EXPECT_EQ(CommandState(), expected) << c.what;
    EXPECT_TRUE(Contains(f.h.Row(3), " News Groups ")) << c.what << f.h.Driver.ScreenText();
    EXPECT_EQ(f.h.StatusRow().find("Start At"), std::string::npos) << c.what;
    // The news-groups window has the focus and its status keys.
    EXPECT_TRUE(Contains(f.h.StatusRow(), "Ctrl-Ins Subscribe")) << c.what << ": " << f.h.StatusRow();
  }
}

// Esc has a meaning of its own in this window: it empties Start At down to the blank and must not
// close the dialog. The focus stays on the group that the typed text had reached.
TEST(ServerGroups, EscAndTheStatusLinesEscItemClearStartAtAndLeaveTheWindowOpen) {
  struct TCase {
    const char* what;
    std::function<void(TConnectedApp&)> clear;
  };
  const TCase cases[] = {
      {"Esc", [](TConnectedApp& f) { f.h.Driver.PushKey(ui::kbEsc); }},
      {"a click on the status line's ESC item",
       [](TConnectedApp& f) {
         // Row 24 is the last screen row, the status line; column 5 lies within its first item, "
         // ESC Clear ...".
         f.h.Driver.PushClick({5, 24});
       }},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist");
    ASSERT_TRUE(f.Ready()) << c.what;
    f.ListAll();
    f.h.Driver.PushText("rec");
    f.h.Run();
    ASSERT_EQ(f.State().ServerGroupsWindow->StartAt, " rec") << c.what;
    c.clear(f);
    f.h.Run();
    ASSERT_NE(f.State().ServerGroupsWindow, nullptr) << c.what;
    EXPECT_EQ(f.State().ServerGroupsWindow->StartAt, " ") << c.what;
    EXPECT_EQ(f.State().ServerGroupsWindow->StartAtLine->Data, " ") << c.what;
    EXPECT_EQ(f.FocusedItem(), " rec.arts.g0004") << c.what;
  }
}

// Here the session ends while the list is still open. Both windows have to go, and of the commands
// watched only 120 is left enabled.
TEST(ServerGroups, DisconnectClosesTheWindowFirst) {
  TConnectedApp f("serverlist", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  f.ListAll();
  f.h.Driver.PushKey(ui::kbCtrlEnd);
  f.h.Run();
  EXPECT_FALSE(f.State().Session.Connected);
  EXPECT_EQ(f.State().ServerGroupsWindow, nullptr);
  EXPECT_EQ(f.State().NewsGroupsWindow, nullptr);
  EXPECT_EQ(CommandState(), "120+ 121- 122- 123- 125- 126- 128- ");
  EXPECT_TRUE(Enabled(config::cmConnect));
}

TEST(ServerGroups, SubscribingFromTheListMarksTheGroupAtOnce) {
  struct TCase {
    const char* what;
    std::function<void(TConnectedApp&)> subscribe;
  };
  const TCase cases[] = {
      {"Space", [](TConnectedApp& f) { f.h.Driver.PushKey(ui::KeyCodeForChar(' ')); }},
      {"Enter (the default button)", [](TConnectedApp& f) { f.h.Driver.PushKey(ui::kbEnter); }},
      {"the Subscribe button",
       [](TConnectedApp& f) {
         f.h.Driver.PushClick({32 + 5, 1 + 20});
       }},
      {"the status line's Space item",
       [](TConnectedApp& f) {
         f.h.Driver.PushClick({30, 24});
       }},
      {"a double click",
       [](TConnectedApp& f) {
         // Works out where the focused item is drawn. The list runs down the first column and then
         // the second, so the quotient by the rows is the column and the remainder the row. With
         // 17 rows and a width of 77, the item 20 places below TopItem lies in column 1, row 3,
         // which gives x = 38 + 3 = 41. The 3 moves the click into the item's text.
         const int rows = f.State().ServerListBox->Size.y;
         const int shown = f.State().ServerListBox->Focused - f.State().ServerListBox->TopItem;
         const ui::TPoint at = f.State().ServerListBox->MakeGlobal(
             {shown / rows * (f.State().ServerListBox->Size.x / 2) + 3, shown % rows});
         f.h.Driver.PushClick(at);
         f.h.Driver.PushClick(at, true);
       }},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist", {"alt.test"});
    ASSERT_TRUE(f.Ready()) << c.what;
    f.ListAll();
    f.h.Driver.PushText("rec");
    f.h.Run();
    ASSERT_EQ(f.FocusedItem(), " rec.arts.g0004") << c.what;
    c.subscribe(f);
    f.h.Run();
    // The new group is stored in its sorted place, and the subscribed window's list counts it at
    // once; the item in the server list changes its mark without the list being read again or the
    // focus moving.
    EXPECT_EQ(f.Subscribed(), (std::vector<std::string>{"alt.test", "rec.arts.g0004"})) << c.what;
    EXPECT_EQ(f.FocusedItem(), "+rec.arts.g0004") << c.what;
    EXPECT_TRUE(f.h.Shows("+rec.arts.g0004")) << c.what << f.h.Driver.ScreenText();
    EXPECT_EQ(f.State().NewsGroupsList->Range, 2) << c.what;
    EXPECT_EQ(f.State().ServerGroupsWindow->Current, f.State().ServerListBox) << c.what;
    // The group commands wait for the window to close.
    EXPECT_EQ(CommandState(), "120- 121+ 122- 123+ 125- 126- 128+ ") << c.what;
  }
}

TEST(ServerGroups, SubscribingWithNothingFocusedOrTwiceChangesNothing) {
  TConnectedApp f("serverlist", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  f.ListAll();
  // Text after every name: no item is focused, and none is subscribed
  // however the user asks.
  f.h.Driver.PushText("zzz");
  f.h.Driver.PushKey(ui::KeyCodeForChar(' '));
  f.h.Driver.PushKey(ui::kbEnter);
  f.h.Driver.PushClick({32 + 5, 1 + 20});
  f.h.Run();
  EXPECT_EQ(f.FocusedItem(), "<past the end>");
  EXPECT_EQ(f.Subscribed(), std::vector<std::string>{"alt.test"});

  // A group already subscribed: the message, and nothing else.
  f.h.Driver.PushKey(ui::kbEsc);
  // Esc must come first: the text typed before is still in Start At, and "alt.test" would be added
  // behind "zzz".
  f.h.Driver.PushText("alt.test");
  f.h.Run();
  ASSERT_EQ(f.FocusedItem(), "+alt.test");
  std::string shown;
  // The handler is called when the program waits for input and none is queued, which happens
  // inside the message box. It answers once; the text it kept then makes it return false, so a
  // second box would not be closed silently.
  f.h.Driver.SetStarvedHandler([&] {
    if (!shown.empty()) return false;
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  f.h.Driver.PushKey(ui::KeyCodeForChar(' '));
  f.h.Run();
  // The lambda refers to locals of this test and must not stay in the driver beyond their use.
  f.h.Driver.SetStarvedHandler(nullptr);
  EXPECT_TRUE(Contains(shown, "You are already subscribed to this")) << shown;
  EXPECT_EQ(f.Subscribed(), std::vector<std::string>{"alt.test"});
}

TEST(ServerGroups, TheCountRunsInTheWaitBoxWhileTheListArrives) {
  TConnectedApp f("listslowly");
  ASSERT_TRUE(f.Ready());
  // Each paint while the wait box is up: its row 3 from the text's first
  // column (the box lies at (15,7)-(65,14) of the desktop), and the colours
  // of the count and of the box's first palette entry.
  struct TSeen {
    std::string row;
    uint8_t countAttr, boxAttr;
  };
  std::vector<TSeen> seen;
  // Looks at the screen at each flush while the wait box is up. A row equal to the last one kept
  // is dropped, so seen holds only changes, and the counts in it can be required to grow strictly.
  f.h.Driver.SetFlushHandler([&] {
    if (!config::ShownWaitBox()) return;
    TSeen s;
    for (int x = 15 + 5; x < 15 + 5 + 36; ++x) s.row += static_cast<char>(f.h.Driver.CellAt(x, 1 + 7 + 3).Ch);
    // The text starts at column 20 and the count takes places 31 to 35 of it, which are columns 51
    // to 55; column 55 is the last digit and is never blank once a count is shown.
    s.countAttr = f.h.Driver.CellAt(15 + 40, 1 + 7 + 3).Attr;
    s.boxAttr = config::ShownWaitBox()->MapColor(1);
    if (seen.empty() || seen.back().row != s.row) seen.push_back(s);
  });
  f.ListAll();
  f.h.Driver.SetFlushHandler(nullptr);
  ASSERT_EQ(f.Items().size(), 2000u);

  // The text alone first, then the count growing, five wide from column 36.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front().row, "Requesting list from server...      ");
  int last = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    const std::string& row = seen[i].row;
    ASSERT_EQ(row.substr(0, 31), "Requesting list from server... ") << row;
    // The text is 30 characters and a blank, so the count starts at place 31. stoi skips the
    // blanks that pad it; printing the number again with %5d then checks the padding too, for
    // instance "  300".
    const int count = std::stoi(row.substr(31));
    char expected[8];
    std::snprintf(expected, sizeof expected, "%5d", count);
    EXPECT_EQ(row.substr(31), expected) << row;
    EXPECT_GT(count, last) << row;
    EXPECT_LE(count, 2000) << row;
    EXPECT_EQ(seen[i].countAttr, seen[i].boxAttr) << row;
    last = count;
  }
  // The bursts come 0.15 s apart: more than one of them was shown.
  EXPECT_GE(seen.size(), 3u);
}

TEST(ServerGroups, NoInTheReadBoxEndsTheListWithWhatCame) {
  TConnectedApp f("liststalls");
  ASSERT_TRUE(f.Ready());
  // Shortens the wait for the server to 300 ms, so that the stalled reply brings up the read box
  // quickly.
  nettest::TReadTimeout timeout{300ms};
  std::string shown;
  int boxes = 0;
  f.h.Driver.SetStarvedHandler([&] {
    // Counts each call, also those it declines, so boxes equal to 1 below means that the program
    // waited for an answer just once.
    if (boxes++ > 0) return false;
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::KeyCodeForChar('n'));
    return true;
  });
  f.ListAll();
  f.h.Driver.SetStarvedHandler(nullptr);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(Contains(shown, "Error trying to read from server")) << shown;
  ASSERT_NE(f.State().ServerGroupsWindow, nullptr);
  EXPECT_EQ(f.Items().size(), 2000u);
  EXPECT_EQ(f.Items().front(), " stall.g0000");
  EXPECT_EQ(config::ShownWaitBox(), nullptr);
}

// A refusal is an ordinary answer and not a lost connection: the session stays, the news-groups
// window is usable again, and the raised memory threshold is taken back on this path as well.
TEST(ServerGroups, ARefusedListOpensNoWindow) {
  TConnectedApp f("listrefused", {"alt.test"});
  ASSERT_TRUE(f.Ready());
  const std::string before = CommandState();
  std::string shown;
  f.h.Driver.SetStarvedHandler([&] {
    if (!shown.empty()) return false;
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  f.ListAll();
  f.h.Driver.SetStarvedHandler(nullptr);
  // The box wraps the line after "502".
  EXPECT_TRUE(Contains(shown, "Server refused the group list: 502")) << shown;
  EXPECT_TRUE(Contains(shown, "permission denied")) << shown;
  EXPECT_FALSE(Contains(shown, "Requesting list")) << "the wait box went first";
  EXPECT_FALSE(Contains(shown, "Error trying to read")) << shown;
  EXPECT_EQ(f.State().ServerGroupsWindow, nullptr);
  EXPECT_FALSE(f.State().Session.ServerListOpen);
  EXPECT_FALSE(f.State().NewsGroupsWindow->GetState(ui::sfDisabled));
  std::string expected = before;
  expected.replace(expected.find("123+"), 4, "123-");
  EXPECT_EQ(CommandState(), expected);
  EXPECT_EQ(sys::LowMemoryThreshold(), sys::LowMemoryReserve);
}

// Unlike a refusal or a No in the read box, a closed connection ends the session. Groups that had
// already arrived are not shown, and the news-groups window goes too.
TEST(ServerGroups, AServerThatHangsUpOpensNoWindowAndEndsTheSession) {
  struct TCase {
    const char* what;
    const char* scenario;
  };
  const TCase cases[] = {
      {"at the status line", "closeaftermode"},
      {"in the middle of the list", "listcloses"},
  };
  for (const auto& c : cases) {
    TConnectedApp f(c.scenario, {"alt.test"});
    ASSERT_TRUE(f.Ready()) << c.what;
    std::vector<std::string> boxes;
    f.h.Driver.SetStarvedHandler([&] {
      // Accepts up to three boxes, so that a superfluous second message is recorded and fails the
      // count below instead of leaving the program waiting.
      if (boxes.size() >= 3) return false;
      boxes.push_back(f.h.Driver.ScreenText());
      f.h.Driver.PushKey(ui::kbEnter);
      return true;
    });
    f.ListAll();
    f.h.Driver.SetStarvedHandler(nullptr);
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_TRUE(Contains(boxes[0], "The news server closed the")) << c.what << "\n" << boxes[0];
    EXPECT_EQ(f.State().ServerGroupsWindow, nullptr) << c.what;
    EXPECT_FALSE(f.State().Session.ServerListOpen) << c.what;
    EXPECT_FALSE(f.State().Session.Connected) << c.what;
    EXPECT_EQ(f.State().NewsGroupsWindow, nullptr) << c.what;
    EXPECT_EQ(config::ShownWaitBox(), nullptr) << c.what;
    EXPECT_EQ(CommandState(), "120+ 121- 122- 123- 125- 126- 128- ") << c.what;
  }
}

TEST(ServerGroups, LowMemoryCutsTheListOffOnceAndReadsTheRest) {
  TConnectedApp f("serverlist");
  ASSERT_TRUE(f.Ready());
  const size_t savedBudget = sys::MemoryBudget();
  // Room for the window and a few hundred groups above the list's raised
  // threshold.
  sys::SetMemoryBudget(sys::MemoryInUse() + 2 * sys::LowMemoryReserve + 96 * 1024);
  int boxes = 0;
  std::string shown;
  f.h.Driver.SetStarvedHandler([&] {
    if (boxes++ > 0) return false;
    shown = f.h.Driver.ScreenText();
    f.h.Driver.PushKey(ui::kbEnter);
    return true;
  });
  f.ListAll();
  f.h.Driver.SetStarvedHandler(nullptr);
  // Put back before the checks, because a failing ASSERT returns from the test at once and would
  // leave the small budget to the tests that follow.
  sys::SetMemoryBudget(savedBudget);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(Contains(shown, "Out of Memory!   Group list will")) << shown;
  ASSERT_NE(f.State().ServerGroupsWindow, nullptr);
  const size_t held = f.Items().size();
  EXPECT_GT(held, 0u);
  EXPECT_LT(held, 3003u);
  EXPECT_EQ(sys::LowMemoryThreshold(), sys::LowMemoryReserve);

  // The rest of the reply was read: the next command gets its own answer.
  f.h.Driver.PushCommand(config::cmDone);
  f.h.Run();
  f.ListAll();
  EXPECT_EQ(f.Items().size(), 3003u);
}

// Builds the file up to the first unsubscribed group. Subscribed names stand without a mark, each
// ended by CR LF; two empty lines part them from the second heading. With no names, three empty
// lines follow the first heading.
std::string ListFileHead(const std::vector<std::string>& subscribed) {
  std::string text = "--- Subscribed Groups ---\r\n\r\n";
  for (const auto& s : subscribed) text += s + "\r\n";
  return text + "\r\n\r\n--- Unsubscribed Groups ---\r\n\r\n";
}

struct TNoticeSeen {
  std::string row;
  uint8_t attr = 0;
  uint8_t shortcut = 0;
  int pauses = 0;
};
// Lives outside the test because the pause callback that fills it captures nothing. The test
// resets it before use.
TNoticeSeen gNotice;

TEST(ServerGroups, SaveListWritesBothSectionsAndSaysWhere) {
  TConnectedApp f("serverlist", {"alt.test", "zz.missing"});
  ASSERT_TRUE(f.Ready());
  f.ListAll();
  f.h.Driver.PushText("rec");
  f.h.Driver.PushKey(ui::KeyCodeForChar(' '));
  f.h.Run();
  ASSERT_EQ(f.FocusedItem(), "+rec.arts.g0004");

  gNotice = {};
  // Replaces the fixture's callback. The notice is on the screen only during the pause, so this is
  // the moment to read the status row and its colours. Pauses are added up, so a second one would
  // show in the total.
  news::SetNoticePause(f.State(), [](int ms) {
    auto* app = ui::TProgram::Application;
    gNotice.row = std::string();
    for (int x = 0; x < 71; ++x) gNotice.row += ui::Utf8Of(app->Screen().At(x, 24).Ch);
    gNotice.attr = app->Screen().At(1, 24).Attr;
    gNotice.shortcut = app->StatusLine->MapColor(ui::apMenuShortcut);
    gNotice.pauses += ms;
  });
  f.h.Driver.ClearTones();
  f.h.Driver.PushClick({47 + 5, 1 + 20});  // Save List
  f.h.Run();

  const std::string file = testing_support::ReadTestFile(f.h.Dir.File("NEWSGRP.LST"));
  // The subscribed groups in their order, one missing from the server
  // among them; then every group not subscribed, whole with its blank.
  std::string expected = ListFileHead({"alt.test", "rec.arts.g0004", "zz.missing"});
  int unsubscribed = 0;
  // The expected second section is taken from the list itself: items that start with a blank,
  // written whole. Two of the 3,003 are marked, alt.test and the group just subscribed; zz.missing
  // is not in the list and so does not lower the count.
  for (const auto& item : f.Items())
    if (item[0] == ' ') {
      expected += item + "\r\n";
      ++unsubscribed;
    }
  EXPECT_EQ(unsubscribed, 3003 - 2);
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(Contains(file, "\r\n comp.lang.c\r\n"));
  EXPECT_FALSE(Contains(file, "rec.arts.g0004\r\n rec"));  // not among the unsubscribed
  EXPECT_FALSE(Contains(file, " rec.arts.g0004\r\n"));
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), std::count(file.begin(), file.end(), '\r'));

  // The text has 42 characters, and 29 blanks fill it up to the 71 cells read, which shows that
  // nothing of the usual status items is left beside it.
  EXPECT_EQ(gNotice.row, " List of groups save in file \"NEWSGRP.LST\"" + std::string(29, ' '));
  EXPECT_EQ(gNotice.attr, gNotice.shortcut);
  EXPECT_EQ(gNotice.pauses, 1300);
  EXPECT_EQ(f.h.Driver.Tones(), (std::vector<std::pair<int, int>>{{500, 300}}));
  // Afterwards the status line is itself again.
  EXPECT_EQ(f.h.StatusRow().rfind(" ESC Clear", 0), 0u) << f.h.StatusRow();
}

// Has the parameters of the system's write call and fails as it does on a full disk, with -1 and
// errno set, so the message can be checked without filling one.
ssize_t DiskFull(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}

// Either failure must end in a message naming the file and the reason, with no notice of success
// and no temporary file left behind.
TEST(ServerGroups, ASaveThatFailsSaysSoAndKeepsTheOldList) {
  struct TCase {
    const char* what;
    std::function<void(TConnectedApp&)> arrange;
    std::string reason;
    bool oldFileKept;
  };
  const TCase cases[] = {
      {"a full disk",
       [](TConnectedApp& f) {
         testing_support::WriteTestFile(f.h.Dir.File("NEWSGRP.LST"), "the old list\r\n");
         // Stays in force for the whole program until it is reset after Run, before the results
         // are checked.
         sys::SetAtomicWriteFunction(DiskFull);
       },
       "space left on device.", true},
      {"a directory in the way",
       [](TConnectedApp& f) { ASSERT_EQ(mkdir(f.h.Dir.File("NEWSGRP.LST").c_str(), 0755), 0); }, "directory.",
       false},
  };
  for (const auto& c : cases) {
    TConnectedApp f("serverlist");
    ASSERT_TRUE(f.Ready()) << c.what;
    f.ListAll();
    c.arrange(f);
    std::string shown;
    f.h.Driver.SetStarvedHandler([&] {
      if (!shown.empty()) return false;
      shown = f.h.Driver.ScreenText();
      f.h.Driver.PushKey(ui::kbEnter);
      return true;
    });
    // Pauses is static and shared by all fixtures; emptied here, it holds only what the save
    // itself adds, which must be nothing.
    TConnectedApp::Pauses.clear();
    f.h.Driver.PushCommand(config::cmSaveList);
    f.h.Run();
    f.h.Driver.SetStarvedHandler(nullptr);
    sys::SetAtomicWriteFunction(nullptr);
    EXPECT_TRUE(Contains(shown, "Could not write NEWSGRP.LST:")) << c.what << "\n" << shown;
    EXPECT_TRUE(Contains(shown, c.reason)) << c.what << "\n" << shown;
    EXPECT_TRUE(TConnectedApp::Pauses.empty()) << c.what << ": no notice of success";
    // In the directory case there was no earlier file, so there is no content to compare.
    if (c.oldFileKept) {
      EXPECT_EQ(testing_support::ReadTestFile(f.h.Dir.File("NEWSGRP.LST")), "the old list\r\n") << c.what;
    }
    EXPECT_FALSE(testing_support::TestFileExists(f.h.Dir.File("NEWSGRP.LST.tmp"))) << c.what;
  }
}

}  // namespace
