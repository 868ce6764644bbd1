#include "news/FetchPlan.h"

#include <algorithm>
#include <limits>

namespace news {

namespace {

constexpr int32_t EmptyFirst = std::numeric_limits<int32_t>::max();

}  // namespace

std::vector<TRequestRange> BuildRequestList(
    const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t Low, int32_t High,
    int32_t Limit) {
  std::vector<TRequestRange> List;
  auto Clamp = [](int64_t V) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(V, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  };
  // Adds [S, E]; false once the list is full, the last request then
  // reaching to the end of the span.
  auto Add = [&](int64_t S, int64_t E, int64_t SpanEnd) {
    if (List.size() == MaxRequestRanges) {
      List.back().End = Clamp(SpanEnd);
      return false;
    }
    List.push_back({Clamp(S), Clamp(E)});
    return true;
  };

  int64_t J = Low;  // start of the pending span
  size_t I = 0;     // the read range that ends it
  for (int Iteration = 0; Iteration < MaxRequestRanges; ++Iteration) {
    const bool LastSpan = I >= Ranges.size() || Ranges[I].First == EmptyFirst;
    const int64_t N = LastSpan ? High : int64_t{Ranges[I].First} - 1;
    const bool Emit = N - J > MinSpanGap || (N == High && N >= J);
    bool Room = true;
    if (Emit) {
      if (Limit > 0 && N - J > Limit) {
        // Pieces of Limit numbers, so the list can stop after the piece
        // that fills it.
        const int64_t K = (N - J) / Limit;
        for (int64_t M = 0; M <= K && Room; ++M) {
          const int64_t S = J + M * Limit;
          Room = Add(S, M == K ? N : S + Limit - 1, N);
        }
      } else {
        Room = Add(J, N, N);
      }
    }
    if (LastSpan || !Room) break;
    if (Emit || N < J) J = int64_t{Ranges[I].Last} + 1;
    ++I;
  }
  return List;
}

bool IsArticleRead(const std::array<config::TReadRange, config::ReadRangeCount>& Ranges, int32_t N) {
  for (const config::TReadRange& Range : Ranges)
    if (Range.First <= N && N <= Range.Last) return true;
  return false;
}

std::vector<TRequestRange> SpansOfNumbers(std::vector<int32_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  std::vector<TRequestRange> requests;
  for (int32_t n : numbers) {
    if (!requests.empty() && (int64_t{n} - requests.back().End <= MinSpanGap + 1 ||
                              requests.size() == static_cast<size_t>(MaxRequestRanges)))
      requests.back().End = std::max(requests.back().End, n);
    else
      requests.push_back({n, n});
  }
  return requests;
}

}  // namespace news
