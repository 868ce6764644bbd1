/*
 * Checks how a scroll bar turns mouse and key input into a value, and when it tells its window. A
 * counting window receives the bar's broadcasts, so the tests can tell a real change from a call
 * that changed nothing. One test works a vertical bar with the mouse; the other sets values on a
 * horizontal bar, then sends it keys and checks how it is drawn.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "ui/widgets/ScrollBar.h"

using namespace ui;
using controls_test::At;
using testing_support::TUiHarness;

namespace {

// A window that counts what its scroll bar tells it.
class TCounting : public TWindow {
 public:
  TCounting() : TWindow(TRect(0, 0, 40, 12), "Bars", 1) {}
  void HandleEvent(TEvent& e) override {
    // Counting comes before the base class handles the event, so the totals don't depend on what
    // the base does with it.
    if (e.What == evBroadcast && e.Message.Command == cmScrollBarChanged) ++Changed;
    if (e.What == evBroadcast && e.Message.Command == cmScrollBarClicked) ++Clicked;
    TWindow::HandleEvent(e);
  }
  int Changed = 0;
  int Clicked = 0;
};

TEST(ScrollBar, MouseOnArrowsPagesAndThumb) {
  constexpr int kOnThumb = -1;
  struct TCase {
    const char* what;
    int y;            // row of the vertical bar (10 rows: arrows at 0 and 9), or kOnThumb
    int autoRepeats;  // evMouseAuto events while held
    int dragTo;       // row to drag to, or -1
    int value;
  };
  // Each case starts at 20 with a page step of 5 and an arrow step of 1. Holding the arrow for
  // three repeats gives 20 + 1 + 3 = 24. Rows 1 and 8 are the ends of the thumb's travel, so
  // dragging there gives 0 and 100.
  const TCase cases[] = {
      {"down arrow steps once", 9, 0, -1, 21},
      {"held down arrow repeats", 9, 3, -1, 24},
      {"up arrow", 0, 0, -1, 19},
      {"page area below the thumb", 7, 0, -1, 25},
      {"page area above the thumb", 1, 0, -1, 15},
      {"thumb dragged to the bottom", kOnThumb, 0, 8, 100},
      {"thumb dragged to the top", kOnThumb, 0, 1, 0},
  };
  for (const auto& c : cases) {
    TUiHarness h;
    auto* w = h.App->Desktop->Insert(std::make_unique<TCounting>());
    TScrollBar* bar = w->StandardScrollBar(true);
    ASSERT_EQ(bar->Size, (TPoint{1, 10}));
    bar->SetParams(20, 0, 100, 5, 1);  // thumb at row 2
    // The page cases rely on this: row 1 must lie above the thumb and row 7 below it.
    ASSERT_EQ(bar->ThumbPos(), 2);
    int y = c.y == kOnThumb ? bar->ThumbPos() : c.y;
    h.Driver.PushEvent(TEvent::MouseAt(evMouseDown, At(bar, 0, y)));
    for (int i = 0; i < c.autoRepeats; ++i) h.Driver.PushEvent(TEvent::MouseAt(evMouseAuto, At(bar, 0, y)));
    if (c.dragTo >= 0) {
      h.Driver.PushEvent(TEvent::MouseAt(evMouseMove, At(bar, 0, c.dragTo)));
      // The button must be released where the drag ended, not where it began.
      y = c.dragTo;
    }
    h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, At(bar, 0, y), 0));
    h.Run();
    EXPECT_EQ(bar->Value, c.value) << c.what;
    // One press tells the window once, however many repeats or moves follow.
    EXPECT_EQ(w->Clicked, 1) << c.what;
    EXPECT_GE(w->Changed, 1) << c.what;
  }
}

TEST(ScrollBar, ValuesAreClampedAndOnlyChangesAreTold) {
  TUiHarness h;
  auto* w = h.App->Desktop->Insert(std::make_unique<TCounting>());
  TScrollBar* bar = w->StandardScrollBar(false);
  EXPECT_EQ(bar->Size.y, 1);
  bar->SetParams(5, 0, 10, 3, 1);
  // Setting the value, range and steps together gives one broadcast, not one for each.
  EXPECT_EQ(w->Changed, 1);
  bar->SetValue(5);
  EXPECT_EQ(w->Changed, 1);
  bar->SetValue(50);
  EXPECT_EQ(bar->Value, 10);
  bar->SetRange(20, 10);  // max below min becomes min
  EXPECT_EQ(bar->Min, 20);
  EXPECT_EQ(bar->Max, 20);
  // The value was 10, below the new minimum, so it is raised along with the range.
  EXPECT_EQ(bar->Value, 20);
  // A standard bar also takes the keys nobody else wanted.
  bar->SetParams(5, 0, 10, 3, 1);
  h.Driver.PushKey(kbRight);
  h.Driver.PushKey(kbCtrlRight);
  h.Run();
  // Right adds the arrow step and Ctrl-Right the page step: 5 + 1 + 3 = 9.
  EXPECT_EQ(bar->Value, 9);
  h.Run();
  std::string row = h.Row(At(bar, 0, 0).y);
  EXPECT_NE(row.find("◄▒"), std::string::npos) << row;
  // At 9 of 10 the thumb stops just short of the right arrow, leaving three cells of track between
  // them.
  EXPECT_NE(row.find("■▒▒▒►"), std::string::npos) << row;
}

}  // namespace
