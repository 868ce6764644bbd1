#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/GroupRec.h"
#include "config/StoreStatus.h"

// The newsrc file other readers share: one line per group, "name: ranges"
// when subscribed and "name! ranges" when not, the ranges the article
// numbers read ("1-120,125,130-133"). This file knows nothing of windows:
// it turns newsrc text into read state and back, so that another store of
// read state can use it as the group store does.
namespace config {

struct TNewsrcGroup {
  std::string Name;
  bool Subscribed = true;
  // Ascending, without overlaps or neighbours.
  std::vector<TReadRange> Ranges;
  int Line = 0;
};

struct TNewsrcParse {
  std::vector<TNewsrcGroup> Groups;
  // One line per bad line: "line 7: ...". Empty when the text is good.
  std::vector<std::string> Errors;
};

// Reads newsrc text (LF or CR LF line ends). Blank lines and rn's
// "options" line are passed over. A group named twice is one group: its
// ranges are joined, and it is subscribed if either line says so.
TNewsrcParse ParseNewsrc(std::string_view text);

// Where a group's exact read marks are kept beside its ReadRangeCount
// ranges (the header cache): they are handed over as joined ascending runs.
// Without one the group's ranges are its read marks.
using TExactReadMarks = std::function<std::vector<TReadRange>(const TGroupRec&)>;

// The newsrc text of the subscribed groups, in the collection's order, with
// the read marks exact gives (the groups' ranges without it).
std::string FormatNewsrc(const TGroupCollection& groups, const TExactReadMarks& exact = {});
// "1-120,125,130-133": the ranges up to the first empty one.
std::string FormatRanges(const TReadRange* ranges, std::size_t count);

// Sorts runs and joins those that overlap or touch; empty runs go.
std::vector<TReadRange> JoinRanges(std::vector<TReadRange> runs);

// Fits joined runs into a group's ReadRangeCount ranges. When there are
// more, the runs that cover the fewest articles are left out: their
// articles show as unread again, which hides nothing unread from the user
// (closing a gap instead would mark unread articles read).
struct TFittedRanges {
  std::array<TReadRange, ReadRangeCount> Ranges{};
  std::vector<TReadRange> Dropped;  // ascending
};
TFittedRanges FitReadRanges(const std::vector<TReadRange>& runs);

struct TNewsrcImport {
  // Ok false: Message says why (the bad lines with their numbers, a file
  // that cannot be read) and the groups are as they were.
  TStoreStatus Status;
  // What changed, one line each, for the user.
  std::vector<std::string> Report;
  // With exact read marks: each group of the file now in the collection,
  // with all its read marks (those kept and those of the file), for the
  // exact store to take; the group's ranges hold what fits of them.
  std::vector<TNewsrcGroup> Exact;
  // Groups changed by the import whose ranges could not hold all their
  // read marks (without exact ones: every such group of the file).
  std::size_t GroupsCut = 0;
};

// Adds the subscribed groups of a newsrc to groups and joins its read
// ranges into the groups that are there already; no group is removed and
// no read mark is taken away. A group marked "!" that is not subscribed
// here is left out. All or nothing: with any bad line nothing changes.
// With exact, the read marks kept are exact's and nothing is lost when the
// ranges cannot hold them all: Exact says what to keep there.
TNewsrcImport ImportNewsrc(std::string_view text, TGroupCollection& groups,
                           const TExactReadMarks& exact = {});
// The same, from the file at path.
TNewsrcImport ImportNewsrcFile(const std::string& path, TGroupCollection& groups,
                               const TExactReadMarks& exact = {});

// Writes FormatNewsrc(groups, exact) to path, replacing the file only once
// the new one is safely on disk. Ok: Message says what was written.
TStoreStatus ExportNewsrcFile(const std::string& path, const TGroupCollection& groups,
                              const TExactReadMarks& exact = {});

}  // namespace config
