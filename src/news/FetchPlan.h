#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "config/GroupRec.h"

// Which article numbers a list fetch asks for: pure arithmetic on the read
// ranges and the server's numbers.
namespace news {

// One request: the article numbers Start to End.
struct TRequestRange {
  int32_t Start = 0;
  int32_t End = 0;
  bool operator==(const TRequestRange&) const = default;
};
inline constexpr int MaxRequestRanges = 50;
// Spans shorter than this many numbers are carried into the next span.
inline constexpr int32_t MinSpanGap = 25;

// The requests for a group whose server holds Low to High: the spans
// between the read ranges, short ones carried across the next read range,
// long ones cut into pieces of Limit numbers, at most 50 requests.
std::vector<TRequestRange> BuildRequestList(
    const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t Low, int32_t High,
    int32_t Limit);

// The requests that cover the listed numbers (in any order): spans of
// them, short gaps carried as the list's requests carry them, at most as
// many requests as a fetch sends.
std::vector<TRequestRange> SpansOfNumbers(std::vector<int32_t> Numbers);

// True when N lies in one of the ranges.
bool IsArticleRead(const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t N);

}  // namespace news
