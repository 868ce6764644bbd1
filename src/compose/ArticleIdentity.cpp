/*
 * Builds and reads the header values that date an article and tie it to others. NewMessageId
 * gathers the changing parts (random bits, a counter, the host name) and hands them to
 * MessageIdOf, which only formats what it is given. MessageIds is the one parser of ids:
 * FollowUpReferences runs both of the parent's headers through it, trims the chain to the header
 * limit, and ReferencesLines then folds the result. The only state kept between calls is the
 * counter inside NewMessageId.
 */
#include "compose/ArticleIdentity.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "sys/HostName.h"
#include "sys/Random.h"

namespace compose {
namespace {

constexpr std::array<const char*, 7> DayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> MonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* FallbackDomain = "ravlok.invalid";

// 0 = Sunday, for a date of the Gregorian calendar.
int DayOfWeek(int year, int month, int day) {
  // January and February count as months of the year before, so that a leap day falls at the end
  // of the counted year. For 2 January 2027 the year becomes 2026, and 2026 + 506 - 20 + 5 + 0 + 2
  // = 2519, which leaves 6 modulo 7: Saturday.
  static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int dow = (year + year / 4 - year / 100 + year / 400 + offsets[(month - 1) % 12] + day) % 7;
  return dow < 0 ? dow + 7 : dow;
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// RFC 5322 3.2.3: atext, which a dot-atom's parts are made of.
bool IsAtext(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// RFC 5536 3.1.3: the left part is a dot-atom: atext, single dots between.
std::string IdLocalPart(std::string_view user) {
  // Dots at the start, at the end or after another dot are dropped, and other characters outside
  // atext become "_": ".a..b c." gives "a.b_c". A user of nothing but dots, or an empty one, gets
  // the fixed name, so the part is never empty.
  std::string part;
  for (char c : user) {
    if (c == '.' && !part.empty() && part.back() != '.')
      part += '.';
    else if (c != '.')
      part += IsAtext(c) ? c : '_';
  }
  while (!part.empty() && part.back() == '.') part.pop_back();
  return part.empty() ? "ravlok" : part;
}

uint64_t RandomPart() {
  uint64_t value = 0;
  if (sys::RandomBytes(&value, sizeof value)) return value;
  // No random source: the time to the nanosecond still keeps two ids of
  // one second apart, with the counter.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // tv_nsec is below 2^30, so the shifted seconds do not overlap it and the xor loses nothing of
  // either.
  return static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30);
}

}  // namespace

std::string HeaderDate(const sys::TDateTime& when) {
  // A month outside 1..12 is taken as January, which keeps the index into MonthNames within
  // bounds.
  const int month = when.Month >= 1 && when.Month <= 12 ? when.Month : 1;
  std::string text = DayNames[static_cast<size_t>(DayOfWeek(when.Year, month, when.Day))];
  text += ", " + TwoDigits(when.Day) + " " + MonthNames[static_cast<size_t>(month - 1)] + " ";
  text += std::to_string(when.Year) + " " + TwoDigits(when.Hour) + ":" + TwoDigits(when.Minute) + ":" +
          TwoDigits(when.Second) + " ";
  // The sign is split off before dividing, so that hours and minutes are both positive: an offset
  // of -90 minutes is written -0130.
  const int offset = when.UtcOffset < 0 ? -when.UtcOffset : when.UtcOffset;
  text += when.UtcOffset < 0 ? '-' : '+';
  text += TwoDigits(offset / 60 % 100) + TwoDigits(offset % 60);
  return text;
}

std::string MessageIdDomain(std::string_view fullyQualifiedName, std::string_view mailHost) {
  if (sys::IsQualifiedDomain(fullyQualifiedName)) return std::string(fullyQualifiedName);
  if (sys::IsQualifiedDomain(mailHost)) return std::string(mailHost);
  return FallbackDomain;
}

std::string MessageIdOf(const sys::TDateTime& when, uint64_t random, uint64_t counter,
                        std::string_view mailUser, std::string_view domain) {
  // The random part has a fixed width of 16 hex digits: 14:32:07 on 2 January 2027 with random
  // 0x1f and counter 3 starts "<20270102143207.000000000000001f.3.". The mail user is cleaned
  // here, but domain goes in as it stands, so the caller must pass a fit one, as MessageIdDomain
  // returns.
  std::string id = "<" + std::to_string(when.Year);
  for (int part : {when.Month, when.Day, when.Hour, when.Minute, when.Second}) id += TwoDigits(part);
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  id += ".";
  id += hex;
  id += "." + std::to_string(counter) + ".";
  id += IdLocalPart(mailUser);
  id += "@";
  id += domain;
  id += ">";
  return id;
}

std::string NewMessageId(const sys::TDateTime& when, std::string_view mailUser, std::string_view mailHost) {
  // Shared by all calls of this run; the atomic increment gives calls from different threads
  // different numbers.
  static std::atomic<uint64_t> counter{0};
  return MessageIdOf(when, RandomPart(), ++counter, mailUser,
                     MessageIdDomain(sys::FullyQualifiedHostName(), mailHost));
}

std::vector<std::string> MessageIds(std::string_view value) {
  std::vector<std::string> ids;
  size_t at = 0;
  while (at < value.size()) {
    const size_t start = value.find('<', at);
    if (start == std::string_view::npos) break;
    // A blank or a second "<" before the ">" means the first "<" opened no id. The search goes on
    // from there, so "<a <b@c>" still yields "<b@c>".
    const size_t end = value.find_first_of("<> \t\r\n", start + 1);
    if (end == std::string_view::npos) break;
    if (value[end] == '>') {
      const std::string_view id = value.substr(start, end + 1 - start);
      // At least one character must stand on each side of the "@", and an id of more than 250
      // characters is left out whole.
      const size_t atSign = id.find('@');
      if (atSign != std::string_view::npos && atSign > 1 && atSign + 2 < id.size() && id.size() <= 250)
        ids.emplace_back(id);
      at = end + 1;
    } else {
      at = end;
    }
  }
  return ids;
}

std::vector<std::string> FollowUpReferences(std::string_view parentReferences,
                                            std::string_view parentMessageId) {
  std::vector<std::string> ids = MessageIds(parentReferences);
  for (std::string& id : MessageIds(parentMessageId)) ids.push_back(std::move(id));
  // The length of the unfolded header: each id counts one blank, and the last one is taken off
  // again. Four ids of 250 characters make 12 + 4 * 251 - 1 = 1015, which is over 998, so even the
  // first and the last three may have to lose one.
  auto length = [&ids] {
    size_t total = std::string_view("References: ").size();
    for (const std::string& id : ids) total += id.size() + 1;
    return total - 1;
  };
  // First the ids after the first, down to the first and the last three;
  // then, when even those are too long, the older of the last three, and
  // last the first: the parent stays.
  while (length() > MaxHeaderLength && ids.size() > 4) ids.erase(ids.begin() + 1);
  while (length() > MaxHeaderLength && ids.size() > 2) ids.erase(ids.begin() + 1);
  while (length() > MaxHeaderLength && ids.size() > 1) ids.erase(ids.begin());
  return ids;
}

std::vector<std::string> ReferencesLines(const std::vector<std::string>& ids) {
  std::vector<std::string> lines;
  if (ids.empty()) return lines;
  std::string line = "References: " + ids.front();
  for (size_t i = 1; i < ids.size(); ++i) {
    // A line is pushed only once it holds an id, so an id too long for FoldColumn gets a line to
    // itself and is not split. The cleared line then takes " " and the id, and that blank marks it
    // as a continuation.
    if (line.size() + 1 + ids[i].size() > FoldColumn) {
      lines.push_back(std::move(line));
      line.clear();
    }
    line += " " + ids[i];
  }
  lines.push_back(std::move(line));
  return lines;
}

bool MeansPoster(std::string_view followupTo) {
  while (!followupTo.empty() && std::isspace(static_cast<unsigned char>(followupTo.front())))
    followupTo.remove_prefix(1);
  while (!followupTo.empty() && std::isspace(static_cast<unsigned char>(followupTo.back())))
    followupTo.remove_suffix(1);
  if (followupTo.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i)
    if (std::tolower(static_cast<unsigned char>(followupTo[i])) != "poster"[i]) return false;
  return true;
}

std::string FollowUpGroups(std::string_view newsgroups, std::string_view followupTo) {
  std::string groups;
  // Blanks are dropped throughout, not just at the ends, so "a.b, c.d" becomes "a.b,c.d"; a value
  // of blanks alone counts as absent.
  for (char c : followupTo)
    if (!std::isspace(static_cast<unsigned char>(c))) groups += c;
  if (groups.empty() || MeansPoster(followupTo)) return std::string(newsgroups);
  return groups;
}

}  // namespace compose
