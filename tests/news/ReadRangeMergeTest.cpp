#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/StoredState.h"
#include "news/ArticleFetch.h"
#include "news/ArticleList.h"
#include "support/StateFixture.h"

// Folding the read marks of a closed list back into the group's twenty
// read ranges.
namespace {

using config::TReadRange;
using news::TArticleCollection;
using news::TArticleRec;

struct TRead {
  int32_t First, Last;
};

config::TGroupRec Group(std::vector<TRead> Read, int32_t FirstArticle, int32_t LastArticle) {
  config::TGroupRec G("ravlok.test.merge");
  G.Ranges.fill(config::EmptyRange);
  for (size_t I = 0; I < Read.size(); ++I) G.Ranges[I] = {Read[I].First, Read[I].Last};
  G.FirstArticle = FirstArticle;
  G.LastArticle = LastArticle;
  return G;
}

// A run's state whose parameter record keeps lists in number order.
struct TMergeState : testing_support::TStateFixture {
  TMergeState() { Stored.Params.SortOrder.Set(0); }
};

// The listed numbers in number order, the ones in Read marked read.
std::unique_ptr<TArticleCollection> List(const TMergeState& F, const std::vector<int32_t>& Numbers,
                                         const std::set<int32_t>& Read) {
  auto L = std::make_unique<TArticleCollection>(F.Stored.Params);
  for (int32_t N : Numbers) {
    auto A = std::make_unique<TArticleRec>(N, std::string(" ") + std::to_string(N) + " s", "?", "s");
    A->SetRead(Read.count(N) > 0);
    L->Insert(std::move(A));
  }
  return L;
}

std::vector<int32_t> Span(int32_t First, int32_t Last) {
  std::vector<int32_t> V;
  for (int32_t N = First; N <= Last; ++N) V.push_back(N);
  return V;
}
std::set<int32_t> SetOf(std::initializer_list<std::pair<int32_t, int32_t>> Spans) {
  std::set<int32_t> S;
  for (auto [A, B] : Spans)
    for (int32_t N = A; N <= B; ++N) S.insert(N);
  return S;
}

std::string Show(const config::TGroupRec& G) {
  std::string S;
  bool Ended = false;
  for (const TReadRange& R : G.Ranges) {
    if (R == config::EmptyRange) {
      Ended = true;
      continue;
    }
    if (Ended) S += "[in use after an empty entry] ";
    S += std::string("(") + std::to_string(R.First) + std::string(",") + std::to_string(R.Last) + ")";
  }
  return S;
}

TEST(ReadRangeMerge, RebuildsTheRangesFromTheMarks) {
  TMergeState F;
  struct TCase {
    const char* What;
    std::vector<TRead> Before;
    int32_t FirstArticle, LastArticle;
    std::vector<int32_t> Listed;
    std::set<int32_t> Marked;
    std::string After;
  };
  const TCase Cases[] = {
      {"reading 101..110", {{1, 100}}, 1, 150, Span(101, 150), SetOf({{101, 110}}), "(1,110)"},
      {"reading 101..105 and 120..150",
       {{1, 100}},
       1,
       150,
       Span(101, 150),
       SetOf({{101, 105}, {120, 150}}),
       "(1,105)(120,150)"},
      {"reading nothing", {{1, 100}}, 1, 150, Span(101, 150), {}, "(1,100)"},
      {"Read All", {{1, 100}}, 1, 150, Span(101, 150), SetOf({{101, 150}}), "(1,150)"},
      {"an old range above the list stays",
       {{1, 100}, {200, 300}},
       1,
       199,
       Span(101, 199),
       SetOf({{101, 110}}),
       "(1,110)(200,300)"},
      {"ranges below FirstArticle go",
       {{1, 50}, {60, 100}},
       80,
       150,
       Span(101, 150),
       SetOf({{101, 150}}),
       "(80,150)"},
      {"numbers not listed in the list count as read", {}, 101, 106, {101, 102, 105, 106}, {}, "(103,104)"},
      // Every article unread and the list starting at FirstArticle: no range
      // is built, and the old ranges above the list are carried as they are.
      {"nothing built, old ranges above carried",
       {{200, 300}, {400, 400}},
       101,
       150,
       Span(101, 150),
       {},
       "(200,300)(400,400)"},
      // An old range of one article after a carried one is kept too.
      {"a single article above stays read",
       {{1, 100}, {200, 300}, {305, 305}},
       1,
       150,
       Span(101, 150),
       SetOf({{101, 150}}),
       "(1,150)(200,300)(305,305)"},
      // An old range that starts right after LastArticle joins the rebuilt one.
      {"touching ranges join",
       {{1, 100}, {151, 160}},
       1,
       150,
       Span(101, 150),
       SetOf({{141, 150}}),
       "(1,100)(141,160)"},
      // A list cut by MaxArticles: what lies above it is not seen yet.
      {"above a cut list stays unread", {{1, 100}}, 1, 150, Span(101, 150), SetOf({{101, 150}}), "(1,150)"},
      // Reading the last article only.
      {"the last one read", {}, 1, 5, Span(1, 5), {5}, "(5,5)"},
      // The first one only.
      {"the first one read", {}, 1, 5, Span(1, 5), {1}, "(1,1)"},
  };
  for (const TCase& C : Cases) {
    config::TGroupRec G = Group(C.Before, C.FirstArticle, C.LastArticle);
    news::MergeReadRanges(F.State, G, *List(F, C.Listed, C.Marked));
    EXPECT_EQ(Show(G), C.After) << C.What;
  }
}

TEST(ReadRangeMerge, TooManyRunsNeverMakeAnUnreadArticleRead) {
  TMergeState F;
  // 25 unread runs alternating with read ones: 101 unread, 102 read, ...
  std::vector<int32_t> Listed = Span(101, 150);
  std::set<int32_t> Marked;
  for (int32_t N = 102; N <= 150; N += 2) Marked.insert(N);
  config::TGroupRec G = Group({{1, 100}}, 1, 150);
  news::MergeReadRanges(F.State, G, *List(F, Listed, Marked));
  int InUse = 0;
  for (const TReadRange& R : G.Ranges) InUse += !R.Empty();
  EXPECT_LE(InUse, 20) << Show(G);
  for (int32_t N : Listed) {
    if (!Marked.count(N)) {
      EXPECT_FALSE(news::IsArticleRead(G.Ranges, N)) << N << " " << Show(G);
    }
  }
  // Only read articles come back, and only as few as needed.
  int Back = 0;
  for (int32_t N : Marked) Back += !news::IsArticleRead(G.Ranges, N);
  EXPECT_EQ(Back, 6) << Show(G);
  EXPECT_TRUE(news::IsArticleRead(G.Ranges, 1)) << "the long history stays read";
}

TEST(ReadRangeMerge, AddRangeExtendsAnEntryOrAppendsWhileThereIsRoom) {
  news::TRangeTable T;
  EXPECT_TRUE(news::AddRange(T, 10, 20));
  EXPECT_TRUE(news::AddRange(T, 21, 30));  // extends the end
  EXPECT_TRUE(news::AddRange(T, 5, 9));    // extends the start
  EXPECT_EQ(T.Count, 1);
  EXPECT_EQ(T.Ranges[0], (TReadRange{5, 30}));
  for (int I = 1; I < 20; ++I) EXPECT_TRUE(news::AddRange(T, 100 * I, 100 * I + 10));
  EXPECT_EQ(T.Count, 20);
  EXPECT_FALSE(news::AddRange(T, 5000, 5010)) << "a twenty-first range is dropped";
  EXPECT_TRUE(news::AddRange(T, 1911, 1920)) << "but it may still extend one";
  EXPECT_EQ(T.Ranges[19], (TReadRange{1900, 1920}));
}

// The state of one number: read or not.
using TState = std::map<int32_t, bool>;

TEST(ReadRangeMerge, RandomListsKeepEveryUnreadArticleUnread) {
  TMergeState F;
  std::mt19937 Random(71);
  int Exact = 0, Squeezed = 0;
  for (int Round = 0; Round < 800; ++Round) {
    // Old read ranges, ascending and apart, over 1..400.
    std::vector<TRead> Old;
    int32_t At = 1 + static_cast<int32_t>(Random() % 30);
    const int Wanted = static_cast<int>(Random() % 21);
    while (static_cast<int>(Old.size()) < Wanted && At < 400) {
      const int32_t Length = static_cast<int32_t>(Random() % 25);
      Old.push_back({At, At + Length});
      At += Length + 2 + static_cast<int32_t>(Random() % 30);
    }
    config::TGroupRec G = Group(Old, 0, 0);
    const int32_t FirstArticle = 1 + static_cast<int32_t>(Random() % 100);
    const int32_t High = FirstArticle + static_cast<int32_t>(Random() % 200);
    // The server lacks some numbers; the list holds the unread ones it has,
    // maybe cut short as MaxArticles does.
    std::vector<int32_t> Listed;
    const size_t Cut = 1 + Random() % 150;
    for (int32_t N = FirstArticle; N <= High && Listed.size() < Cut; ++N)
      if (Random() % 6 != 0 && !news::IsArticleRead(G.Ranges, N)) Listed.push_back(N);
    if (Listed.empty()) continue;
    G.FirstArticle = FirstArticle;
    G.LastArticle = Listed.back();
    std::set<int32_t> Marked;
    const unsigned Density = 1 + Random() % 4;
    for (int32_t N : Listed)
      if (Random() % 5 < Density) Marked.insert(N);

    // What the merge should make of each number, where twenty ranges hold it.
    TState Want;
    const std::set<int32_t> ListedSet(Listed.begin(), Listed.end());
    for (int32_t N = FirstArticle; N <= 700; ++N) {
      if (ListedSet.count(N))
        Want[N] = Marked.count(N) > 0;
      else if (N <= G.LastArticle)
        Want[N] = true;  // not listed: read, or not on the server
      else
        Want[N] = news::IsArticleRead(G.Ranges, N);
    }
    int Runs = 0;
    bool Prev = false;
    for (auto [N, Read] : Want) {
      Runs += Read && !Prev;
      Prev = Read;
    }

    const std::string Before = Show(G);
    news::MergeReadRanges(F.State, G, *List(F, Listed, Marked));
    const std::string Trace = Before + std::string(" first ") + std::to_string(FirstArticle) + " last " +
                              std::to_string(G.LastArticle) + " -> " + Show(G);
    EXPECT_EQ(Trace.find("[in use after"), std::string::npos) << Trace;
    int64_t PrevLast = -10;
    for (const TReadRange& R : G.Ranges) {
      if (R.Empty()) continue;
      EXPECT_LE(R.First, R.Last) << Trace;
      EXPECT_GT(R.First, PrevLast + 1) << "ranges ascend, apart: " << Trace;
      PrevLast = R.Last;
    }
    for (auto [N, Read] : Want) {
      const bool Now = news::IsArticleRead(G.Ranges, N);
      if (!Read) {
        ASSERT_FALSE(Now) << "number " << N << " became read: " << Trace;
      }
      if (Runs <= 20) {
        ASSERT_EQ(Now, Read) << "number " << N << ": " << Trace;
      }
    }
    ++(Runs <= 20 ? Exact : Squeezed);
  }
  EXPECT_GT(Exact, 100);
  EXPECT_GT(Squeezed, 10) << "the rounds also exercise the full table";
}

}  // namespace
