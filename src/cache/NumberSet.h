#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A set of article numbers held as ranges: the read marks of a group, the
// numbers whose overview the cache holds.
namespace cache {

class TNumberSet {
 public:
  using TRange = std::pair<int32_t, int32_t>;

  // Adds or removes First..Last (both included; nothing when First > Last).
  void Add(int32_t First, int32_t Last);
  void Remove(int32_t First, int32_t Last);
  bool Has(int32_t N) const;
  bool Empty() const { return Ranges.empty(); }
  void Clear() { Ranges.clear(); }
  // Sorted, disjoint, never touching: 1-3 and 4-6 are one range.
  const std::vector<TRange>& Items() const { return Ranges; }
  // The pieces of First..Last that the set does not hold, in order.
  std::vector<TRange> Missing(int32_t First, int32_t Last) const;

  // "1-5,7,9-12"; Decode refuses anything else (and ranges out of order).
  std::string Encode() const;
  static std::optional<TNumberSet> Decode(std::string_view Text);

  friend bool operator==(const TNumberSet&, const TNumberSet&) = default;

 private:
  std::vector<TRange> Ranges;
};

}  // namespace cache
