#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace news {

class TArticleCollection;

// The rows the article list shows over its articles: one per article,
// except that a folded thread shows one row for all of it. A thread is a
// run of the list: sorted by References each root (depth 0) begins one,
// sorted by thread (and by number) each change of the base subject. In
// number order threads never fold. Folding changes only what is shown:
// every article keeps its read mark.
class TThreadRows {
 public:
  // Takes the threads of Articles (null: no articles); every thread of more
  // than one article starts folded when Folded.
  void Build(const TArticleCollection* Articles, bool Foldable, bool Folded);

  int Rows() const { return static_cast<int>(RowArticle.size()); }
  int Threads() const { return static_cast<int>(ThreadStart.size()) - 1; }
  bool Foldable() const { return CanFold; }
  // The article a row shows: a folded thread's row shows its first one.
  int ArticleAt(int Row) const { return RowArticle[static_cast<size_t>(Row)]; }
  // The row that shows an article (its thread's row while folded).
  int RowOf(int Article) const { return ArticleRow[static_cast<size_t>(Article)]; }
  int ThreadOf(int Article) const { return ArticleThread[static_cast<size_t>(Article)]; }
  // Articles First .. End - 1 of the list form the thread.
  int First(int Thread) const { return ThreadStart[static_cast<size_t>(Thread)]; }
  int End(int Thread) const { return ThreadStart[static_cast<size_t>(Thread) + 1]; }
  // True for a folded thread of more than one article.
  bool Folded(int Thread) const;
  bool RowFolded(int Row) const { return Folded(ThreadOf(ArticleAt(Row))); }

  // Fold or unfold one thread, or all of them; rows are laid out anew.
  void SetFolded(int Thread, bool Fold);
  void SetAllFolded(bool Fold);
  // True when some thread of more than one article is unfolded.
  bool AnyUnfolded() const;

  // Sorted by References: the tree drawn before a reply's subject, two
  // columns per level ("│ ├─" and the like; plain "| |-" when Utf8 is
  // false). Empty for a root and in the other orders.
  std::string TreePrefix(int Article, bool Utf8) const;

 private:
  void Layout();

  bool CanFold = false;
  std::vector<int> ThreadStart;  // one more than Threads(): the end
  std::vector<int> ArticleThread;
  std::vector<char> FoldedFlag;
  std::vector<int> RowArticle;
  std::vector<int> ArticleRow;
  // Per article, sorted by References: its depth (capped) and which of the
  // levels down to it still go on below (bit k: the ancestor at depth k, or
  // the article itself at its own depth, has a later sibling).
  std::vector<uint8_t> Depth;
  std::vector<uint16_t> GoesOn;
};

}  // namespace news
