/*
 * Draws one month as a grid and steps it with keys or the mouse. Month and Year are the whole
 * state: NextMonth and PrevMonth change them and redraw, and Draw works the grid out anew from
 * DayOfWeek and DaysInMonth. The clock sets the first month shown and is read again at each draw
 * to find today's cell.
 */
#include "ui/widgets/Calendar.h"

#include <cstdio>

#include "sys/Clock.h"

namespace ui {
namespace {

constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

}  // namespace

int DayOfWeek(int year, int month, int day) {
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day is added only from March on.
  // For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

TCalendarView::TCalendarView(const TRect& bounds) : TView(bounds) {
  Options |= ofSelectable;
  EventMask |= evMouseAuto;
  sys::TDateTime now = sys::LocalNow();
  Month = now.Month;
  Year = now.Year;
}

void TCalendarView::NextMonth() {
  // Month must stay in 1..12, since Draw indexes the name table with Month - 1.
  if (++Month > 12) {
    Month = 1;
    ++Year;
  }
  DrawView();
}

void TCalendarView::PrevMonth() {
  if (--Month < 1) {
    Month = 12;
    --Year;
  }
  DrawView();
}

void TCalendarView::Draw() {
  uint8_t normal = MapColor(wpNormalText);
  uint8_t today = MapColor(wpSelectedText);
  sys::TDateTime now = sys::LocalNow();
  char text[32];

  TDrawBuffer b;
  b.MoveChar(0, U' ', normal, Size.x);
  // Ten columns of name and four of year end before NextMarkX.
  std::snprintf(text, sizeof text, "%-10s%04d", kMonthNames[Month - 1], Year % 10000);
  b.MoveStr(0, text, normal);
  b.MoveStr(NextMarkX, "\x1e", normal);
  b.MoveStr(PrevMarkX, "\x1f", normal);
  WriteLine(0, 0, Size.x, 1, b);

  b.MoveChar(0, U' ', normal, Size.x);
  b.MoveStr(0, "Su Mo Tu We Th Fr Sa", normal);
  WriteLine(0, 1, Size.x, 1, b);

  int first = DayOfWeek(Year, Month, 1);
  int days = DaysInMonth(Year, Month);
  bool thisMonth = now.Year == Year && now.Month == Month;
  // A month can need 37 cells (6 blanks and 31 days), so five rows would not do.
  for (int row = 0; row < 6; ++row) {
    b.MoveChar(0, U' ', normal, Size.x);
    for (int col = 0; col < 7; ++col) {
      // With first = 5, row 0 and column 5 give day 1; cells outside 1..days keep their blanks.
      int day = row * 7 + col - first + 1;
      if (day < 1 || day > days) continue;
      std::snprintf(text, sizeof text, "%2d", day);
      b.MoveStr(col * 3, text, thisMonth && day == now.Day ? today : normal);
    }
    WriteLine(0, 2 + row, Size.x, 1, b);
  }
}

void TCalendarView::HandleEvent(TEvent& event) {
  TView::HandleEvent(event);
  if (event.What == evKeyDown) {
    unsigned char ch = event.KeyDown.CharCode();
    if (ch == '+' || event.KeyDown.KeyCode == kbDown) {
      NextMonth();
      ClearEvent(event);
    } else if (ch == '-' || event.KeyDown.KeyCode == kbUp) {
      PrevMonth();
      ClearEvent(event);
    }
  } else if (event.What == evMouseDown) {
    // A held button keeps stepping while the mouse stays on the mark.
    do {
      // The position is worked out anew each round, so sliding to the other mark reverses the
      // stepping.
      TPoint p = MakeLocal(event.Mouse.Where);
      if (p.y == 0 && p.x == NextMarkX)
        NextMonth();
      else if (p.y == 0 && p.x == PrevMarkX)
        PrevMonth();
    } while (MouseEvent(event, evMouseAuto));
    ClearEvent(event);
  }
}

TCalendarWindow::TCalendarWindow() : TWindow(TRect(1, 1, 23, 11), "Calendar", wnNoNumber) {
  Flags = wfMove | wfClose;
  Palette = TWindowPalette::Cyan;
  Calendar = Insert(std::make_unique<TCalendarView>(InteriorBounds()));
}

}  // namespace ui
