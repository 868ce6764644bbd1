#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Reply trees built from the References of the listed articles.
namespace news {

// What the threading needs of one article.
struct TThreadItem {
  int32_t Number = 0;
  std::string_view MessageId;
  // The Message-IDs of the article's ancestors, oldest first, separated by
  // blanks or TABs.
  std::string_view References;
  // The subject without one leading reply prefix.
  std::string_view BaseSubject;
  // The article answers another: it has References, or its subject had a
  // reply prefix.
  bool IsReply = false;
};

// An article's place in the arrangement: its index among the items and
// its depth in its tree (0 for a root).
struct TThreadPlace {
  size_t Item = 0;
  int Depth = 0;
  bool operator==(const TThreadPlace&) const = default;
};

// Arranges the items as reply trees. An article's parent is the last
// article of its References (searching from the end) that is listed, is
// not the article itself and does not lie below it; so an article whose
// parent is missing hangs under its closest listed ancestor. A reply with
// no listed ancestor goes under the latest earlier root (by number) with
// the same BaseSubject; otherwise it is a root. Roots stand in the order of
// the lowest number in their tree, children in number order, each tree in
// depth-first order. Every item appears exactly once. Of two items with
// the same Message-ID the one with the lower number is the one replied to.
// Time and memory grow linearly with the items and their References (plus
// a sort).
std::vector<TThreadPlace> ThreadByReferences(std::span<const TThreadItem> Items);

}  // namespace news
