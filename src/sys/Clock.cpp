#include "sys/Clock.h"

#include <time.h>

#include <ctime>
#include <utility>

namespace sys {
namespace {

TClockSource& Source() {
  static TClockSource source;
  return source;
}

TDateTime SystemNow() {
  // The idle pass asks once a line during long transfers; the local time
  // is worked out again only when the second has changed.
  static std::time_t last = -1;
  static TDateTime lastLocal;
  std::time_t t = std::time(nullptr);
  if (t == last) return lastLocal;
  std::tm tm{};
  localtime_r(&t, &tm);
  TDateTime d;
  d.Year = tm.tm_year + 1900;
  d.Month = tm.tm_mon + 1;
  d.Day = tm.tm_mday;
  d.Hour = tm.tm_hour;
  d.Minute = tm.tm_min;
  d.Second = tm.tm_sec;
  d.UtcOffset = static_cast<int>(tm.tm_gmtoff / 60);
  last = t;
  lastLocal = d;
  return d;
}

}  // namespace

TDateTime LocalNow() {
  if (Source()) return Source()();
  return SystemNow();
}

void SetClockSource(TClockSource source) { Source() = std::move(source); }

TCoarseClock::time_point TCoarseClock::now() noexcept {
  timespec ts{};
#ifdef CLOCK_MONOTONIC_COARSE
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
  clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
  return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

}  // namespace sys
