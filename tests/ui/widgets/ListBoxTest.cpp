/*
 * Drives list boxes with keys, clicks and scroll bars, then checks the focused item, the top item
 * and the drawn rows. The main fixture joins a ten-row list to a vertical bar inside a dialog that
 * records selection broadcasts, so the tests can follow a change from list to bar and back. Later
 * tests swap the contents for an empty list, a sorted collection and no collection, or derive a
 * viewer that works out its text on demand. Queued input takes effect at the next Run.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "ui/collection/Collection.h"
#include "ui/widgets/ListBox.h"
#include "ui/widgets/ScrollBar.h"

using namespace ui;
using controls_test::At;
using controls_test::TRecDialog;
using testing_support::TUiHarness;

namespace {

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("item " + std::to_string(i));
  return v;
}

// The bar goes in before the list because the list's constructor takes a pointer to it. Both cover
// rows 1 to 10 of the dialog, so a page is ten items in one column and twenty in two. A count of 0
// gives the empty list.
struct TListFixture {
  explicit TListFixture(int cols = 1, int count = 100) {
    dialog = h.App->Desktop->Insert(std::make_unique<TRecDialog>(TRect(0, 0, 60, 14), "List"));
    bar = dialog->Insert(std::make_unique<TScrollBar>(TRect(45, 1, 46, 11)));
    list = dialog->Insert(std::make_unique<TListBox>(TRect(2, 1, 45, 11), cols, bar));
    list->NewList(Numbered(count));
    h.Run();
  }
  TUiHarness h;
  TRecDialog* dialog;
  TScrollBar* bar;
  TListBox* list;
};

TEST(ListBox, KeysMoveTheFocusAndScroll) {
  struct TCase {
    const char* what;
    int cols;
    std::vector<uint16_t> keys;
    int focused, top;
  };
  // The top item moves only as far as needed to show the focus: after PgDn the focus is 10, and
  // rows for items 1 to 10 put the top at 1. Ctrl-PgDn ends at 99 with the top at 99 - 9 = 90.
  // With two columns the top moves by whole columns, so focus 20 gives top 10, with items 10 to 19
  // in the first column and 20 at the head of the second.
  const TCase cases[] = {
      {"Down three times", 1, {kbDown, kbDown, kbDown}, 3, 0},
      {"Up at the top stays", 1, {kbUp}, 0, 0},
      {"PgDn moves a page and scrolls", 1, {kbPgDn}, 10, 1},
      {"End goes to the bottom of the page", 1, {kbEnd}, 9, 0},
      {"PgDn then Home goes to the top of the page", 1, {kbPgDn, kbHome}, 1, 1},
      {"Ctrl-PgDn goes to the last item", 1, {kbCtrlPgDn}, 99, 90},
      {"Ctrl-PgDn then Ctrl-PgUp back to the first", 1, {kbCtrlPgDn, kbCtrlPgUp}, 0, 0},
      {"Down past the page scrolls by one", 1, std::vector<uint16_t>(11, kbDown), 11, 2},
      // Two columns of ten: Right moves a column, PgDn a whole page.
      {"Right moves a column over", 2, {kbRight}, 10, 0},
      {"PgDn in two columns", 2, {kbPgDn}, 20, 10},
      {"Left in the first column stays", 2, {kbLeft}, 0, 0},
  };
  for (const auto& c : cases) {
    TListFixture f(c.cols);
    for (uint16_t k : c.keys) f.h.Driver.PushKey(k);
    f.h.Run();
    EXPECT_EQ(f.list->Focused, c.focused) << c.what;
    EXPECT_EQ(f.list->TopItem, c.top) << c.what;
    // The bar mirrors the focused item, not the top one: after PgDn it reads 10 while the top is
    // 1.
    EXPECT_EQ(f.bar->Value, c.focused) << c.what;
  }
}

TEST(ListBox, ShowsTheItemsFromTheTopItemWithTheFocusHighlighted) {
  TListFixture f;
  f.h.Driver.PushKey(kbCtrlPgDn);
  f.h.Run();
  TPoint first = At(f.list, 0, 0);
  EXPECT_NE(f.h.Row(first.y).find(" item 90 "), std::string::npos) << f.h.Row(first.y);
  EXPECT_NE(f.h.Row(first.y + 9).find(" item 99 "), std::string::npos);
  // Row 9 holds item 99, the focused one; the row above it must keep the normal colour, which
  // shows that the highlight covers just one item.
  TPoint focus = At(f.list, 1, 9);
  EXPECT_EQ(f.h.Driver.CellAt(focus.x, focus.y).Attr, f.list->MapColor(3));
  EXPECT_EQ(f.h.Driver.CellAt(focus.x, focus.y - 1).Attr, f.list->MapColor(1));
}

TEST(ListBox, SpaceAndDoubleClickSendTheItemSelectedBroadcast) {
  TListFixture f;
  f.h.Driver.PushKey(kbDown);
  f.h.Driver.PushKey(kbSpace);
  f.h.Run();
  ASSERT_EQ(f.dialog->Selected.size(), 1u);
  EXPECT_EQ(f.dialog->Selected[0], f.list);
  EXPECT_EQ(f.list->Focused, 1);

  // A single click only focuses; the second click of a double click selects.
  f.h.Driver.AdvanceTicks(1000);
  // The top item is still 0, so row 4 is item 4.
  f.h.Driver.PushClick(At(f.list, 5, 4));
  f.h.Run();
  EXPECT_EQ(f.list->Focused, 4);
  EXPECT_EQ(f.dialog->Selected.size(), 1u);
  // The true flag marks this as a double click. The count must go from 1 to 2, one broadcast for
  // the pair.
  f.h.Driver.PushClick(At(f.list, 5, 4), true);
  f.h.Run();
  EXPECT_EQ(f.dialog->Selected.size(), 2u);
  EXPECT_EQ(f.list->Focused, 4);
}

TEST(ListBox, ScrollBarMovesTheFocus) {
  TListFixture f;
  // The bar's lower arrow steps one item; the page area below the thumb
  // steps a page (one row less than the list's height).
  f.h.Driver.PushClick(At(f.bar, 0, 9));
  // Row 9 is the last of the bar's ten rows, its lower arrow.
  f.h.Run();
  EXPECT_EQ(f.list->Focused, 1);
  // The long gap keeps the two clicks on the bar separate.
  f.h.Driver.AdvanceTicks(1000);
  f.h.Driver.PushClick(At(f.bar, 0, 6));
  f.h.Run();
  // The focus was 1 and a page step is 9, so it lands on 10; showing item 10 in the last row makes
  // the top item 1.
  EXPECT_EQ(f.list->Focused, 10);
  EXPECT_EQ(f.list->TopItem, 1);
}

TEST(ListBox, EmptyListAndCollectionList) {
  TListFixture f(1, 0);
  TPoint first = At(f.list, 0, 0);
  EXPECT_NE(f.h.Row(first.y).find(" <empty>"), std::string::npos);
  f.h.Driver.PushKey(kbSpace);
  f.h.Driver.PushKey(kbDown);
  f.h.Run();
  // With no items Space sends no broadcast, and Down leaves the focus at 0 even though there is no
  // item 0.
  EXPECT_TRUE(f.dialog->Selected.empty());
  EXPECT_EQ(f.list->Focused, 0);

  auto names = std::make_unique<TStringCollection>();
  // The names go in out of order on purpose: the collection sorts them, so "alt.test" must come up
  // in the first row.
  names->Insert(std::string("comp.lang.c"));
  names->Insert(std::string("alt.test"));
  f.list->NewList(std::move(names));
  f.h.Run();
  EXPECT_EQ(f.list->Range, 2);
  EXPECT_NE(f.h.Row(first.y).find(" alt.test"), std::string::npos);
  EXPECT_NE(f.h.Row(first.y + 1).find(" comp.lang.c"), std::string::npos);
  // A null collection is allowed and leaves the list with no items.
  f.list->NewList(std::unique_ptr<TCollection>());
  EXPECT_EQ(f.list->List(), nullptr);
  EXPECT_EQ(f.list->Range, 0);
}

// A derived box over a list kept elsewhere.
class TSquares : public TListViewer {
 public:
  TSquares(const TRect& r, TScrollBar* bar) : TListViewer(r, 1, nullptr, bar) {}
  // Nothing is stored, so the viewer can't know how many items there are; the caller has to give
  // the count through SetRange.
  std::string GetText(int item, int) override { return std::to_string(item * item); }
};

TEST(ListViewer, DerivedBoxGivesTheTextAndSetsTheRange) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 10), "Squares"));
  auto* list = d->Insert(std::make_unique<TSquares>(TRect(1, 1, 20, 6), nullptr));
  list->SetRange(50);
  // The range must already be 50 for item 12 to exist. The list has five rows, so focusing 12
  // makes the top item 8 and puts 12 in row 4, where 12 * 12 = 144 is expected.
  list->FocusItem(12);
  h.Run();
  TPoint p = At(list, 0, 4);
  EXPECT_NE(h.Row(p.y).find(" 144"), std::string::npos) << h.Row(p.y);
  // Shrinking the range keeps the focus inside it.
  list->SetRange(5);
  // Five items are numbered 0 to 4, so focus 12 is pulled back to 4, and as all five fit in the
  // rows the top returns to 0.
  EXPECT_EQ(list->Focused, 4);
  EXPECT_EQ(list->TopItem, 0);
}

TEST(ListViewer, ScrolledSidewaysItShowsWholeCharacters) {
  TUiHarness h;
  auto* d = h.App->Desktop->Insert(std::make_unique<TDialog>(TRect(0, 0, 40, 10), "Wide"));
  auto* hbar = d->Insert(std::make_unique<TScrollBar>(TRect(1, 7, 21, 8)));
  auto* list = d->Insert(std::make_unique<TListBox>(TRect(1, 1, 21, 6), 1, nullptr));
  // The constructor takes only the vertical bar, so the sideways one is attached here.
  list->HScrollBar = hbar;
  list->NewList({"\xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9"});
  hbar->SetParams(0, 0, 10, 1, 1);
  h.Run();
  const TPoint p = At(list, 0, 0);
  EXPECT_NE(h.Row(p.y).find(" \xE6\x97\xA5\xE6\x9C\xAC caf\xC3\xA9 "), std::string::npos) << h.Row(p.y);
  // One column in, the first character is cut in two: a blank stands for
  // its right half and the rest stays in its columns.
  hbar->SetValue(1);
  h.Run();
  // The blank margin stays put while the text moves. At first the two characters fill columns 1-2
  // and 3-4; after the step column 1 is the blank half and the second character starts at column
  // 2, hence two blanks before it.
  EXPECT_NE(h.Row(p.y).find("  \xE6\x9C\xAC caf\xC3\xA9 "), std::string::npos) << h.Row(p.y);
}

}  // namespace
