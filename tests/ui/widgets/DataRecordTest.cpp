/*
 * Checks how dialog controls exchange their values with a flat byte record, and how radio buttons
 * and check boxes answer keys and clicks. The tests put a dialog on the harness desktop, queue
 * input in the driver and call Run to have it handled; the results are then read from the
 * controls, the record or the screen rows. The record has no field names, so the order in which
 * controls are inserted is what ties a byte to a control.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "ControlsFixture.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/CheckBoxes.h"
#include "ui/widgets/InputLine.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/RadioButtons.h"
#include "ui/widgets/StaticText.h"

using namespace ui;
using controls_test::At;
using testing_support::TUiHarness;

namespace {

// The layout of a preferences-style dialog: controls without data take no
// room, an input line of at most N characters takes N+1 bytes and each
// cluster a 16-bit word, in insertion order.
struct TPrefsDialog {
  // The order of the Insert calls fixes both the record layout and the Tab order. The check box
  // stands at the top of the dialog but is inserted last, so its word ends the record. A label is
  // given a pointer to its control, so that control has to be inserted first.
  explicit TPrefsDialog(TGroup& desk) {
    auto d = std::make_unique<TDialog>(TRect(9, 4, 69, 21), "Preferences");
    d->Insert(std::make_unique<TStaticText>(TRect(3, 4, 16, 5), "Article List"));
    style = d->Insert(std::make_unique<TRadioButtons>(
        TRect(5, 5, 32, 7), std::vector<std::string>{"Show ~S~ubject Only", "Show ~N~ame and Subject"}));
    sort = d->Insert(std::make_unique<TRadioButtons>(
        TRect(36, 5, 57, 7), std::vector<std::string>{"Sort by ~N~umber", "Sort by ~T~hread"}));
    lines = d->Insert(std::make_unique<TRadioButtons>(
        TRect(5, 9, 32, 11), std::vector<std::string>{"~2~5 lines", "~4~3/50 lines"}));
    d->Insert(std::make_unique<TLabel>(TRect(3, 8, 16, 9), "Screen Mode", lines));
    max = d->Insert(std::make_unique<TInputLine>(TRect(26, 12, 33, 13), 5));
    d->Insert(std::make_unique<TLabel>(TRect(3, 12, 24, 13), "Max Articles to List", max));
    d->Insert(std::make_unique<TButton>(TRect(15, 14, 25, 16), "~O~k", cmOK, bfDefault));
    d->Insert(std::make_unique<TButton>(TRect(35, 14, 45, 16), "~C~ancel", cmCancel, bfNormal));
    startup = d->Insert(std::make_unique<TCheckBoxes>(
        TRect(3, 2, 36, 3), std::vector<std::string>{"Connect Session at Startup"}));
    // Moving the unique_ptr hands the dialog to the desktop without moving the object, so the
    // control pointers saved above stay valid. They own nothing and must not be used after the
    // desktop is gone.
    dialog = desk.Insert(std::move(d));
  }
  TDialog* dialog;
  TRadioButtons* style;
  TRadioButtons* sort;
  TRadioButtons* lines;
  TInputLine* max;
  TCheckBoxes* startup;
};

TEST(DataRecord, ControlsTakeTheirBytesInInsertionOrder) {
  TUiHarness h;
  TPrefsDialog p(*h.App->Desktop);
  // Three radio clusters at 2 bytes each, 5 + 1 for the input line and 2 for the check boxes: 6 +
  // 6 + 2 = 14.
  ASSERT_EQ(p.dialog->DataSize(), 14u);
  // ListStyle 1, SortOrder 1, ScreenLines 0, MaxArticles "250", StartupOptions bit 0.
  const std::array<unsigned char, 14> in = {1, 0, 1, 0, 0, 0, 3, '2', '5', '0', 0, 0, 1, 0};
  p.dialog->SetData(in.data());
  EXPECT_EQ(p.style->Value, 1u);
  EXPECT_EQ(p.sort->Value, 1u);
  EXPECT_EQ(p.lines->Value, 0u);
  EXPECT_EQ(p.max->Data, "250");
  EXPECT_EQ(p.startup->Value, 1u);
  std::array<unsigned char, 14> out{};
  // The filler makes a byte that GetData leaves unwritten show up as 0xEE, including the two
  // unused ones after "250".
  out.fill(0xEE);
  p.dialog->GetData(out.data());
  EXPECT_EQ(out, in);

  // Change every control by keyboard and read the record back.
  h.Driver.PushKey(kbSpace);  // the check box has the focus: unchecked
  h.Driver.PushKey(kbAlt4);   // 43/50 lines
  h.Driver.PushKey(kbAltS);   // subject only
  h.Driver.PushKey(kbAltT);   // by thread (already)
  // Alt-T has left the focus on the sort cluster, so the first Tab reaches the screen mode cluster
  // and the second the input line.
  h.Driver.PushKey(kbTab);    // to the input line ...
  h.Driver.PushKey(kbTab);
  h.Driver.PushText("9");  // ... replacing its text
  h.Run();
  p.dialog->GetData(out.data());
  const std::array<unsigned char, 14> want = {0, 0, 1, 0, 1, 0, 1, '9', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(out, want);
  EXPECT_EQ(p.dialog->Current, p.max);
}

TEST(Cluster, KeysAndMouseChooseItems) {
  struct TCase {
    const char* what;
    bool check;  // check boxes instead of radio buttons
    std::vector<TEvent> input;
    // For radio buttons this is the index of the chosen item; for check boxes it is a mask with
    // bit n set for item n. Alt-C, Alt-D, Alt-C sets bit 2, sets bit 3 and clears bit 2, which
    // leaves 0b1000.
    uint32_t value;
  };
  auto k = [](uint16_t code) { return TEvent::Key(code); };
  const TCase cases[] = {
      {"Down moves and chooses", false, {k(kbDown), k(kbDown)}, 2},
      {"Up from the first wraps to the last", false, {k(kbUp)}, 3},
      {"Right moves a column over", false, {k(kbRight)}, 2},
      {"plain hot letter of the focused cluster", false, {k(KeyCodeForChar('d'))}, 3},
      {"Space toggles a check box", true, {k(kbDown), k(kbSpace)}, 0b0010},
      {"Alt hot letter toggles a check box", true, {k(kbAltC), k(kbAltD), k(kbAltC)}, 0b1000},
      {"Down alone does not check", true, {k(kbDown)}, 0},
  };
  for (const auto& c : cases) {
    // A new harness and dialog for each case start the cluster at value 0 with its first item
    // current.
    TUiHarness h;
    auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 50, 10), "Cluster"));
    // The cluster is two rows high and fills column by column: Alpha and Beta, then Charlie and
    // Delta. That is why Right from item 0 lands on item 2.
    std::vector<std::string> items{"~A~lpha", "~B~eta", "~C~harlie", "~D~elta"};
    TCluster* cl;
    if (c.check)
      cl = d->Insert(std::make_unique<TCheckBoxes>(TRect(2, 2, 40, 4), items));
    else
      cl = d->Insert(std::make_unique<TRadioButtons>(TRect(2, 2, 40, 4), items));
    for (const auto& e : c.input) h.Driver.PushEvent(e);
    h.Run();
    EXPECT_EQ(cl->Value, c.value) << c.what;
  }
}

TEST(Cluster, DrawsMarksInColumnsAndAClickPresses) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 50, 10), "Cluster"));
  auto* radio = d->Insert(std::make_unique<TRadioButtons>(
      TRect(2, 2, 40, 4), std::vector<std::string>{"~P~RN", "LPT~1~", "LPT~2~", "LPT~3~"}));
  auto* boxes = d->Insert(
      std::make_unique<TCheckBoxes>(TRect(2, 5, 40, 6), std::vector<std::string>{"~C~ase sensitive"}));
  h.Run();
  // Global coordinates give the screen row to search. In the texts below the second column's mark
  // is at cell 12, the cell clicked afterwards.
  TPoint r0 = At(radio, 0, 0);
  EXPECT_NE(h.Row(r0.y).find(" (•) PRN   ( ) LPT2"), std::string::npos) << h.Row(r0.y);
  EXPECT_NE(h.Row(r0.y + 1).find(" ( ) LPT1  ( ) LPT3"), std::string::npos) << h.Row(r0.y + 1);
  // Clicking the second column's lower item chooses LPT3.
  h.Driver.PushClick(At(radio, 12, 1));
  h.Run();
  EXPECT_EQ(radio->Value, 3u);
  h.Driver.AdvanceTicks(1000);
  h.Driver.PushClick(At(boxes, 2, 0));
  h.Run();
  EXPECT_EQ(boxes->Value, 1u);
  TPoint b0 = At(boxes, 0, 0);
  EXPECT_NE(h.Row(b0.y).find(" [X] Case sensitive"), std::string::npos) << h.Row(b0.y);
}

TEST(Cluster, DisabledItemsAreSkipped) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 50, 10), "Cluster"));
  auto* radio = d->Insert(
      std::make_unique<TRadioButtons>(TRect(2, 2, 40, 5), std::vector<std::string>{"~A~", "~B~", "~C~"}));
  // The first argument is a mask of items, so 0b010 disables B alone. Down from A then passes over
  // B to C, and Alt-B must leave the choice there: 2.
  radio->SetButtonState(0b010, false);
  h.Driver.PushKey(kbDown);
  h.Driver.PushKey(kbAltB);
  h.Run();
  EXPECT_EQ(radio->Value, 2u);
}

}  // namespace
