/*
 * Starts the program in a harness and compares its frame with fixed expectations: menu tree,
 * status line, clock, free-memory figure, command states and the commands that work without a
 * server. The two tables are checked against the live menu and status objects, while the other
 * tests send keys or commands and read the screen. Menu and status line are tied together by help
 * contexts: the highlighted item's context selects the status definition that holds its hint.
 * Commands that leave a modal box open are checked inside RunSteps, whose steps run one after
 * another while the program waits for input, and the step itself must close the box.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "app/MenuTree.h"
#include "config/Commands.h"
#include "support/AppHarness.h"
#include "sys/MemoryBudget.h"
#include "sys/Shell.h"
#include "ui/core/Desktop.h"
#include "ui/core/Menus.h"
#include "ui/core/StatusLine.h"
#include "ui/editor/EditWindow.h"
#include "ui/widgets/ClockView.h"
#include "ui/widgets/HeapView.h"

using namespace ui;
using namespace config;
using testing_support::TAppHarness;

namespace {

// Removes spaces at the end only; the leading one is part of what the status tests compare.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The status row without the free-memory figure at its right end.
std::string StatusText(const TAppHarness& h) {
  std::string row = h.StatusRow();
  // The last seven columns belong to the free-memory view.
  size_t cut = 0, cells = 0;
  // At 80 columns this keeps 73, the width of the status line itself.
  const size_t keep = static_cast<size_t>(h.Driver.Size().x - 7);
  while (cut < row.size() && cells < keep) {
    unsigned char c = static_cast<unsigned char>(row[cut]);
    // Bytes and columns differ as soon as a character is not plain ASCII, so the cut moves by
    // whole UTF-8 characters while cells counts one column for each.
    cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++cells;
  }
  return Trimmed(row.substr(0, cut));
}

// One expected menu item. Tildes in Text enclose the highlighted letter, and Context is the key to
// the hint in the status definitions.
struct TMenuRow {
  const char* Text;
  const char* KeyText;
  // 0 when the item has no key of its own.
  uint16_t Key;
  uint16_t Command;
  uint16_t Context;
  const char* Hint;  // null: the status line is empty
};

// Every item in display order; menus are the rows with command 0.
const TMenuRow kMenuRows[] = {
    {"~\xF0~", "", 0, 0, 0xFF9F, "General System Functions"},
    {"~A~bout...", "", 0, 190, 0xFF90, "Display Program Information"},
    {"~C~alendar", "", 0, 192, 0xFF92, "Display a Calendar"},
    {"~S~ession", "", 0, 0, 0xFF0F, "News server session-related functions"},
    {"Se~t~up...", "Alt-T", 0x1400, 100, 0xFF00, "Specify user setup information"},
    {"~P~references...", "Alt-P", 0x1900, 105, 0xFF05, "Configure Ravlok options"},
    {"~C~onnect", "Ctrl-Home", 0x7700, 101, 0xFF01, "Connect to news server"},
    {"~D~isconnect", "Ctrl-End", 0x7500, 102, 0xFF02, "Disconnect from news server"},
    {"Verbose ~L~og", "Alt-L", 0x2600, 104, 0xFF04, "Toggle verbose mode of connection log"},
    {"D~O~S Shell", "", 0, 103, 0xFF03, "Temporarily Exit to DOS"},
    {"O~f~fline", "", 0, 221, 0xFF08, "Read the subscribed groups from the header cache, without a server"},
    {"C~a~che...", "", 0, 220, 0xFF07, "Show the size of the header cache, or clear it"},
    {"E~x~it", "Alt-X", 0x2D00, 1, 0xFF06, "Exit Ravlok"},
    {"~E~dit", "", 0, 0, 0xFF1F, "File and Clipboard editing functions"},
    {"~U~ndo", "Ctrl-Bksp", 0x0E7F, 23, 0xFF10, "Undo last editing change"},
    {"Cu~t~", "Shift-Del", 0x0700, 20, 0xFF11, "Remove the selected text and put it in the Clipboard"},
    {"~C~opy", "Ctrl-Ins", 0x0400, 21, 0xFF12, "Copy the selected text to the Clipboard"},
    {"~P~aste", "Shift-Ins", 0x0500, 22, 0xFF13,
     "Insert selected text from the Clipboard at the cursor position"},
    {"Paste ~F~ile...", "", 0, 116, 0xFF16, "Insert file at cursor location"},
    {"~S~how Clipboard", "", 0, 114, 0xFF14, "Open the Clipboard window"},
    {"Clea~r~", "Ctrl-Del", 0x0600, 24, 0xFF15, "Remove selected text"},
    {"S~e~arch...", "", 0, 82, 0xFF17, "Search for text"},
    {"Search ~A~gain", "F5", 0x3F00, 84, 0xFF18, "Repeat the last Search"},
    {"Rot-~1~3", "", 0, 119, 0xFF19, "Encode/decode clipboard contents using the ROT-13 method"},
    {"~G~roup", "", 0, 0, 0xFF2F, "News group functions"},
    {"~S~ubscribe...", "Ctrl-Ins", 0x0400, 120, 0xFF20, "Subscribe to a news group"},
    {"~L~ist All", "Ctrl-PgDn", 0x7600, 122, 0xFF22, "List all news groups at the server"},
    {"~C~atch Up...", "", 0, 126, 0xFF26, "Mark articles read without listing them"},
    {"S~c~an Groups", "Alt-B", 0x3000, 125, 0xFF23, "Scan for next group with unread articles"},
    {"~A~rticle", "", 0, 0, 0xFF3F, "Article manipulation functions"},
    {"Rea~d~", "", 0, 130, 0xFF30, "Read the text of the highlighted article"},
    {"~F~ollow Up", "Alt-F", 0x2100, 131, 0xFF31, "Submit a reply to the current article"},
    {"~C~ompose", "Alt-C", 0x2E00, 132, 0xFF32, "Compose a new article"},
    {"P~o~stponed Articles...", "", 0, 157, 0xFF4A, "Open or delete the articles kept unsent"},
    {"S~k~ip", "Alt-K", 0x2500, 134, 0xFF34, "Skip the current article without reading it"},
    {"~R~ead All", "Alt-R", 0x1300, 135, 0xFF35, "Mark all articles in this group as read"},
    {"Read ~N~ext", "Alt-N", 0x3100, 139, 0xFF39, nullptr},
    {"~U~nread", "Alt-U", 0x1600, 136, 0xFF36, "Retain a previously read article as unread"},
    {"UnRead ~A~ll", "Alt-D", 0x2000, 137, 0xFF37,
     "Mark all articles the server has for this group as unread"},
    {"Sa~v~e...", "Alt-V", 0x2F00, 138, 0xFF38, "Save the current article text to a file"},
    {"~P~rint...", "", 0, 141, 0xFF41, "Print the current article text"},
    {"Kill T~h~read...", "Alt-H", 0x2300, 143, 0xFF42, "Add a score rule that hides this thread"},
    {"K~i~ll Author...", "Alt-I", 0x1700, 144, 0xFF43, "Add a score rule that hides this author"},
    {"~W~atch Thread...", "Alt-J", 0x2400, 145, 0xFF44, "Add a score rule that marks this thread high"},
    {"Watch Au~t~hor...", "Alt-Q", 0x1000, 146, 0xFF45, "Add a score rule that marks this author high"},
    {"Wh~y~ This Score", "Alt-Y", 0x1500, 147, 0xFF46, "List the score rules that matched this article"},
    {"Cance~l~ Article", "Alt-Z", 0x2C00, 148, 0xFF48, "Cancel an article of your own on the server"},
    {"~S~upersede", "", 0, 149, 0xFF49, "Replace an article of your own with a corrected one"},
    {"Thr~e~ads", "", 0, 0, 0xFF77, "Fold threads, move from thread to thread and mark them read"},
    {"F~o~ld Thread", "F4", 0x3E00, 150, 0xFF70, "Fold the highlighted thread to one line, or unfold it"},
    {"Fold ~A~ll", "F2", 0x3C00, 151, 0xFF71, "Fold all threads, or unfold them all"},
    {"~N~ext Thread", "F8", 0x4200, 152, 0xFF72, "Go to the first article of the next thread"},
    {"~P~revious Thread", "F7", 0x4100, 153, 0xFF73,
     "Go to the first article of this or the previous thread"},
    {"Next ~U~nread", "F6", 0x4000, 154, 0xFF74,
     "Go to the next unread article (from the reading window: read it)"},
    {"~M~ark Thread Read", "F9", 0x4300, 155, 0xFF75, "Mark every article of the highlighted thread as read"},
    {"Mark Read to ~H~ere", "Shift-F8", 0x5B00, 156, 0xFF76,
     "Mark the articles from the top of the list down to here as read"},
    {"~W~indow", "", 0, 0, 0xFF5F, "Manipulate Windows"},
    {"~R~esize/move", "Ctrl-F9", 0x6600, 6, 0xFF50, "Move and Resize Windows"},
    {"~Z~oom", "Shift-F9", 0x5C00, 5, 0xFF51, "Toggle between normal size and max size"},
    {"~N~ext", "Shift-F10", 0x5D00, 7, 0xFF52, "Show next window"},
    {"~C~lose", "F3", 0x3D00, 4, 0xFF53, "Close current window (if closeable)"},
    {"All ~H~eaders", "H", 0, 180, 0xFF78, "Show all headers of the article, or only the chosen ones"},
    {"~W~rap Long Lines", "W", 0, 181, 0xFF79,
     "Wrap long lines at the window's edge, or show them as they are"},
};

// The items of the live menu bar in display order, separators left out.
std::vector<const TMenuItem*> Flatten(const TMenuBar& bar) {
  // The result points into the live menu, so it holds only as long as the menu's items stay in
  // place.
  std::vector<const TMenuItem*> out;
  // A std::function, because the lambda has to call itself by name for submenus.
  std::function<void(const TMenu&)> walk = [&](const TMenu& m) {
    for (const TMenuItem& i : m.Items) {
      // Separators have no row in the table; one left in would shift each item after it against
      // its row.
      if (i.IsSeparator()) continue;
      // The menu goes in before its own items, which is the order of the table.
      out.push_back(&i);
      if (i.SubMenu) walk(*i.SubMenu);
    }
  };
  walk(*bar.Menu);
  return out;
}

// The status items the first definition covering ctx gives (null: none).
const std::vector<TStatusItem>* DefinitionFor(const TStatusLine& s, uint16_t ctx) {
  // Both ends of a range are included, and where ranges overlap the earlier definition wins.
  for (const TStatusDef& d : s.Defs)
    if (ctx >= d.Min && ctx <= d.Max) return &d.Items;
  return nullptr;
}

// Gives each test a freshly started program with complete parameters. The menu bar and status line
// exist only once Start has run, so Bar and Status must not be called before that.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    h.WriteCompleteParams();
    h.Start();
  }
  TMenuBar& Bar() { return *dynamic_cast<TMenuBar*>(h.App->MenuBar); }
  TStatusLine& Status() { return *dynamic_cast<TStatusLine*>(h.App->StatusLine); }
  TAppHarness h;
};

TEST_F(Shell, MenuTreeAndHintsMatchTheTable) {
  auto items = Flatten(Bar());
  // Stops the test on a different count, because the loop uses one index for both lists.
  ASSERT_EQ(items.size(), std::size(kMenuRows));
  for (size_t i = 0; i < items.size(); ++i) {
    const TMenuRow& want = kMenuRows[i];
    const TMenuItem& got = *items[i];
    // Adds the item's text to any failure in this round, which an index alone would not make
    // clear.
    SCOPED_TRACE(want.Text);
    EXPECT_EQ(got.Name, want.Text);
    EXPECT_EQ(got.Param, want.KeyText);
    EXPECT_EQ(got.KeyCode, want.Key);
    EXPECT_EQ(got.Command, want.Command);
    EXPECT_EQ(got.HelpCtx, want.Context);
    // Holds in both directions: a row with command 0 must open a submenu, and a row with a command
    // must not.
    EXPECT_EQ(want.Command == 0, got.SubMenu != nullptr);
    const auto* def = DefinitionFor(Status(), want.Context);
    // An item without a hint must have no definition at all, not one with empty text. Read Next
    // with context 0xFF39 is such a row.
    if (!want.Hint) {
      EXPECT_EQ(def, nullptr);
    } else {
      ASSERT_NE(def, nullptr);
      // A hint is a definition with a single item that carries text but neither key nor command,
      // so it can be read and does nothing.
      ASSERT_EQ(def->size(), 1u);
      EXPECT_EQ((*def)[0].Text, want.Hint);
      EXPECT_EQ((*def)[0].Command, 0);
      EXPECT_EQ((*def)[0].KeyCode, 0);
    }
  }
}

// Context is one value to look up, not a range; several rows may lead to the same definition.
struct TStatusRow {
  uint16_t Context;
  // Text, key code and command, in the order in which the status line holds them.
  std::vector<std::tuple<const char*, uint16_t, uint16_t>> Keys;
};

TEST_F(Shell, StatusDefinitionsMatchTheTable) {
  using K = std::tuple<const char*, uint16_t, uint16_t>;
  // An item with empty text still binds its key but takes no room on the line. F10 works that way
  // in the rows that use it.
  const K f10{"", 0x4400, 3}, exitKey{"~Alt-X~ Exit", 0x2D00, 1}, close{"~F3~ Close", 0x3D00, 4};
  // In the row for 0x0200 the label "F7/F8 Thread" serves two keys: F8 belongs to the item with
  // the text, and F7 to the empty one before it.
  const TStatusRow rows[] = {
      {0x0000,
       {f10,
        exitKey,
        {"~Alt-T~ Setup", 0x1400, 100},
        {"~Alt-P~ Preferences", 0x1900, 105},
        {"~Ctrl-Home~ Connect", 0x7700, 101}}},
      {0x0100,
       {f10,
        exitKey,
        {"~Ctrl-Ins~ Subscribe", 0x0400, 120},
        {"~Alt-B~ ScanGroups", 0x3000, 125},
        {"~Ctrl-PgDn~ List All Groups", 0x7600, 122}}},
      {0x0200,
       {f10,
        exitKey,
        {"~F6~ Next Unread", 0x4000, 154},
        {"", 0x4100, 153},
        {"~F7/F8~ Thread", 0x4200, 152},
        {"~F4~ Fold", 0x3E00, 150},
        {"~F9~ Thread Read", 0x4300, 155},
        {"~Alt-C~ Compose", 0x2E00, 132},
        {"~Alt-U~ Unread", 0x1600, 136},
        {"~Alt-R~ ReadAll", 0x1300, 135},
        {"~Alt-B~ ScanGroups", 0x3000, 125}}},
      {0x0300,
       {f10,
        exitKey,
        close,
        {"~Alt-F~ Follow-Up", 0x2100, 131},
        {"~Alt-N~ Read Next", 0x3100, 139},
        {"~F6~ Next Unread", 0x4000, 154},
        {"~Alt-V~ Save", 0x2F00, 138}}},
      {0x0400,
       {f10,
        exitKey,
        close,
        {"~Alt-O~ Post", 0x1800, 133},
        {"~Alt-M~ EMail", 0x3200, 142},
        {"~Alt-V~ Save", 0x2F00, 138}}},
      // The server group list: mouse-only items, no Alt-X, no hidden F10.
      {0x0500,
       {{"~ESC~ Clear \"Start At\"", 0, 11},
        {"~Space~ Subscribe", 0, 124},
        {"Select ~Done~ when complete\"", 0, 199}}},
      {0x0600, {f10, exitKey, close}},
      {0x1000, {f10, exitKey}},
      {0xFDFF, {f10, exitKey}},
      {0xFE00, {{"Please wait...", 0, 0}}},
  };
  for (const TStatusRow& r : rows) {
    SCOPED_TRACE(r.Context);
    const auto* def = DefinitionFor(Status(), r.Context);
    ASSERT_NE(def, nullptr);
    // The lengths must agree before items are compared by index. Order counts too, since it
    // decides what is still visible on a narrow line.
    ASSERT_EQ(def->size(), r.Keys.size());
    for (size_t i = 0; i < r.Keys.size(); ++i) {
      EXPECT_EQ((*def)[i].Text, std::get<0>(r.Keys[i]));
      EXPECT_EQ((*def)[i].KeyCode, std::get<1>(r.Keys[i]));
      EXPECT_EQ((*def)[i].Command, std::get<2>(r.Keys[i]));
    }
  }
  // Contexts no definition covers leave the line empty.
  for (uint16_t uncovered : {0x0700, 0x0FFF, 0xFF39, 0xFF21, 0xFFFF})
    EXPECT_EQ(DefinitionFor(Status(), uncovered), nullptr) << std::hex << uncovered;
}

// A focused view that only carries a window's help context.
class TContextView : public TView {
 public:
  explicit TContextView(uint16_t helpCtx) : TView(TRect(0, 0, 10, 5)) {
    // Only a selectable view can become the current one, and the status line follows the context
    // of the view that has the focus.
    Options |= ofSelectable;
    HelpCtx = helpCtx;
  }
};

// Checks the width at which an item stops being shown, with a view that has nothing but a context.
TEST(StatusLineWidth, AnItemShowsWhenItsTextFitsTheLine) {
  struct TCase {
    uint16_t context;
    int cols;
    const char* shown;
  };
  // An item takes its text and a blank on each side, on a line seven columns narrower than the
  // screen. For 0x0100 the first three take 12, 20 and 18 columns, 50 together; the last needs a
  // blank and 25 more, so its text ends at 76. With 82 columns the line has 75 and drops it, with
  // 83 it has 76. For 0x0200 five items fill 67 of 73 columns, and Compose would end at 81.
  const TCase cases[] = {
      // The article list shows its thread keys first; the rest do not fit
      // (their menu items keep them).
      {0x0200, 80, "Alt-X Exit  F6 Next Unread  F7/F8 Thread  F4 Fold  F9 Thread Read"},
      // The news-groups window's last item needs a line of 76 columns to
      // show its text...
      {0x0100, 80, "Alt-X Exit  Ctrl-Ins Subscribe  Alt-B ScanGroups"},
      {0x0100, 82, "Alt-X Exit  Ctrl-Ins Subscribe  Alt-B ScanGroups"},
      // ...which a terminal of 83 columns gives it.
      {0x0100, 83, "Alt-X Exit  Ctrl-Ins Subscribe  Alt-B ScanGroups  Ctrl-PgDn List All Groups"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " columns, context " + std::to_string(c.context));
    // The width is given to the harness when it is built, so each case needs a program of its own.
    TAppHarness h(c.cols, 25);
    h.WriteCompleteParams();
    h.Start();
    h.App->Desktop->Insert(std::make_unique<TContextView>(c.context));
    // One run lets the program notice the new current view and redraw the status line.
    h.Run();
    EXPECT_EQ(StatusText(h), std::string(" ") + c.shown);
  }
}

TEST_F(Shell, StatusLineShowsTheHintOfTheHighlightedItem) {
  // F10 opens the bar at its first menu, so one step to the right is Session, and the first step
  // down lands on its first item.
  h.Driver.PushKey(kbF10);
  h.Driver.PushKey(kbRight);  // Session
  h.Driver.PushKey(kbDown);   // Setup...
  h.RunSteps({
      [&] {
        EXPECT_EQ(StatusText(h), " Specify user setup information");
        // Four steps lead over Preferences, Connect and Disconnect to the log item. Disconnect is
        // disabled at this point and still counts as a step; separators do not.
        for (int i = 0; i < 4; ++i) h.Driver.PushKey(kbDown);  // Verbose Log
      },
      [&] {
        EXPECT_EQ(StatusText(h), " Toggle verbose mode of connection log");
        // The first Esc closes the pulled-down menu and the second leaves the bar, after which the
        // hint gives way to the normal keys.
        h.Driver.PushKey(kbEsc);
        h.Driver.PushKey(kbEsc);
      },
  });
  EXPECT_NE(StatusText(h).find("Alt-X Exit"), std::string::npos);
}

TEST_F(Shell, HighlightingReadNextEmptiesTheStatusLine) {
  h.Driver.PushKey(kbF10);
  // From the first menu the steps pass Session, Edit and Group and end at Article.
  for (int i = 0; i < 4; ++i) h.Driver.PushKey(kbRight);  // Article
  // Read, Follow Up, Compose, Postponed Articles, Skip, Read All, Read Next: the seventh is the
  // one without a hint. Most of these are disabled without a session and can be highlighted all
  // the same.
  for (int i = 0; i < 7; ++i) h.Driver.PushKey(kbDown);   // Read Next
  h.RunSteps({
      [&] {
        EXPECT_EQ(StatusText(h), "");
        // Going one item up shows that the line was empty because of Read Next and had not just
        // stopped being drawn.
        h.Driver.PushKey(kbUp);  // Read All
      },
      [&] {
        EXPECT_EQ(StatusText(h), " Mark all articles in this group as read");
        h.Driver.PushKey(kbEsc);
        h.Driver.PushKey(kbEsc);
      },
  });
}

TEST_F(Shell, LogToggleTwiceRestoresTextAndFlag) {
  // The pointer is fetched once and used to the end, so the test also needs the toggle to rename
  // the item in place and not to rebuild the menu.
  TMenuItem* item = Bar().HotKey(kbAltL);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name, "Verbose ~L~og");
  h.Driver.PushKey(kbAltL);
  h.Run();
  EXPECT_EQ(item->Name, "Terse ~L~og");
  // Only the name may change: the command must stay for the next press to work, and the context
  // for the hint to be found.
  EXPECT_EQ(item->Command, cmToggleLog);
  EXPECT_EQ(item->HelpCtx, 0xFF04);
  h.Driver.PushKey(kbAltL);
  h.Run();
  EXPECT_EQ(item->Name, "Verbose ~L~og");
}

TEST_F(Shell, ProgramCommandsAreTakenAndOthersPassUntouched) {
  // Codes of the program's table are handled (cleared) ...
  for (uint16_t code : {cmToggleLog, cmDone, cmShowClipboard}) {
    TEvent e = TEvent::Command(code);
    h.App->HandleEvent(e);
    EXPECT_EQ(e.What, evNothing) << code;
  }
  // ... and a code outside it is left as it came.
  for (uint16_t code : {uint16_t(170), uint16_t(124), uint16_t(198)}) {
    TEvent e = TEvent::Command(code);
    h.App->HandleEvent(e);
    EXPECT_EQ(e.What, evCommand) << code;
    // The command code is checked as well as the event type, since a view further on goes by both.
    EXPECT_EQ(e.Message.Command, code);
  }
  // The same rule asked directly: the result tells whether the code was one of the program's own.
  EXPECT_FALSE(h.App->RunCommand(170));
  EXPECT_TRUE(h.App->RunCommand(cmCalendar));
}

TEST_F(Shell, CloseListWithNoListOpenDoesNothing) {
  // The count is compared because nothing else would show a window opened or closed by mistake.
  size_t before = h.App->Desktop->Children().size();
  h.Driver.PushCommand(cmDone);
  h.Run();
  EXPECT_EQ(h.App->Desktop->Children().size(), before);
}

TEST_F(Shell, StartupLeavesStartupDisabledOffAndConnectOn) {
  // Among these are Disconnect, Scan Groups and the article commands, which need a session or an
  // article. The numbers are those of the menu table.
  for (uint16_t c :
       {102, 121, 122, 125, 126, 128, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 141, 142})
    EXPECT_FALSE(TView::CommandEnabled(c)) << c;
  EXPECT_TRUE(TView::CommandEnabled(cmConnect));
  // Setup, Preferences, the shell and the log toggle are of use without a server and so must be
  // available from the start.
  for (uint16_t c : {100, 103, 104, 105, 114, 119, 129, 190, 192, 199})
    EXPECT_TRUE(TView::CommandEnabled(c)) << c;
}

TEST_F(Shell, AboutBoxAndCalendarOpenAndClose) {
  h.Driver.PushCommand(cmAbout);
  // The box is modal, so its text can be read only from a step, and the step has to close it with
  // Enter for the run to go on.
  h.RunSteps({[&] {
    EXPECT_TRUE(h.Shows(" About "));
    EXPECT_TRUE(h.Shows("Ravlok v1.0"));
    EXPECT_TRUE(h.Shows("OK"));
    h.Driver.PushKey(kbEnter);
  }});
  EXPECT_FALSE(h.Shows(" About "));

  h.Driver.PushCommand(cmCalendar);
  // The calendar is an ordinary window: the run ends with it still open, and a close command takes
  // it away.
  h.Run();
  EXPECT_TRUE(h.Shows("Su Mo Tu We Th Fr Sa"));
  h.Driver.PushCommand(cmClose);
  h.Run();
  EXPECT_FALSE(h.Shows("Su Mo Tu We Th Fr Sa"));
}

TEST_F(Shell, ScreenModeToggleMovesTheFreeMemoryFigure) {
  // The toggle goes from 25 to 50 rows and back. The figure keeps its seven columns at the right
  // edge and has to follow the last row, from 24 to 49 and back again.
  h.App->ToggleScreenMode();
  h.Run();
  EXPECT_EQ(h.Driver.Size().y, 50);
  EXPECT_EQ(h.App->HeapView->GetBounds(), TRect(73, 49, 80, 50));
  h.App->ToggleScreenMode();
  h.Run();
  EXPECT_EQ(h.Driver.Size().y, 25);
  EXPECT_EQ(h.App->HeapView->GetBounds(), TRect(73, 24, 80, 25));
}

TEST_F(Shell, MenuBarAndClockShareTheTopRow) {
  std::string top = h.Row(0);
  // Found at position 0, so the row must begin with exactly this text. The first menu, held as
  // byte 0xF0 in the table, shows as the three-bar sign.
  EXPECT_EQ(top.find("  ≡  Session  Edit  Group  Article  Window"), 0u) << top;
  // The bounds meet without overlapping: the menu bar ends at column 71 where the clock begins,
  // and the status line ends at 73 where the free-memory figure begins.
  EXPECT_EQ(h.App->ClockView->GetBounds(), TRect(71, 0, 80, 1));
  EXPECT_EQ(h.App->MenuBar->GetBounds(), TRect(0, 0, 71, 1));
  EXPECT_EQ(h.App->StatusLine->GetBounds(), TRect(0, 24, 73, 25));
}

}  // namespace

namespace {

// Sets an environment variable for one test and puts the old value back.
class TEnvOverride {
 public:
  TEnvOverride(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // the change.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value, 1);
  }
  // A variable that was not set before is removed again, not left behind as an empty one.
  ~TEnvOverride() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  // Tells an unset variable from one that was set to nothing; old_ is empty in both cases.
  bool had_ = false;
};

TEST_F(Shell, DosShellComesBackToTheStartDirectory) {
  // The shell command starts the program named here; this one ends at once and asks for no input.
  TEnvOverride comspec("COMSPEC", "/bin/true");
  std::string start = sys::CurrentDirectory();
  // Moves away first, so that being back in the start directory afterwards is the program's doing.
  ASSERT_EQ(chdir("/"), 0);
  h.Driver.PushCommand(cmDosShell);
  h.Run();
  EXPECT_EQ(sys::CurrentDirectory(), start);
  // The driver must give up the terminal once for the shell and have it back afterwards, with the
  // desktop drawn again.
  EXPECT_EQ(h.Driver.Suspends(), 1);
  EXPECT_FALSE(h.Driver.Suspended());
  EXPECT_TRUE(h.Shows("Alt-X Exit"));
}

TEST_F(Shell, DosShellSaysSoWhenTheStartDirectoryIsGone) {
  TEnvOverride comspec("COMSPEC", "/bin/true");
  std::string saved = h.App->StartDir;
  // A path that was never created, so the change back to it has to fail after the shell ends.
  h.App->StartDir = h.Dir.File("gone-away");
  h.Driver.PushCommand(cmDosShell);
  h.RunSteps({[&] {
    EXPECT_TRUE(h.Shows("Could not return to the directory"));
    h.Driver.PushKey(kbEnter);
  }});
  // Put back before the harness is torn down, so the program ends with its real start directory.
  h.App->StartDir = saved;
  EXPECT_FALSE(h.Shows("Could not return"));
}

}  // namespace

namespace {

TEST_F(Shell, CtrlInsSubscribesWhileCopyIsDisabled) {
  // Copy and Subscribe share Ctrl-Ins in the menu table, and Copy comes first there. The key
  // reaches Subscribe only while Copy is disabled, so that is made sure of before it is pressed.
  EXPECT_FALSE(TView::CommandEnabled(cmCopy));
  h.Driver.PushKey(kbCtrlIns);
  h.RunSteps({[&] {
    EXPECT_TRUE(h.Shows(" Subscribe "));
    EXPECT_TRUE(h.Shows("Group Name"));
    h.Driver.PushKey(kbEsc);
  }});
  EXPECT_FALSE(h.Shows("Group Name"));
}

TEST_F(Shell, ShowClipboardBringsTheHiddenClipboardWindowForward) {
  // The window is not on screen at first, so finding its title later shows that the command
  // brought it up.
  EXPECT_FALSE(h.Shows("Clipboard"));
  h.Driver.PushCommand(cmShowClipboard);
  h.Run();
  EXPECT_TRUE(h.Shows(" Clipboard "));
  ASSERT_NE(h.App->ClipWindow, nullptr);
  // Being visible is not enough: the window must also be the desktop's current one, ready for
  // keys.
  EXPECT_EQ(h.App->Desktop->Current, static_cast<TView*>(h.App->ClipWindow));
}

TEST_F(Shell, AViewRefusedForLowMemoryShowsTheMessage) {
  const size_t saved = sys::MemoryBudget();
  // Leaves half of the reserve free. What remains is less than the program wants to keep back, so
  // the new view is refused although memory has not run out.
  sys::SetMemoryBudget(sys::MemoryInUse() + sys::LowMemoryReserve / 2);
  h.Driver.PushCommand(cmCalendar);
  // Set only inside the step, so the test also fails when no box comes up and the step never runs.
  bool sawMessage = false;
  h.RunSteps({[&] {
    // The message is wrapped over two rows of the box, so its parts are looked for one by one.
    sawMessage = h.Shows("Not enough memory for this") && h.Shows("operation.");
    // Restored while the box is still open, so that closing it and drawing the desktop run under
    // the normal budget.
    sys::SetMemoryBudget(saved);
    h.Driver.PushKey(kbEnter);
  }});
  // Done once more in case the step did not run: the budget is not part of the harness and would
  // otherwise stay low for later tests.
  sys::SetMemoryBudget(saved);
  EXPECT_TRUE(sawMessage);
  EXPECT_FALSE(h.Shows("Su Mo Tu We Th Fr Sa"));
}

}  // namespace
