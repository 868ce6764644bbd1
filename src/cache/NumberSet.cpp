/*
 * Keeps a set of 32-bit numbers as a sorted vector of inclusive ranges, and turns it into text and
 * back. Add, Remove and Decode each leave at least one number between neighbouring ranges, and the
 * binary searches in Add and Has rely on that order. A step past a range's end is taken in 64 bits
 * where that end may be INT32_MAX.
 */
#include "cache/NumberSet.h"

#include <algorithm>
#include <charconv>

namespace cache {

// With 1-3 and 8-9 held, Add(4, 7) starts at 1-3 because 3 + 1 is not below 4, takes in 8-9
// because 8 <= 7 + 1, and leaves 1-9.
void TNumberSet::Add(int32_t First, int32_t Last) {
  if (First > Last) return;
  int64_t first = First, last = Last;
  // Everything that overlaps or touches First..Last merges into it.
  auto begin = std::lower_bound(Ranges.begin(), Ranges.end(), first,
                                [](const TRange& r, int64_t n) { return int64_t{r.second} + 1 < n; });
  auto end = begin;
  while (end != Ranges.end() && int64_t{end->first} <= last + 1) {
    first = std::min<int64_t>(first, end->first);
    last = std::max<int64_t>(last, end->second);
    ++end;
  }
  const TRange merged{static_cast<int32_t>(first), static_cast<int32_t>(last)};
  if (begin == end) {
    Ranges.insert(begin, merged);
  } else {
    *begin = merged;
    Ranges.erase(begin + 1, end);
  }
}

void TNumberSet::Remove(int32_t First, int32_t Last) {
  if (First > Last) return;
  std::vector<TRange> kept;
  kept.reserve(Ranges.size() + 1);
  for (const TRange& r : Ranges) {
    if (r.second < First || r.first > Last) {
      kept.push_back(r);
      continue;
    }
    // Both lines apply when a range sticks out on both sides: 1-9 without 4-6 leaves 1-3 and 7-9.
    // Neither First - 1 nor Last + 1 can overflow, as a held number lies beyond it.
    if (r.first < First) kept.emplace_back(r.first, First - 1);
    if (r.second > Last) kept.emplace_back(Last + 1, r.second);
  }
  Ranges = std::move(kept);
}

bool TNumberSet::Has(int32_t N) const {
  auto it = std::lower_bound(Ranges.begin(), Ranges.end(), N,
                             [](const TRange& r, int32_t n) { return r.second < n; });
  return it != Ranges.end() && it->first <= N;
}

std::vector<TNumberSet::TRange> TNumberSet::Missing(int32_t First, int32_t Last) const {
  std::vector<TRange> gaps;
  // The lowest number not yet accounted for: with 3-5 and 9 held, Missing(1, 10) gives 1-2, 6-8
  // and 10-10.
  int64_t next = First;
  for (const TRange& r : Ranges) {
    if (r.second < next) continue;
    if (r.first > Last) break;
    if (r.first > next) gaps.emplace_back(static_cast<int32_t>(next), r.first - 1);
    next = int64_t{r.second} + 1;
    if (next > Last) break;
  }
  if (next <= Last) gaps.emplace_back(static_cast<int32_t>(next), Last);
  return gaps;
}

std::string TNumberSet::Encode() const {
  std::string text;
  for (const TRange& r : Ranges) {
    if (!text.empty()) text += ',';
    text += std::to_string(r.first);
    if (r.second != r.first) {
      text += '-';
      text += std::to_string(r.second);
    }
  }
  return text;
}

std::optional<TNumberSet> TNumberSet::Decode(std::string_view Text) {
  TNumberSet set;
  int64_t previous = INT64_MIN;
  const char* p = Text.data();
  const char* end = p + Text.size();
  auto number = [&](int32_t& n) {
    // from_chars would accept a minus sign, so the digit test comes first; a number too large for
    // int32_t fails through ec.
    if (p == end || *p < '0' || *p > '9') return false;
    auto [next, ec] = std::from_chars(p, end, n);
    if (ec != std::errc()) return false;
    p = next;
    return true;
  };
  while (p != end) {
    int32_t first = 0, last = 0;
    if (!number(first)) return std::nullopt;
    last = first;
    if (p != end && *p == '-') {
      ++p;
      if (!number(last) || last < first) return std::nullopt;
    }
    // Touching ranges are refused as well: after 1-3 a 4 fails, since 4 <= 3 + 1.
    if (int64_t{first} <= previous + 1) return std::nullopt;
    previous = last;
    set.Ranges.emplace_back(first, last);
    if (p != end) {
      if (*p != ',' || p + 1 == end) return std::nullopt;
      ++p;
    }
  }
  return set;
}

}  // namespace cache
