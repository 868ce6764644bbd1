/*
 * Cuts a sorted article list into threads and maps rows to articles and back. Build finds the
 * thread boundaries and, sorted by references, the reply tree's levels; it must run again when the
 * list's articles or order change. Folding only sets flags, after which Layout rebuilds both row
 * maps, so row numbers taken before a fold may no longer fit.
 */
#include "news/ThreadRows.h"

#include <algorithm>

#include "news/ArticleRec.h"

namespace news {

void TThreadRows::Build(const TArticleCollection* Articles, bool Foldable, bool StartFolded) {
  const int Count = Articles ? Articles->Count() : 0;
  // The list orders itself by its own record; no list has nothing to fold.
  const bool Trees = Articles && SortByReferences(Articles->Params());
  CanFold = Foldable && Articles && !SortByNumber(Articles->Params());
  ThreadStart.clear();
  ArticleThread.assign(static_cast<size_t>(Count), 0);
  Depth.assign(Trees ? static_cast<size_t>(Count) : 0, 0);
  GoesOn.assign(Trees ? static_cast<size_t>(Count) : 0, 0);
  const TArticleRec* Previous = nullptr;
  for (int I = 0; I < Count; ++I) {
    if (I + PrefetchDistance < Count) PrefetchArticle(Articles->Article(I + PrefetchDistance), !Trees);
    const TArticleRec* A = Articles->Article(I);
    // The first article starts a thread whatever its depth, which also keeps Previous from being
    // read while it is still null.
    const bool Starts = I == 0 || (Trees ? A->Depth == 0 : A->BaseSubject != Previous->BaseSubject);
    Previous = A;
    if (Starts) ThreadStart.push_back(I);
    ArticleThread[static_cast<size_t>(I)] = static_cast<int>(ThreadStart.size()) - 1;
    if (Trees) Depth[static_cast<size_t>(I)] = static_cast<uint8_t>(std::clamp(A->Depth, 0, MaxIndentDepth));
  }
  // End reads the next thread's start, so the last thread needs this entry; an empty list leaves
  // just a 0 here and Threads() is 0.
  ThreadStart.push_back(Count);
  if (Trees) {
    // From the end: a level goes on below an article when a later article
    // stands at that depth before anything shallower does.
    std::vector<bool> Later(static_cast<size_t>(MaxIndentDepth) + 1, false);
    // Depths 0, 1, 2, 1 give Own 0, 1, 0, 0 and then GoesOn 0, 2, 2, 0: the third article takes
    // bit 1 from its parent, which has a later sibling, and so draws a bar before its corner.
    std::vector<uint16_t> Own(static_cast<size_t>(Count), 0);
    for (int I = Count - 1; I >= 0; --I) {
      const int D = Depth[static_cast<size_t>(I)];
      Own[static_cast<size_t>(I)] = Later[static_cast<size_t>(D)];
      Later[static_cast<size_t>(D)] = true;
      // An article at depth D cuts off the deeper levels, so replies to different parents are not
      // joined by a line.
      for (int K = D + 1; K <= MaxIndentDepth; ++K) Later[static_cast<size_t>(K)] = false;
    }
    // From the start: the ancestors' marks are carried down.
    std::vector<uint16_t> Path(static_cast<size_t>(MaxIndentDepth) + 1, 0);
    for (int I = 0; I < Count; ++I) {
      const int D = Depth[static_cast<size_t>(I)];
      uint16_t Bits = 0;
      for (int K = 1; K < D; ++K) Bits |= static_cast<uint16_t>(Path[static_cast<size_t>(K)] << K);
      Bits |= static_cast<uint16_t>(Own[static_cast<size_t>(I)] << D);
      Path[static_cast<size_t>(D)] = Own[static_cast<size_t>(I)];
      GoesOn[static_cast<size_t>(I)] = Bits;
    }
  }
  // Threads of one article get the flag too; Folded ignores it for them.
  FoldedFlag.assign(static_cast<size_t>(Threads()), CanFold && StartFolded);
  Layout();
}

bool TThreadRows::Folded(int Thread) const {
  return FoldedFlag[static_cast<size_t>(Thread)] && End(Thread) - First(Thread) > 1;
}

bool TThreadRows::AnyUnfolded() const {
  for (int T = 0; T < Threads(); ++T)
    if (!Folded(T) && End(T) - First(T) > 1) return true;
  return false;
}

void TThreadRows::SetFolded(int Thread, bool Fold) {
  if (!CanFold) return;
  FoldedFlag[static_cast<size_t>(Thread)] = Fold;
  Layout();
}

void TThreadRows::SetAllFolded(bool Fold) {
  if (!CanFold) return;
  std::fill(FoldedFlag.begin(), FoldedFlag.end(), Fold);
  Layout();
}

void TThreadRows::Layout() {
  RowArticle.clear();
  RowArticle.reserve(ArticleThread.size());
  ArticleRow.resize(ArticleThread.size());
  for (int T = 0; T < Threads(); ++T) {
    const bool Fold = Folded(T);
    // With articles 0 to 2 in a folded thread and 3 alone, RowArticle becomes 0, 3 and ArticleRow
    // 0, 0, 0, 1.
    for (int I = First(T); I < End(T); ++I) {
      if (!Fold || I == First(T)) RowArticle.push_back(I);
      ArticleRow[static_cast<size_t>(I)] = static_cast<int>(RowArticle.size()) - 1;
    }
  }
}

std::string TThreadRows::TreePrefix(int Article, bool Utf8) const {
  // Depth is empty in the other sort orders, so they end here.
  if (static_cast<size_t>(Article) >= Depth.size()) return {};
  const int D = Depth[static_cast<size_t>(Article)];
  if (D == 0) return {};
  const uint16_t Bits = GoesOn[static_cast<size_t>(Article)];
  std::string Text;
  for (int K = 1; K < D; ++K) Text += (Bits >> K & 1) ? (Utf8 ? "\u2502 " : "| ") : "  ";
  const bool More = Bits >> D & 1;
  Text += Utf8 ? (More ? "\u251C\u2500" : "\u2514\u2500") : (More ? "|-" : "`-");
  return Text;
}

}  // namespace news
