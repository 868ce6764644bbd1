/*
 * Turns the text of a Date header into seconds since the start of 1970 in UTC, or nothing when it
 * cannot be read. ReadArticleDate cuts the text into words, skips a leading weekday, then reads
 * day, month, year, time and zone by position. The small helpers check and convert single words,
 * and DayNumber supplies the day count. No state is kept between calls.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "score/Scorer.h"

namespace score {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Number checks nothing itself, so a word must pass here first; an empty word is refused.
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int Number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// Only the first three letters count, so "Jun" and "June" both give 6; 0 means no month.
int MonthOf(std::string_view s) {
  static constexpr const char* names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() < 3) return 0;
  for (int i = 0; i < 12; ++i)
    if (Lower(s[0]) == names[i][0] && Lower(s[1]) == names[i][1] && Lower(s[2]) == names[i][2]) return i + 1;
  return 0;
}

// RFC 5322 4.3: the obsolete zone names; any other counts as UTC.
int ZoneMinutes(std::string_view s) {
  // "+0530" gives 5 * 60 + 30 = 330 and "-0800" gives -480. Words are never empty, which front()
  // relies on.
  if ((s.front() == '+' || s.front() == '-') && s.size() == 5 && Digits(s.substr(1))) {
    const int minutes = Number(s.substr(1, 2)) * 60 + Number(s.substr(3, 2));
    return s.front() == '-' ? -minutes : minutes;
  }
  static constexpr std::pair<const char*, int> names[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                                          {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& [name, hours] : names)
    if (s.size() == 3 && Lower(s[0]) == Lower(name[0]) && Lower(s[1]) == Lower(name[1]) &&
        Lower(s[2]) == Lower(name[2]))
      return hours * 60;
  return 0;
}

}  // namespace

std::optional<int64_t> ReadArticleDate(std::string_view date) {
  // The first words are all it takes (a comment may follow).
  std::array<std::string_view, 6> words;
  size_t count = 0;
  // By hand: find_first_of looks each character up in the set anew.
  const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  size_t at = 0;
  while (count < words.size()) {
    while (at < date.size() && separator(date[at])) ++at;
    if (at == date.size()) break;
    const size_t start = at;
    while (at < date.size() && !separator(date[at])) ++at;
    words[count++] = date.substr(start, at - start);
  }
  // The day of the week is optional; the rest stands in its order.
  size_t i = 0;
  // A first word that is not all digits is taken as the weekday, so i is 0 or 1 from here on.
  if (i < count && !Digits(words[i])) ++i;
  if (count < i + 4) return std::nullopt;
  const std::string_view dayText = words[i], monthText = words[i + 1], yearText = words[i + 2],
                         timeText = words[i + 3];
  if (!Digits(dayText) || dayText.size() > 2 || !Digits(yearText) || yearText.size() > 4) return std::nullopt;
  const int day = Number(dayText), month = MonthOf(monthText);
  int year = Number(yearText);
  // RFC 5322 4.3: two digits are 1950 to 2049, three add 1900.
  if (yearText.size() == 2)
    year += year < 50 ? 2000 : 1900;
  else if (yearText.size() == 3)
    year += 1900;
  if (month == 0 || day < 1 || day > 31) return std::nullopt;
  // Parts not given stay 0: "12:30" reads as 12, 30, 0.
  int parts[3] = {0, 0, 0};
  std::string_view rest = timeText;
  for (int k = 0; k < 3 && !rest.empty(); ++k) {
    const size_t colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    if (!Digits(part) || part.size() > 2) return std::nullopt;
    parts[k] = Number(part);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  // Second 60 lets a leap second through; it counts as the first second of the next minute.
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return std::nullopt;
  const int zone = count > i + 4 ? ZoneMinutes(words[i + 4]) : 0;
  // The zone is taken off to reach UTC: 12:00 at +0200 is 43200 - 7200 = 36000 seconds into the
  // day. The day count is widened first because the product outgrows 32 bits in 2038.
  return int64_t{DayNumber(year, month, day)} * 86400 + parts[0] * 3600 + parts[1] * 60 + parts[2] -
         int64_t{zone} * 60;
}

}  // namespace score
