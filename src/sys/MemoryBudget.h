#pragma once
#include <cstddef>

// The program keeps its heap within a budget of its own, so that a huge or
// hostile server reply ends in a "not enough memory" message instead of
// exhausting the machine. Every allocation through operator new counts.
namespace sys {

constexpr size_t DefaultMemoryBudget = 64u * 1024u * 1024u;
// Below this much free budget the program treats memory as low (the
// framework's safety pool), unless an operation that needs more room for
// what comes after it raises the threshold for a while.
constexpr size_t LowMemoryReserve = 64u * 1024u;

size_t MemoryBudget();
void SetMemoryBudget(size_t bytes);
size_t MemoryInUse();
// Budget minus use, 0 when over budget.
size_t MemoryFree();
// Free budget below the threshold (LowMemoryReserve unless raised).
bool MemoryLow();
size_t LowMemoryThreshold();
void SetLowMemoryThreshold(size_t bytes);

// Raises the threshold for its lifetime and puts the old one back.
class TLowMemoryThreshold {
 public:
  explicit TLowMemoryThreshold(size_t bytes) : saved_(LowMemoryThreshold()) { SetLowMemoryThreshold(bytes); }
  ~TLowMemoryThreshold() { SetLowMemoryThreshold(saved_); }
  TLowMemoryThreshold(const TLowMemoryThreshold&) = delete;
  TLowMemoryThreshold& operator=(const TLowMemoryThreshold&) = delete;

 private:
  size_t saved_;
};

}  // namespace sys
