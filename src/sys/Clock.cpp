#include "sys/Clock.h"

#include <ctime>
#include <utility>

namespace sys {
namespace {

TClockSource& Source() {
  static TClockSource source;
  return source;
}

TDateTime SystemNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  TDateTime d;
  d.Year = tm.tm_year + 1900;
  d.Month = tm.tm_mon + 1;
  d.Day = tm.tm_mday;
  d.Hour = tm.tm_hour;
  d.Minute = tm.tm_min;
  d.Second = tm.tm_sec;
  return d;
}

}  // namespace

TDateTime LocalNow() {
  if (Source()) return Source()();
  return SystemNow();
}

void SetClockSource(TClockSource source) { Source() = std::move(source); }

}  // namespace sys
