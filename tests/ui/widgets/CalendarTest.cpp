#include <gtest/gtest.h>

#include "support/UiHarness.h"
#include "sys/Clock.h"
#include "ui/widgets/Calendar.h"
#include "ui/core/Desktop.h"
#include "ui/core/Glyphs.h"

using namespace ui;
using testing_support::TUiHarness;

namespace {

// Window at (1,1) on the desktop, which starts at screen row 1: the
// interior's first line is screen row 3, its first column screen column 2.
constexpr int kLeft = 2;
constexpr int kTop = 3;

struct CalendarWindow : ::testing::Test {
  sys::TClockOverride clock{[] { return sys::TDateTime{2023, 12, 25, 10, 30, 0}; }};
  TUiHarness h;
  TCalendarWindow* win = nullptr;
  void SetUp() override {
    win = h.App->Desktop->Insert(std::make_unique<TCalendarWindow>());
    h.Run();
  }
};

TEST_F(CalendarWindow, ShowsTheCurrentMonthLaidOutInSixRowsOfThreeColumnCells) {
  EXPECT_EQ(win->GetBounds(), TRect(1, 1, 23, 11));
  EXPECT_EQ(win->Flags, wfMove | wfClose);
  EXPECT_EQ(win->Number, wnNoNumber);
  EXPECT_TRUE(h.Shows(" Calendar "));
  EXPECT_EQ(h.Cells(kLeft, kTop, 14), "December  2023");
  // The marks, at interior columns 15 and 18.
  EXPECT_EQ(h.Driver.CellAt(kLeft + 15, kTop).Ch, U'\u25B2');
  EXPECT_EQ(h.Driver.CellAt(kLeft + 18, kTop).Ch, U'\u25BC');
  EXPECT_EQ(h.Cells(kLeft, kTop + 1, 20), "Su Mo Tu We Th Fr Sa");
  // 1 December 2023 was a Friday; the 31st falls on the sixth row's Sunday.
  EXPECT_EQ(h.Cells(kLeft, kTop + 2, 20), "                1  2");
  EXPECT_EQ(h.Cells(kLeft, kTop + 3, 20), " 3  4  5  6  7  8  9");
  EXPECT_EQ(h.Cells(kLeft, kTop + 7, 20), "31                  ");
}

TEST_F(CalendarWindow, HighlightsTodayOnlyInTheCurrentMonth) {
  // The 25th is Monday of the fifth row: columns 3 and 4 of that row.
  int y = kTop + 6;
  ASSERT_EQ(h.Cells(kLeft + 3, y, 2), "25");
  uint8_t today = h.Driver.CellAt(kLeft + 3, y).Attr;
  uint8_t other = h.Driver.CellAt(kLeft + 6, y).Attr;
  EXPECT_NE(today, other);
  EXPECT_EQ(h.Driver.CellAt(kLeft + 4, y).Attr, today);
  // A month later nothing is highlighted.
  h.Driver.PushKey(kbDown);
  h.Run();
  for (int row = 2; row < 8; ++row)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(h.Driver.CellAt(kLeft + x, kTop + row).Attr, other) << row << "," << x;
}

TEST_F(CalendarWindow, StepsMonthsWithKeysAndMarksAcrossTheYearEnd) {
  struct TStep {
    const char* what;
    TEvent input;
    const char* header;
  };
  const TPoint next{kLeft + 15, kTop};
  const TPoint prev{kLeft + 18, kTop};
  const TStep steps[] = {
      {"+ from December wraps into the next year", TEvent::Key(KeyCodeForChar('+')), "January   2024"},
      {"- goes back over the year end", TEvent::Key(KeyCodeForChar('-')), "December  2023"},
      {"Down is the next month", TEvent::Key(kbDown), "January   2024"},
      {"Up is the previous month", TEvent::Key(kbUp), "December  2023"},
      {"Up again", TEvent::Key(kbUp), "November  2023"},
      {"the up mark shows the next month", TEvent::MouseAt(evMouseDown, next), "December  2023"},
      {"the up mark again", TEvent::MouseAt(evMouseDown, next), "January   2024"},
      {"the down mark shows the previous month", TEvent::MouseAt(evMouseDown, prev), "December  2023"},
  };
  for (const auto& s : steps) {
    h.Driver.PushEvent(s.input);
    if (s.input.What == evMouseDown) h.Driver.PushEvent(TEvent::MouseAt(evMouseUp, s.input.Mouse.Where, 0));
    h.Run();
    EXPECT_EQ(h.Cells(kLeft, kTop, 14), s.header) << s.what;
  }
  // January 2024 starts on a Monday.
  h.Driver.PushKey(kbDown);
  h.Run();
  EXPECT_EQ(h.Cells(kLeft, kTop + 2, 20), "    1  2  3  4  5  6");
}

TEST(CalendarDates, DayOfWeekAndMonthLengths) {
  struct TCase {
    int y, m, d, dow;
  };
  const TCase cases[] = {
      {2000, 1, 1, 6},   // a Saturday
      {2024, 2, 29, 4},  // leap day, a Thursday
      {1900, 3, 1, 4},   // 1900 had no leap day
      {2023, 12, 1, 5},  // Friday
  };
  for (const auto& c : cases) EXPECT_EQ(DayOfWeek(c.y, c.m, c.d), c.dow) << c.y << "-" << c.m << "-" << c.d;
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
}

}  // namespace
