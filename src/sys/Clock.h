#pragma once
#include <chrono>
#include <functional>

// The local date and time, read in one place so that tests can set the
// clock (the calendar's "today", the clock view's seconds).
namespace sys {

struct TDateTime {
  int Year = 1970;
  int Month = 1;  // 1..12
  int Day = 1;    // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  // Minutes east of UTC of the time zone this reading is in (local time
  // minus UTC), as the system's zone rules give it for that moment.
  int UtcOffset = 0;
  friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

// Local time now, from the replacement clock if one is set.
TDateTime LocalNow();

using TClockSource = std::function<TDateTime()>;
// Replaces the clock; an empty source gives the system clock back.
void SetClockSource(TClockSource source);

// Sets a replacement clock for its lifetime and puts the system clock back
// afterwards (for tests).
class TClockOverride {
 public:
  explicit TClockOverride(TClockSource source) { SetClockSource(std::move(source)); }
  ~TClockOverride() { SetClockSource(nullptr); }
  TClockOverride(const TClockOverride&) = delete;
  TClockOverride& operator=(const TClockOverride&) = delete;
};

// A monotonic clock of a few milliseconds' resolution, for pacing work
// that asks the time once a line: it costs a fraction of steady_clock's
// reading.
struct TCoarseClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TCoarseClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};

}  // namespace sys
