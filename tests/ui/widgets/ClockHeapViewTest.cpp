/*
 * Checks that two small views show the right text at their place on the harness screen and paint
 * again when their figure changes. The view under test is wrapped in a subclass that counts
 * paints. A test notes that count after a first run, changes the clock or the memory budget, calls
 * Update, runs the harness again and compares.
 */
#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "sys/Clock.h"
#include "sys/MemoryBudget.h"
#include "ui/widgets/ClockView.h"
#include "ui/widgets/HeapView.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

// Counts the times the view is painted.
template <typename T>
struct TCounting : T {
  using T::T;
  void Draw() override {
    ++Draws;
    T::Draw();
  }
  int Draws = 0;
};

TEST(ClockView, RedrawsOnlyWhenTheSecondChanges) {
  sys::TDateTime now{2024, 5, 6, 7, 8, 9};
  // The lambda holds now by reference, so assigning to now below moves the clock without waiting.
  sys::TClockOverride clock([&] { return now; });
  TUiHarness h;
  auto* c = h.App->Insert(std::make_unique<TCounting<TClockView>>(TRect(71, 0, 80, 1)));
  h.Run();
  EXPECT_EQ(h.Row(0).substr(71), "07:08:09 ");
  EXPECT_EQ(h.Driver.CellAt(71, 0).Attr, h.App->MapColor(apMenuNormal));
  int draws = c->Draws;

  c->Update();  // same second
  h.Run();
  EXPECT_EQ(c->Draws, draws);

  now.Second = 10;
  c->Update();
  h.Run();
  EXPECT_EQ(c->Draws, draws + 1);
  EXPECT_EQ(h.Row(0).substr(71), "07:08:10 ");

  now = {2024, 5, 6, 23, 59, 59};
  c->Update();
  h.Run();
  EXPECT_EQ(h.Row(0).substr(71), "23:59:59 ");
}

TEST(HeapView, FormatsTheFreeFigureRightAlignedAndCompactsLongOnes) {
  struct TCase {
    size_t bytes;
    const char* text;
  };
  // The text is seven wide. 10000000 / 1024 = 9765.6 is cut to 9765K; 68719476736 / 1024 gives
  // 67108864K, nine characters, so a second division makes it 65536M.
  const TCase cases[] = {
      {0, "      0"},           {65520, "  65520"}, {9999999, "9999999"},  // seven digits still fit
      {10000000, "  9765K"},                                               // eight digits: kilobytes
      {67108864, " 65536K"},                                               // the default 64 MiB budget
      {68719476736, " 65536M"},                                            // too many kilobytes: megabytes
  };
  for (const auto& c : cases) EXPECT_EQ(THeapView::FormatFree(c.bytes), c.text) << c.bytes;
}

TEST(HeapView, RedrawsWhenTheFreeAmountChanges) {
  TUiHarness h;
  size_t saved = sys::MemoryBudget();
  auto* v = h.App->Insert(std::make_unique<TCounting<THeapView>>(TRect(73, 24, 80, 25)));
  h.Run();
  int draws = v->Draws;
  // Set the budget so that exactly 4096 bytes are free now.
  sys::SetMemoryBudget(sys::MemoryInUse() + 4096);
  v->Update();
  // The budget goes back before the run; 4096 is still expected below because the view paints the
  // figure Update took.
  sys::SetMemoryBudget(saved);
  h.Run();
  EXPECT_EQ(v->Shown(), 4096u);
  EXPECT_EQ(v->Draws, draws + 1);
  EXPECT_EQ(h.Row(24).substr(73), "   4096");
}

}  // namespace
