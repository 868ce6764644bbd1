/*
 * Runs the Session Setup and Preferences dialogs against a simulated screen and keyboard and
 * checks what they show, what they store and when they save. The dialogs are modal, so a test
 * first queues its steps with Script and then calls SessionSetup or Preferences; the steps run
 * from inside that call whenever the dialog waits for input. Results are checked in three places:
 * the record in memory, the bytes of the parameter file and the state of the Connect command.
 * Layout tests build the dialogs without running them and compare the controls with a table.
 * Command states and the atomic write function outlive a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/Commands.h"
#include "config/SetupDialogs.h"
#include "config/StoredState.h"
#include "support/ParamsSupport.h"
#include "support/TempDir.h"
#include "support/UiHarness.h"
#include "sys/AtomicFile.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBoxes.h"
#include "ui/widgets/Dialog.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/RadioButtons.h"
#include "ui/widgets/StaticText.h"

using namespace config;
using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::TUiHarness;
using testing_support::WriteTestFile;

namespace {

// Gives a record as one string of bytes, so that two records, or a record and the file, can be
// compared whole with a single check.
std::string Bytes(const TNewsParams& p) { return testing_support::ParamBytes(p); }
using testing_support::FilledParams;

// The screen column where text starts in a row read back as UTF-8, or -1.
int ColumnOf(const std::string& row, const std::string& text) {
  size_t at = row.find(text);
  if (at == std::string::npos) return -1;
  // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped.
  // The bullet of a chosen radio button takes three bytes but one column, so without this anything
  // to its right would come out two columns too far. Each character is taken to fill one column.
  int cols = 0;
  for (size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++cols;
  return cols;
}

// Takes the place of the write call and fails as write does on a full disk, with -1 and errno set
// to ENOSPC.
ssize_t AlwaysFull(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

// What one control of a dialog must be, in insertion order.
struct TExpectedControl {
  // Kind decides which of the fields below ExpectControls reads; the others keep their defaults
  // and are not compared.
  enum TKind { Static, Input, Label, Button, Radio, Check } Kind;
  ui::TRect Bounds;
  std::string Text;                     // static text, label or button title
  int MaxLen = 0;                       // input line
  int LinkIndex = -1;                   // label: index of its control in this table
  uint16_t Command = 0;                 // button
  bool Default = false;                 // button
  std::vector<std::string> Items = {};  // clusters
};

// Checks every child of d (the frame aside) against expected, in order.
void ExpectControls(ui::TDialog& d, const std::vector<TExpectedControl>& expected) {
  std::vector<ui::TView*> controls;
  for (ui::TView* v : d.Children())
    if (v != d.Frame) controls.push_back(v);
  // The loop indexes controls by the length of expected, so a difference in number must end the
  // check here. ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TExpectedControl& s = expected[i];
    ui::TView* v = controls[i];
    // Names the control in each failure, counted from 1, while LinkIndex counts from 0.
    SCOPED_TRACE("control " + std::to_string(i + 1) + " " + s.Text);
    EXPECT_EQ(v->GetBounds(), s.Bounds);
    switch (s.Kind) {
      case TExpectedControl::Static: {
        // The cast gives null when the control is of another class, and the ASSERT then stops
        // before the pointer is used. The other cases work the same way.
        auto* t = dynamic_cast<ui::TStaticText*>(v);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Text, s.Text);
        break;
      }
      case TExpectedControl::Input: {
        auto* t = dynamic_cast<ui::TInputLine*>(v);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->MaxLen, s.MaxLen);
        break;
      }
      case TExpectedControl::Label: {
        auto* t = dynamic_cast<ui::TLabel*>(v);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Text, s.Text);
        // The label must point to the very object found at that place in the dialog, not just to
        // one that looks alike. Every label row has to set LinkIndex, since the default -1 is no
        // valid index.
        EXPECT_EQ(t->Link, controls[static_cast<size_t>(s.LinkIndex)]);
        break;
      }
      case TExpectedControl::Button: {
        auto* t = dynamic_cast<ui::TButton*>(v);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->Title, s.Text);
        EXPECT_EQ(t->Command, s.Command);
        EXPECT_EQ((t->Flags & ui::bfDefault) != 0, s.Default);
        break;
      }
      case TExpectedControl::Radio:
      case TExpectedControl::Check: {
        // Both kinds are read through their common base class; the second cast then tells check
        // boxes from the rest. A Radio row therefore accepts any cluster that is not a
        // TCheckBoxes.
        auto* t = dynamic_cast<ui::TCluster*>(v);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(dynamic_cast<ui::TCheckBoxes*>(v) != nullptr, s.Kind == TExpectedControl::Check);
        EXPECT_EQ(t->Strings, s.Items);
        break;
      }
    }
  }
}

// Starts each test with a new, incomplete setup and with the Connect commands disabled, and
// supplies a temporary directory and a simulated terminal. Script must be called before the dialog
// is run, because the call does not return until the dialog closes.
class SetupDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stored.Params = NewParams();
    stored.SetupComplete = false;
    // Command states are shared by all views and not tied to a test, so a Connect enabled by an
    // earlier test would otherwise still be on here.
    ui::TView::DisableCommands(ConnectCommands);
  }
  // Runs after a failed ASSERT too, so the failing write function cannot leak into the next test.
  void TearDown() override { sys::SetAtomicWriteFunction(nullptr); }

  TStoredState stored;

  // Feeds the modal loops one step at a time: each time a dialog waits for
  // input, the next step looks at the screen and pushes keys.
  void Script(std::vector<std::function<void()>> steps) {
    // Replaces any earlier script and starts again at its first step, so one test can run several
    // dialogs in turn.
    steps_ = std::move(steps);
    next_ = 0;
    // The handler returns true after a step has run and false once none are left. Steps often hold
    // references to the test's local variables, which must live until the dialog has returned.
    h.Driver.SetStarvedHandler([this] {
      if (next_ >= steps_.size()) return false;
      steps_[next_++]();
      return true;
    });
  }
  // Tells a test how far its script got: a dialog that closed too early leaves steps unused.
  size_t StepsTaken() const { return next_; }

  // The modal dialog that waits for input.
  ui::TGroup* Modal() { return dynamic_cast<ui::TGroup*>(ui::TView::TopView()); }

  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) h.Driver.PushKey(k);
  }

  TTempDir dir;
  TUiHarness h;

 private:
  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
};

TEST_F(SetupDialogsTest, SessionSetupHasEveryControlInInsertionOrder) {
  auto d = MakeSessionSetupDialog();
  EXPECT_EQ(d->GetBounds(), ui::TRect(3, 1, 75, 22));
  EXPECT_EQ(d->Title, "Session Setup");
  using K = TExpectedControl;
  // Bounds are relative to the dialog. The news server's field and label stand at the top but are
  // inserted last, at index 14 and 15, which is why that label links to 14.
  ExpectControls(*d,
                 {
                     {K::Static, {27, 4, 45, 5}, "User Information"},
                     {K::Input, {18, 6, 69, 7}, "", 40},
                     {K::Label, {3, 6, 16, 7}, "   Your Name", 0, 1},
                     {K::Input, {18, 8, 69, 9}, "", 40},
                     {K::Label, {3, 8, 16, 9}, "Organization", 0, 3},
                     {K::Input, {18, 10, 69, 11}, "", 64},
                     {K::Label, {3, 10, 16, 11}, "EMail UserID", 0, 5},
                     {K::Input, {18, 12, 69, 13}, "", 64},
                     {K::Label, {3, 12, 16, 13}, "  EMail Host", 0, 7},
                     {K::Input, {18, 14, 23, 15}, "", 3},
                     {K::Label, {3, 14, 16, 15}, "   Time Zone", 0, 9},
                     {K::Static, {3, 16, 65, 17}, "* Please Note: All values on this screen are required."},
                     {K::Button, {22, 18, 32, 20}, "~O~k", 0, -1, ui::cmOK, true},
                     {K::Button, {42, 18, 52, 20}, "~C~ancel", 0, -1, ui::cmCancel, false},
                     {K::Input, {3, 2, 69, 3}, "", 64},
                     {K::Label, {2, 1, 16, 2}, "News Server", 0, 14},
                 });
  // The fields together must fill the session block of the record exactly; a control added or a
  // changed length shows up here.
  EXPECT_EQ(d->DataSize(), SessionBlockSize);
}

TEST_F(SetupDialogsTest, PreferencesHasEveryControlInInsertionOrder) {
  auto d = MakePreferencesDialog();
  EXPECT_EQ(d->GetBounds(), ui::TRect(9, 4, 69, 21));
  EXPECT_EQ(d->Title, "Ravlok Preferences");
  using K = TExpectedControl;
  // The check box is in the top row but comes last in the table, and its value comes last in the
  // stored block as well.
  ExpectControls(
      *d,
      {
          {K::Static, {3, 4, 16, 5}, "Article List"},
          {K::Radio, {5, 5, 32, 7}, "", 0, -1, 0, false, {"Show ~S~ubject Only", "Show ~N~ame and Subject"}},
          {K::Radio,
           {36, 5, 59, 8},
           "",
           0,
           -1,
           0,
           false,
           {"Sort by ~N~umber", "Sort by ~T~hread", "Sort by ~R~eferences"}},
          {K::Radio, {5, 9, 32, 11}, "", 0, -1, 0, false, {"~2~5 lines", "~4~3/50 lines"}},
          {K::Label, {3, 8, 16, 9}, "Screen Mode", 0, 3},
          {K::Input, {26, 12, 33, 13}, "", 5},
          {K::Label, {3, 12, 24, 13}, "Max Articles to List", 0, 5},
          {K::Button, {15, 14, 25, 16}, "~O~k", 0, -1, ui::cmOK, true},
          {K::Button, {35, 14, 45, 16}, "~C~ancel", 0, -1, ui::cmCancel, false},
          {K::Check, {3, 2, 36, 3}, "", 0, -1, 0, false, {"Connect Session at Startup"}},
      });
  // Three radio groups take two bytes each, the limit a length byte and five characters, the check
  // box two bytes: 6 + 6 + 2 = 14.
  EXPECT_EQ(d->DataSize(), PreferencesBlockSize);
}

TEST_F(SetupDialogsTest, SessionSetupShowsItsTextsAndTheStoredValues) {
  stored.Params.NewsServer.Set("news.example.net");
  stored.Params.TimeZone.Set("EST");
  std::vector<std::string> rows;
  // The screen is read while the dialog is still up; after Esc it would be gone.
  Script({[&] {
    for (int y = 0; y < 25; ++y) rows.push_back(h.Row(y));
    Keys({ui::kbEsc});
  }});
  EXPECT_EQ(SessionSetup(stored), ui::cmCancel);
  // Stops here if the step never ran, since the checks below index rows directly.
  ASSERT_EQ(rows.size(), 25u);
  // The dialog's frame starts at screen column 3, row 2 (the desktop
  // begins below the menu bar); a label's text starts one column in.
  EXPECT_NE(rows[2].find(" Session Setup "), std::string::npos) << rows[2];
  struct TText {
    int X, Y;
    std::string Text;
  };
  // Positions are the control's bounds plus the frame's origin. "User Information" at 27, 4
  // appears at 27 + 3 = 30, 4 + 2 = 6; the text of an input line starts one column in, so "EST"
  // from 18, 14 appears at 18 + 3 + 1 = 22, 14 + 2 = 16.
  std::vector<TText> texts = {
      {6, 3, "News Server"},
      {7, 4, "news.example.net"},
      {30, 6, "User Information"},
      {7, 8, "   Your Name"},
      {7, 10, "Organization"},
      {7, 12, "EMail UserID"},
      {7, 14, "  EMail Host"},
      {7, 16, "   Time Zone"},
      {22, 16, "EST"},
      {6, 18, "* Please Note: All values on this screen are required."},
  };
  for (const auto& t : texts)
    EXPECT_EQ(ColumnOf(rows[static_cast<size_t>(t.Y)], t.Text), t.X) << t.Text << "\n"
                                                                     << rows[static_cast<size_t>(t.Y)];
  // The buttons' top row 18 plus the frame's row 2 gives row 20. Their titles are checked for
  // presence, not for their column.
  EXPECT_NE(rows[20].find("Ok"), std::string::npos) << rows[20];
  EXPECT_NE(rows[20].find("Cancel"), std::string::npos) << rows[20];
}

TEST_F(SetupDialogsTest, PreferencesShowsItsTextsAndTheStoredChoices) {
  // Radio values count from 0, so 1 marks the second choice and ScreenLines 0 marks "25 lines".
  // Two groups are moved off their first choice to show that the stored values are used.
  stored.Params.ListStyle.Set(1);
  stored.Params.SortOrder.Set(1);
  stored.Params.ScreenLines.Set(0);
  stored.Params.MaxArticles.Set("250");
  stored.Params.StartupOptions.Set(soConnectAtStartup);
  std::vector<std::string> rows;
  Script({[&] {
    for (int y = 0; y < 25; ++y) rows.push_back(h.Row(y));
    Keys({ui::kbEsc});
  }});
  EXPECT_EQ(Preferences(stored), ui::cmCancel);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[5].find(" Ravlok Preferences "), std::string::npos) << rows[5];
  // The frame starts at screen column 9, row 5.
  struct TText {
    int X, Y;
    std::string Text;
  } texts[] = {
      {12, 7, " [X] Connect Session at Startup"},
      {12, 9, "Article List"},
      {14, 10, " ( ) Show Subject Only"},
      {14, 11, " (•) Show Name and Subject"},
      {45, 10, " ( ) Sort by Number"},
      {45, 11, " (•) Sort by Thread"},
      {45, 12, " ( ) Sort by References"},
      {13, 13, "Screen Mode"},
      {14, 14, " (•) 25 lines"},
      {14, 15, " ( ) 43/50 lines"},
      {13, 17, "Max Articles to List"},
      {36, 17, "250"},
  };
  // ColumnOf is needed here: in row 11 a bullet stands to the left of the sort group and makes
  // byte offsets differ from columns.
  for (const auto& t : texts)
    EXPECT_EQ(ColumnOf(rows[static_cast<size_t>(t.Y)], t.Text), t.X) << t.Text << "\n"
                                                                     << rows[static_cast<size_t>(t.Y)];
  EXPECT_NE(rows[19].find("Ok"), std::string::npos) << rows[19];
  EXPECT_NE(rows[19].find("Cancel"), std::string::npos) << rows[19];
}

// Each Tab moves the focus to the next control of the dialog's order and
// from the last back to the first; the origins name the controls.
TEST_F(SetupDialogsTest, TabMovesThroughTheControlsInOrder) {
  struct TCase {
    const char* what;
    std::function<uint16_t()> run;
    std::vector<ui::TPoint> order;  // the focus when opened, then after each Tab
  };
  // The order differs from the insertion order: the control inserted last has the focus first.
  // Labels and static texts do not appear, as Tab passes over them.
  const TCase cases[] = {
      {"Session Setup",
       [this] { return SessionSetup(stored); },
       {{3, 2},    // News Server
        {18, 6},   // Your Name
        {18, 8},   // Organization
        {18, 10},  // EMail UserID
        {18, 12},  // EMail Host
        {18, 14},  // Time Zone
        {22, 18},  // Ok
        {42, 18},  // Cancel
        {3, 2}}},  // News Server again
      {"Preferences",
       [this] { return Preferences(stored); },
       {{3, 2},    // Connect Session at Startup
        {5, 5},    // list style
        {36, 5},   // sort order
        {5, 9},    // screen mode
        {26, 12},  // Max Articles to List
        {15, 14},  // Ok
        {35, 14},  // Cancel
        {3, 2}}},  // the check box again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ui::TPoint> seen;
    std::vector<std::function<void()>> steps;
    // One step for each expected position: it notes the focus, then presses Tab, or Esc on the
    // last one. The nine positions of Session Setup thus take eight Tabs and one Esc.
    for (size_t i = 0; i < c.order.size(); ++i)
      steps.push_back([&, last = i + 1 == c.order.size()] {
        // With no modal dialog or no current control the step records -1, -1, which matches no
        // expected position, instead of using a null pointer.
        ui::TView* current = Modal() ? Modal()->Current : nullptr;
        seen.push_back(current ? current->Origin : ui::TPoint{-1, -1});
        Keys({last ? ui::kbEsc : ui::kbTab});
      });
    Script(std::move(steps));
    EXPECT_EQ(c.run(), ui::cmCancel);
    EXPECT_EQ(seen, c.order);
  }
}

// Goes through a refusal and an acceptance in one run of the dialog. The second step can run only
// if something still waits for input after the first Enter.
TEST_F(SetupDialogsTest, RefusedOkBeepsAndKeepsTheEntriesUntilAllSixAreFilled) {
  bool upAgain = false;
  std::string shownServer;
  Script({
      [&] {
        h.Driver.PushText("news.example.net");
        Keys({ui::kbEnter});  // OK with five fields empty
      },
      [&] {
        upAgain = Modal() != nullptr;
        // Row 4 is the server's field: row 2 in the dialog plus the frame's row 2.
        shownServer = h.Row(4);
        // One tone of the refusal and nothing else so far; the driver keeps adding to this list,
        // so the check at the end sees this tone again.
        EXPECT_EQ(h.Driver.Tones(), (std::vector<std::pair<int, int>>{{500, 500}}));
        EXPECT_FALSE(TestFileExists(ParamFileName));
        EXPECT_FALSE(ui::TView::CommandEnabled(cmConnect));
        // One Tab must lead to Your Name, so the focus has to be on the news server's field after
        // the refusal.
        Keys({ui::kbTab});
        h.Driver.PushText("Ada Lovelace");
        Keys({ui::kbTab});
        h.Driver.PushText("Analytical Engines");
        Keys({ui::kbTab});
        h.Driver.PushText("ada");
        Keys({ui::kbTab});
        h.Driver.PushText("example.net");
        Keys({ui::kbTab});
        h.Driver.PushText("GMT+1");  // the field takes three characters: a tone for the rest
        Keys({ui::kbEnter});
      },
  });
  EXPECT_EQ(SessionSetup(stored), ui::cmOK);
  EXPECT_EQ(StepsTaken(), 2u);
  EXPECT_TRUE(upAgain);
  EXPECT_NE(shownServer.find("news.example.net"), std::string::npos) << shownServer;
  // The refused "+1" sounds once; the accepted OK is silent.
  EXPECT_EQ(h.Driver.Tones(), (std::vector<std::pair<int, int>>{{500, 500}, {300, 50}}));

  // FilledParams holds the same six entries as typed above, with the time zone cut to "GMT".
  // Comparing bytes also shows that the rest of the record was left alone.
  TNewsParams want = FilledParams();
  EXPECT_EQ(Bytes(stored.Params), Bytes(want));
  EXPECT_TRUE(stored.SetupComplete);
  EXPECT_EQ(ReadTestFile(ParamFileName), Bytes(want));
  EXPECT_TRUE(ui::TView::CommandEnabled(cmConnect));
}

// Cancelling after a refused OK keeps the refused entries in memory only.
TEST_F(SetupDialogsTest, CancelAfterARefusedOkWritesNothing) {
  struct TCase {
    const char* what;
    std::function<void()> cancel;
  };
  // Three ways to leave the dialog that must all have the same effect.
  const TCase cases[] = {
      {"Esc", [&] { Keys({ui::kbEsc}); }},
      {"Cancel button's hot key", [&] { Keys({ui::kbAltC}); }},
      {"close mark",
       [&] {
         // The frame starts at column 3, row 2, so this click lands on its top line, three columns
         // from the left corner.
         h.Driver.PushClick({6, 2});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left its refused server name in the record, so it has to start out new
    // again.
    stored.Params = NewParams();
    stored.SetupComplete = false;
    // Tones add up over dialogs; without this the count below would include those of the earlier
    // cases.
    h.Driver.ClearTones();
    Script({
        [&] {
          h.Driver.PushText("news.example.net");
          Keys({ui::kbEnter});
        },
        c.cancel,
    });
    EXPECT_EQ(SessionSetup(stored), ui::cmCancel);
    EXPECT_EQ(StepsTaken(), 2u);
    EXPECT_EQ(h.Driver.Tones().size(), 1u);
    // The refused text does reach the record in memory, yet setup stays incomplete, no file
    // appears and Connect stays off.
    EXPECT_EQ(stored.Params.NewsServer.Text(), "news.example.net");
    EXPECT_FALSE(stored.SetupComplete);
    EXPECT_FALSE(TestFileExists(ParamFileName));
    EXPECT_FALSE(ui::TView::CommandEnabled(cmConnect));
  }
}

TEST_F(SetupDialogsTest, AcceptingWhileConnectedLeavesConnectDisabled) {
  for (bool connected : {false, true}) {
    SCOPED_TRACE(connected ? "connected" : "not connected");
    stored.Params = FilledParams();
    // The first round enables Connect, so it must be switched off again or the connected round
    // would start with it on.
    ui::TView::DisableCommands(ConnectCommands);
    // All six fields are filled in already, so Enter on the default button is enough to be
    // accepted.
    Script({[&] { Keys({ui::kbEnter}); }});
    TSetupHooks hooks;
    hooks.IsConnected = [&] { return connected; };
    EXPECT_EQ(SessionSetup(stored, hooks), ui::cmOK);
    EXPECT_EQ(ui::TView::CommandEnabled(cmConnect), !connected);
    EXPECT_TRUE(TestFileExists(ParamFileName));
  }
}

TEST_F(SetupDialogsTest, FailedSaveIsShownAndTheNewValuesStayInMemory) {
  const std::string old = Bytes(NewParams());
  WriteTestFile(ParamFileName, old);
  stored.Params = FilledParams();
  stored.Params.NewsServer.Set("other.example.net");
  // From here on each atomic write fails, so the old file has to be in place before this line.
  sys::SetAtomicWriteFunction(&AlwaysFull);
  std::string screen;
  Script({
      [&] { Keys({ui::kbEnter}); },
      [&] {
        // The second wait for input comes from the error box, not from the setup dialog; Enter
        // closes it.
        screen = h.Driver.ScreenText();
        Keys({ui::kbEnter});
      },
  });
  // Still cmOK: a failed save is reported to the user but does not undo the acceptance.
  EXPECT_EQ(SessionSetup(stored), ui::cmOK);
  // The last word comes from the system's text for ENOSPC, so the box must give the reason as well
  // as the file name.
  for (const char* part : {" Error ", "RAVLOK.PRM", "device"})
    EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
  EXPECT_EQ(stored.Params.NewsServer.Text(), "other.example.net");
  EXPECT_TRUE(stored.SetupComplete);
  // The old contents must survive byte for byte; a save that wrote straight into the file could
  // have damaged them.
  EXPECT_EQ(ReadTestFile(ParamFileName), old);
}

// Preferences: the keys start from the check box, which has the focus.
TEST_F(SetupDialogsTest, PreferencesSavesItsBlockAndActsOnWhatChanged) {
  using K = std::vector<uint16_t>;
  // Tab enters the list style group and Down moves its choice to the next row. The sort order and
  // the screen mode are one and two Tabs further on.
  const K style = {ui::kbTab, ui::kbDown};
  const K sort = {ui::kbTab, ui::kbTab, ui::kbDown};
  const K lines = {ui::kbTab, ui::kbTab, ui::kbTab, ui::kbDown};
  struct TCase {
    const char* what;
    K keys;
    bool listOpen;
    // How many times each hook must be called; 0 means that the change must not trigger it.
    int toggles, resorts, redraws;
  };
  const TCase cases[] = {
      {"nothing changed", {}, true, 0, 0, 0},
      {"screen lines changed", lines, false, 1, 0, 0},
      {"sort order changed, list open", sort, true, 0, 1, 0},
      {"list style changed, list open", style, true, 0, 0, 1},
      {"both changed, list open: the re-sort shows the style too",
       [&] {
         // The keys for the list style end in that group, so one more Tab reaches the sort order,
         // and appending the whole of sort would overshoot.
         K k = style;
         k.insert(k.end(), {ui::kbTab, ui::kbDown});
         return k;
       }(),
       true, 0, 1, 0},
      {"sort order changed, no list", sort, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stored.Params = FilledParams();
    stored.Params.MaxArticles.Set("100");
    // An old file that differs from the Params in memory: accepting must rewrite it.
    WriteTestFile(ParamFileName, Bytes(NewParams()));
    // A copy from before the dialog runs, needed below to show which bytes it changed.
    TNewsParams before = stored.Params;
    int toggles = 0, resorts = 0, redraws = 0;
    std::vector<int> capacities;
    TSetupHooks hooks;
    hooks.ToggleScreenMode = [&] { ++toggles; };
    hooks.ArticleListOpen = [&] { return c.listOpen; };
    hooks.ResortArticles = [&](int capacity) {
      ++resorts;
      capacities.push_back(capacity);
    };
    hooks.RedrawArticleList = [&] { ++redraws; };
    Script({[&] {
      for (uint16_t k : c.keys) h.Driver.PushKey(k);
      h.Driver.PushKey(ui::kbEnter);
    }});
    EXPECT_EQ(Preferences(stored, hooks), ui::cmOK);
    EXPECT_EQ(toggles, c.toggles);
    EXPECT_EQ(resorts, c.resorts);
    EXPECT_EQ(redraws, c.redraws);
    // Checks nothing when no re-sort took place; the number of calls is checked separately above.
    for (int capacity : capacities) EXPECT_EQ(capacity, ResortCapacity);
    // Holds for the case without changes too: OK writes the record even when no choice was
    // altered.
    EXPECT_EQ(ReadTestFile(ParamFileName), Bytes(stored.Params));
    // Only the Preferences block may differ from what was there before.
    std::string now = Bytes(stored.Params), was = Bytes(before);
    // The block covers bytes 289 to 302, 14 in all, so the two comparisons take in everything
    // before it and everything from 303 on.
    EXPECT_EQ(now.substr(0, 289), was.substr(0, 289));
    EXPECT_EQ(now.substr(303), was.substr(303));
  }
}

TEST_F(SetupDialogsTest, SortByReferencesIsTheThirdSortOrder) {
  struct TCase {
    const char* what;
    std::vector<uint16_t> keys;
  };
  const TCase cases[] = {
      {"two rows down in the sort group", {ui::kbTab, ui::kbTab, ui::kbDown, ui::kbDown}},
      {"its hot key", {ui::kbAltR}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    stored.Params = FilledParams();
    // A known start for the arrow keys: from the first row, two presses of Down reach the third.
    stored.Params.SortOrder.Set(SortOrderNumber);
    Script({[&] {
      // The hot key is pressed while the check box has the focus, so it must work from outside its
      // group.
      for (uint16_t k : c.keys) h.Driver.PushKey(k);
      h.Driver.PushKey(ui::kbEnter);
    }});
    EXPECT_EQ(Preferences(stored), ui::cmOK);
    EXPECT_EQ(stored.Params.SortOrder.Get(), SortOrderReferences);
    const std::string file = ReadTestFile(ParamFileName);
    // Makes sure that the indexes below lie within the string.
    ASSERT_EQ(file.size(), 1024u);
    // The sort order follows the two bytes of the list style at 289 and is stored low byte first:
    // 2 at 291, 0 at 292.
    EXPECT_EQ(file[291], 2);
    EXPECT_EQ(file[292], 0);
  }
}

TEST_F(SetupDialogsTest, PreferencesWritesTheBlockAtItsOffsets) {
  stored.Params = FilledParams();
  // The first reserved byte directly follows the block, at 303, so a write that ran one byte too
  // far would destroy this mark.
  stored.Params.Reserved[0] = 0x5A;  // carried through unchanged
  Script({[&] {
    // Check box off -> on; name and subject; by thread; 43/50 lines;
    // the limit typed over the selected "0".
    Keys({ui::kbSpace, ui::kbTab, ui::kbDown, ui::kbTab, ui::kbDown, ui::kbTab, ui::kbDown, ui::kbTab});
    h.Driver.PushText("250");
    Keys({ui::kbEnter});
  }});
  int toggles = 0;
  TSetupHooks hooks;
  hooks.ToggleScreenMode = [&] { ++toggles; };
  EXPECT_EQ(Preferences(stored, hooks), ui::cmOK);
  // The screen mode went from the first choice to the second, which calls for exactly one switch.
  EXPECT_EQ(toggles, 1);
  const std::string file = ReadTestFile(ParamFileName);
  ASSERT_EQ(file.size(), 1024u);
  // Style, sort order and screen lines are 1 each in two bytes, low byte first. Then come the
  // length 3, the characters "250" and two unused places set to 0, and last the startup options
  // with the check box's bit.
  const unsigned char block[] = {1, 0, 1, 0, 1, 0, 3, '2', '5', '0', 0, 0, 1, 0};
  EXPECT_EQ(file.substr(289, 14), std::string(reinterpret_cast<const char*>(block), sizeof block));
  EXPECT_EQ(static_cast<unsigned char>(file[303]), 0x5A);
  // The limit is stored as text and turned into a number on reading.
  EXPECT_EQ(MaxArticlesLimit(stored.Params), 250);
}

TEST_F(SetupDialogsTest, CancelledPreferencesChangesNothing) {
  stored.Params = FilledParams();
  const std::string before = Bytes(stored.Params);
  int toggles = 0;
  TSetupHooks hooks;
  hooks.ToggleScreenMode = [&] { ++toggles; };
  // Changes the screen mode before pressing Esc, so a dialog that stored each choice at once, or
  // switched the mode early, would fail.
  Script({[&] { Keys({ui::kbTab, ui::kbTab, ui::kbTab, ui::kbDown, ui::kbEsc}); }});
  EXPECT_EQ(Preferences(stored, hooks), ui::cmCancel);
  EXPECT_EQ(toggles, 0);
  // Unlike Session Setup after a refused OK, this dialog was cancelled without any OK, so the
  // record must be the same to the last byte.
  EXPECT_EQ(Bytes(stored.Params), before);
  EXPECT_FALSE(TestFileExists(ParamFileName));
}

TEST_F(SetupDialogsTest, TooLongParamFileIsIgnoredAndReplacedOnAccept) {
  TNewsParams inFile = FilledParams();
  // One byte more than a record, with otherwise good contents: the length alone must be enough to
  // refuse the file.
  WriteTestFile(ParamFileName, Bytes(inFile) + "x");
  EXPECT_EQ(LoadParams(stored).Outcome, TLoadParamsResult::NewRecord);
  EXPECT_FALSE(stored.SetupComplete);
  // No part of the refused file may reach the record, although its first 1024 bytes would make a
  // complete one.
  EXPECT_EQ(Bytes(stored.Params), Bytes(NewParams()));
  Script({[&] { Keys({ui::kbEnter}); }});
  EXPECT_EQ(Preferences(stored), ui::cmOK);
  // Accepting without a change writes the new record over the long file, so the extra byte must be
  // gone as well.
  EXPECT_EQ(ReadTestFile(ParamFileName), Bytes(NewParams()));
}

}  // namespace

// A port after the news server's name must be a number from 1 to 65535;
// anything else is refused like an empty field, and the entries stay.
TEST_F(SetupDialogsTest, RefusedPortBeepsAndKeepsTheDialogUp) {
  // Everything but the port is in order, so the refusal can have no other cause.
  stored.Params = FilledParams();
  stored.Params.NewsServer.Set("news.example.net:70000");
  std::string shownServer;
  Script({
      [&] { Keys({ui::kbEnter}); },
      [&] {
        shownServer = h.Row(4);
        EXPECT_EQ(h.Driver.Tones(), (std::vector<std::pair<int, int>>{{500, 500}}));
        EXPECT_FALSE(TestFileExists(ParamFileName));
        // End puts the cursor behind the last digit, and five times Back removes "70000" but
        // leaves the colon for the new port.
        Keys({ui::kbEnd, ui::kbBack, ui::kbBack, ui::kbBack, ui::kbBack, ui::kbBack});
        h.Driver.PushText("8119");
        Keys({ui::kbEnter});
      },
  });
  EXPECT_EQ(SessionSetup(stored), ui::cmOK);
  EXPECT_EQ(StepsTaken(), 2u);
  EXPECT_NE(shownServer.find("news.example.net:70000"), std::string::npos) << shownServer;
  // Still the one tone of the refusal: the corrected entry is accepted without a sound.
  EXPECT_EQ(h.Driver.Tones().size(), 1u);
  EXPECT_EQ(stored.Params.NewsServer.Text(), "news.example.net:8119");
  EXPECT_TRUE(TestFileExists(ParamFileName));
}
