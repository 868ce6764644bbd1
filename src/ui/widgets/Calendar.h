#pragma once
#include "ui/core/Window.h"

namespace ui {

// One month as a grid: a header line with the month, the year and the two
// step marks, the day names, and six rows of seven three-column cells with
// today's date highlighted. The step marks, +/- and Down/Up change the month.
class TCalendarView : public TView {
 public:
  explicit TCalendarView(const TRect& bounds);

  void Draw() override;
  void HandleEvent(TEvent& event) override;

  void NextMonth();
  void PrevMonth();

  // Columns of the two marks on the first line.
  static constexpr int NextMarkX = 15;
  static constexpr int PrevMarkX = 18;

  int Month;  // 1..12, the month shown
  int Year;
};

// The calendar in its own small window: movable and closable, of fixed size.
class TCalendarWindow : public TWindow {
 public:
  TCalendarWindow();
  TCalendarView* Calendar = nullptr;
};

// Day of the week of a date in the Gregorian calendar, 0 for Sunday.
int DayOfWeek(int year, int month, int day);
int DaysInMonth(int year, int month);

}  // namespace ui
