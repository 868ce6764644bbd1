/*
 * Turns newsrc text into read state and back, and merges a newsrc into the groups already held. On
 * import, ImportNewsrcFile reads the file and hands the text to ImportNewsrc, which parses it
 * whole with ParseNewsrc, refuses it on bad lines or too many groups, and only then changes the
 * collection. A group's ranges pass through JoinRanges, which makes them ascending and disjoint,
 * and then FitReadRanges, which relies on that form to cut them to the fixed number a group holds.
 * Export formats the collection and writes it in one atomic step. In both directions an optional
 * callback supplies exact read marks in place of the group's own ranges.
 */
#include "config/Newsrc.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>

#include "config/GroupStore.h"
#include "sys/AtomicFile.h"
#include "sys/FileRead.h"

namespace config {
namespace {

// A newsrc of a few hundred thousand groups is far below this.
constexpr std::size_t MaxNewsrcSize = 64u << 20;
// ParseNewsrc counts the bad lines past this number and adds one closing line for them, so even a
// binary file named by mistake gives at most eleven messages.
constexpr std::size_t MaxReportedErrors = 10;

// Text from the file goes into messages on the terminal: control bytes
// are shown as \xNN, never written raw.
std::string Visible(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned so that values from 128 up, as in UTF-8 text, pass through
  // unchanged; as negative chars they would count as control bytes. A tab (9) comes out as \x09.
  for (unsigned char c : text) {
    if (c < 32 || c == 127) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into the same characters, so the result lives only as long as the text passed in.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal article number; false when it is not one or is too large.
bool ParseNumber(std::string_view s, std::int32_t& out) {
  if (s.empty()) return false;
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never exceeds 2147483647 * 10 + 9 and the 64-bit sum
    // cannot overflow, however many digits follow. 2147483648 is refused here.
    if (value > std::numeric_limits<std::int32_t>::max()) return false;
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

// The ranges after the marker; an empty string on success, otherwise what
// is wrong.
std::string ParseRanges(std::string_view text, std::vector<TReadRange>& out) {
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view piece = Trim(text.substr(0, comma));
    // An empty piece is passed over, so nothing after the marker, a trailing comma and "1-5,,9"
    // are all good input.
    if (!piece.empty()) {
      std::size_t dash = piece.find('-');
      TReadRange r;
      // A single number n becomes n-n: the comma expression copies First into Last and yields
      // true. With a dash both sides must be numbers, so "-5" fails on its empty left side, and
      // "1-2-3", split at the first dash, fails on "2-3".
      bool ok = dash == std::string_view::npos ? ParseNumber(piece, r.First) && ((r.Last = r.First), true)
                                               : ParseNumber(Trim(piece.substr(0, dash)), r.First) &&
                                                     ParseNumber(Trim(piece.substr(dash + 1)), r.Last);
      if (!ok) return "\"" + Visible(piece) + "\" is not an article number or a range of them";
      // "1-0" and the like say that nothing is read.
      if (!r.Empty()) out.push_back(r);
    }
    if (comma == std::string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
}

std::string ParseLine(std::string_view line, TNewsrcGroup& group) {
  // The first marker ends the name; a second one falls into the range text and is refused there as
  // not being a number.
  std::size_t mark = line.find_first_of(":!");
  if (mark == std::string_view::npos) return "no ':' or '!' after the group name";
  std::string_view name = line.substr(0, mark);
  if (name.empty()) return "no group name before the '" + std::string(1, line[mark]) + "'";
  // The caller has trimmed the line, so a blank found here is inside the name or just before the
  // marker: "misc.test : 1-5" is a bad line.
  for (unsigned char c : name)
    if (c <= 32 || c == 127)
      return "the group name \"" + Visible(name) + "\" holds a blank or a control character";
  if (name.size() > 255) return "the group name is longer than 255 characters";
  group.Name = std::string(name);
  group.Subscribed = line[mark] == ':';
  std::string bad = ParseRanges(line.substr(mark + 1), group.Ranges);
  if (!bad.empty()) return group.Name + ": " + bad;
  // The file may list ranges unsorted or overlapping; joining them here sets up the order
  // TNewsrcGroup promises. The error returns above leave group partly filled, and the caller
  // discards it.
  group.Ranges = JoinRanges(std::move(group.Ranges));
  return {};
}

// Computed in 64 bits: 0-2147483647 covers 2147483648 articles, one more than a 32-bit signed
// count can hold.
std::int64_t Articles(const TReadRange& r) { return std::int64_t(r.Last) - r.First + 1; }

std::string RangeText(const TReadRange& r) {
  return r.First == r.Last ? std::to_string(r.First) : std::to_string(r.First) + "-" + std::to_string(r.Last);
}

// Used slots stand at the front of a group's fixed array, so the first empty one ends the list.
std::vector<TReadRange> GroupRuns(const TGroupRec& g) {
  std::vector<TReadRange> runs;
  for (const TReadRange& r : g.Ranges) {
    if (r.Empty()) break;
    runs.push_back(r);
  }
  return runs;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2 read ranges left out, 3 articles show as unread again: 125,130-131".
std::string DroppedText(const std::vector<TReadRange>& dropped) {
  std::int64_t articles = 0;
  for (const TReadRange& r : dropped) articles += Articles(r);
  std::string list;
  for (const TReadRange& r : dropped) list += (list.empty() ? "" : ",") + RangeText(r);
  return Plural(dropped.size(), "read range", "read ranges") + " over the " + std::to_string(ReadRangeCount) +
         " a group keeps left out, " + std::to_string(articles) +
         (articles == 1 ? " article shows" : " articles show") + " as unread again: " + list;
}

// The same when the exact read marks are kept elsewhere: only the group
// store's copy is cut.
std::string KeptText(std::size_t runs) {
  return std::string(GroupFileName) + " keeps the " + std::to_string(ReadRangeCount) + " largest of the " +
         std::to_string(runs) + " read ranges, the header cache all of them";
}

}  // namespace

// After the sort a run can only overlap or touch the last joined one, so a single pass is enough.
// 8-12, 1-5 and 6-9 sort to 1-5, 6-9, 8-12 and become 1-12; 1-5 and 7-9 stay apart because 6 is
// not read.
std::vector<TReadRange> JoinRanges(std::vector<TReadRange> runs) {
  std::erase_if(runs, [](const TReadRange& r) { return r.Empty(); });
  std::sort(runs.begin(), runs.end(),
            [](const TReadRange& a, const TReadRange& b) { return a.First < b.First; });
  std::vector<TReadRange> joined;
  for (const TReadRange& r : runs) {
    // The sum is 64-bit because Last may be 2147483647, where adding 1 would overflow 32 bits. The
    // maximum stops a contained run from shortening the joined one: 5-10 after 1-100 leaves 1-100.
    if (!joined.empty() && std::int64_t(r.First) <= std::int64_t(joined.back().Last) + 1)
      joined.back().Last = std::max(joined.back().Last, r.Last);
    else
      joined.push_back(r);
  }
  return joined;
}

// Expects runs as JoinRanges returns them; overlapping runs would have shared articles counted
// twice when sizes are compared. When the runs fit, Dropped stays empty.
TFittedRanges FitReadRanges(const std::vector<TReadRange>& runs) {
  TFittedRanges fitted;
  std::vector<TReadRange> kept = runs;
  if (kept.size() > ReadRangeCount) {
    // The largest runs stay; among equals the lower numbers stay.
    std::vector<std::size_t> order(runs.size());
    // Positions are sorted, not the runs themselves, so runs stays in article order for the last
    // pass. The sort must be stable for equal sizes to remain in that order.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return Articles(runs[a]) > Articles(runs[b]); });
    std::vector<bool> keep(runs.size(), false);
    for (std::size_t i = 0; i < ReadRangeCount; ++i) keep[order[i]] = true;
    kept.clear();
    // Going through the runs by position, not by size, leaves both lists ascending. With room for
    // two, 1-10, 20 and 30-35 would keep 1-10 and 30-35 and drop 20.
    for (std::size_t i = 0; i < runs.size(); ++i) (keep[i] ? kept : fitted.Dropped).push_back(runs[i]);
  }
  // By now kept holds at most ReadRangeCount runs, so the copy stays inside the array; the slots
  // after them keep their initial value.
  std::copy(kept.begin(), kept.end(), fitted.Ranges.begin());
  return fitted;
}

TNewsrcParse ParseNewsrc(std::string_view text) {
  TNewsrcParse result;
  // Maps a name to an index rather than a pointer, because Groups moves its elements as it grows.
  std::map<std::string, std::size_t, std::less<>> seen;
  std::size_t badLines = 0;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and options lines are skipped, so messages give the number an editor
    // shows.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = Trim(line);
    // The space in the test matters: a group line such as "options.test: 1-5" is not taken for an
    // options line.
    if (trimmed.empty() || trimmed.starts_with("options ") || trimmed == "options") continue;
    TNewsrcGroup group;
    group.Line = number;
    std::string bad = ParseLine(trimmed, group);
    if (!bad.empty()) {
      if (++badLines <= MaxReportedErrors)
        result.Errors.push_back("line " + std::to_string(number) + ": " + bad);
      continue;
    }
    auto it = seen.find(group.Name);
    if (it == seen.end()) {
      // The size before the push is the index the group is about to get. The name is copied here,
      // before the group is moved away.
      seen.emplace(group.Name, result.Groups.size());
      result.Groups.push_back(std::move(group));
      continue;
    }
    // A repeat merges into the first entry, which keeps its place and line number. "a: 1-5"
    // followed by "a! 4-9" gives one subscribed group with 1-9.
    TNewsrcGroup& first = result.Groups[it->second];
    first.Subscribed = first.Subscribed || group.Subscribed;
    first.Ranges.insert(first.Ranges.end(), group.Ranges.begin(), group.Ranges.end());
    first.Ranges = JoinRanges(std::move(first.Ranges));
  }
  if (badLines > MaxReportedErrors)
    result.Errors.push_back("... and " + std::to_string(badLines - MaxReportedErrors) + " more bad lines");
  return result;
}

std::string FormatRanges(const TReadRange* ranges, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count && !ranges[i].Empty(); ++i) out += (i ? "," : "") + RangeText(ranges[i]);
  return out;
}

std::string FormatNewsrc(const TGroupCollection& groups, const TExactReadMarks& exact) {
  std::string out;
  for (int i = 0; i < groups.Count(); ++i) {
    const TGroupRec* g = groups.Group(i);
    std::string ranges;
    if (exact) {
      const std::vector<TReadRange> runs = exact(*g);
      ranges = FormatRanges(runs.data(), runs.size());
    } else {
      ranges = FormatRanges(g->Ranges.data(), g->Ranges.size());
    }
    // A group with nothing read comes out as its name and ':' alone, which ParseNewsrc takes back
    // as an empty list.
    out += g->Name + ":" + (ranges.empty() ? "" : " " + ranges) + "\n";
  }
  return out;
}

TNewsrcImport ImportNewsrc(std::string_view text, TGroupCollection& groups, const TExactReadMarks& exact) {
  TNewsrcImport result;
  TNewsrcParse parsed = ParseNewsrc(text);
  if (!parsed.Errors.empty()) {
    std::string message = "Nothing was imported; the newsrc has bad lines:";
    for (const std::string& e : parsed.Errors) message += "\n  " + e;
    result.Status = TStoreStatus::Failure(message);
    return result;
  }
  std::size_t newGroups = 0;
  // Names in parsed.Groups are unique, so a missing group is counted once. This limit is checked
  // before the first change to groups; a new check that can fail belongs above the merge loop too,
  // or a refused import would be half applied.
  for (const TNewsrcGroup& g : parsed.Groups)
    if (g.Subscribed && !groups.Find(g.Name)) ++newGroups;
  if (groups.Count() + newGroups > std::size_t(ui::TCollection::MaxCollectionSize)) {
    result.Status =
        TStoreStatus::Failure("Nothing was imported: " + std::to_string(groups.Count() + newGroups) +
                              " groups would be subscribed, more than the " +
                              std::to_string(ui::TCollection::MaxCollectionSize) + " Ravlok keeps.");
    return result;
  }

  std::size_t added = 0, updated = 0, unchanged = 0, leftOut = 0;
  for (const TNewsrcGroup& g : parsed.Groups) {
    TGroupRec* rec = groups.Find(g.Name);
    if (!rec && !g.Subscribed) {
      ++leftOut;
      continue;
    }
    std::vector<TReadRange> runs = g.Ranges;
    std::vector<TReadRange> before;
    // Marks are only added: 1-10 held here and 5-20 in the file give 1-20. With exact, the group's
    // own ranges are not consulted, since they may be a cut copy.
    if (rec) {
      before = exact ? exact(*rec) : GroupRuns(*rec);
      runs.insert(runs.end(), before.begin(), before.end());
    }
    std::vector<TReadRange> joined = JoinRanges(std::move(runs));
    TFittedRanges fitted = FitReadRanges(joined);
    // What the user's read marks are now: with an exact store all of them,
    // else what the group's ranges hold.
    std::string ranges = exact ? FormatRanges(joined.data(), joined.size())
                               : FormatRanges(fitted.Ranges.data(), fitted.Ranges.size());
    std::string line;
    // With exact, a change is judged on the full run lists, which works because exact hands over
    // joined ascending runs. Without it the fitted ranges are compared, so a group whose
    // additional runs are all cut counts as unchanged, yet still gets a line telling what was left
    // out.
    if (!rec) {
      auto fresh = std::make_unique<TGroupRec>(g.Name);
      fresh->Ranges = fitted.Ranges;
      groups.Insert(std::move(fresh));
      ++added;
      line = "subscribed " + g.Name + (ranges.empty() ? ", nothing read" : ", read " + ranges);
    } else if (exact ? joined != before : fitted.Ranges != rec->Ranges) {
      line = "read marks of " + g.Name +
             " joined: " + (before.empty() ? "none" : FormatRanges(before.data(), before.size())) +
             " became " + ranges;
      rec->Ranges = fitted.Ranges;
      ++updated;
    } else {
      ++unchanged;
    }
    // Kept exactly, an unchanged group keeps the ranges it has and has
    // nothing to tell.
    if (!fitted.Dropped.empty() && !(exact && line.empty())) {
      ++result.GroupsCut;
      line += exact ? "; " + KeptText(joined.size())
                    : (line.empty() ? g.Name + ": " : "; ") + DroppedText(fitted.Dropped);
    }
    if (!line.empty()) result.Report.push_back(line);
    // joined is moved only now, after its text, its fitted copy and its size have been used.
    // Unchanged groups are handed on as well.
    if (exact) result.Exact.push_back({g.Name, true, std::move(joined), g.Line});
  }
  std::string summary = Plural(added, "group", "groups") + " subscribed, " + std::to_string(updated) +
                        " with more read marks, " + std::to_string(unchanged) + " unchanged";
  if (leftOut)
    summary += ", " + Plural(leftOut, "unsubscribed group", "unsubscribed groups") + " of the file left out";
  result.Report.push_back(summary + ".");
  return result;
}

TNewsrcImport ImportNewsrcFile(const std::string& path, TGroupCollection& groups,
                               const TExactReadMarks& exact) {
  std::string text;
  sys::TFileStatus read = sys::ReadFileBytes(path, text, MaxNewsrcSize);
  TNewsrcImport result;
  if (!read.Ok()) {
    result.Status = TStoreStatus::Failure("Could not read " + Visible(path) + ": " + read.Reason + ".");
    return result;
  }
  // Text over the limit is refused whole before parsing, so no group is taken from a part of a
  // file. The shift turns 67108864 bytes into the 64 of the message.
  if (text.size() > MaxNewsrcSize) {
    result.Status = TStoreStatus::Failure("Could not read " + Visible(path) + ": it is larger than " +
                                          std::to_string(MaxNewsrcSize >> 20) + " MB.");
    return result;
  }
  result = ImportNewsrc(text, groups, exact);
  // Only a failure gets the path in front; the report of a successful import is left as it is.
  if (!result.Status.Ok()) result.Status.Message = Visible(path) + ": " + result.Status.Message;
  return result;
}

// The raw path goes to the write and its Visible form only to the messages. The whole text is
// built in memory before the write begins.
TStoreStatus ExportNewsrcFile(const std::string& path, const TGroupCollection& groups,
                              const TExactReadMarks& exact) {
  sys::TFileStatus written = sys::WriteFileAtomic(path, FormatNewsrc(groups, exact));
  if (!written.Ok()) return TStoreStatus::Failure(WriteFailureText(Visible(path), written.Reason));
  TStoreStatus done;
  done.Message = "Wrote " + Plural(groups.Count(), "subscribed group", "subscribed groups") + " to " +
                 Visible(path) + ".";
  return done;
}

}  // namespace config
