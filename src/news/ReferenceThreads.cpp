#include "news/ReferenceThreads.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace news {

namespace {

constexpr size_t None = static_cast<size_t>(-1);

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// The trees of the forest as it grows: an article may join a tree only
// under an article of another tree, so no loop can form.
class TTrees {
 public:
  explicit TTrees(size_t count) : parent_(count), size_(count, 1) {
    std::iota(parent_.begin(), parent_.end(), size_t{0});
  }
  size_t Find(size_t item) {
    size_t root = item;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[item] != root) item = std::exchange(parent_[item], root);
    return root;
  }
  void Join(size_t a, size_t b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (size_[a] < size_[b]) std::swap(a, b);
    parent_[b] = a;
    size_[a] += size_[b];
  }

 private:
  std::vector<size_t> parent_;
  std::vector<size_t> size_;
};

}  // namespace

std::vector<TThreadPlace> ThreadByReferences(std::span<const TThreadItem> items) {
  const size_t count = items.size();
  std::vector<size_t> byNumber(count);
  std::iota(byNumber.begin(), byNumber.end(), size_t{0});
  std::stable_sort(byNumber.begin(), byNumber.end(),
                   [&](size_t a, size_t b) { return items[a].Number < items[b].Number; });

  std::unordered_map<std::string_view, size_t> byId;
  byId.reserve(count);
  for (size_t i : byNumber)
    if (!items[i].MessageId.empty()) byId.try_emplace(items[i].MessageId, i);

  std::vector<size_t> parent(count, None);
  TTrees trees(count);
  for (size_t i : byNumber) {
    // From the last reference back: the closest ancestor that is listed.
    const std::string_view refs = items[i].References;
    size_t end = refs.size();
    while (end > 0 && parent[i] == None) {
      while (end > 0 && IsSeparator(refs[end - 1])) --end;
      size_t start = end;
      while (start > 0 && !IsSeparator(refs[start - 1])) --start;
      if (start == end) break;
      const auto found = byId.find(refs.substr(start, end - start));
      // i has no parent yet, so it is the root of its tree: a candidate in
      // that tree lies below i (or is i), and taking it would close a loop.
      if (found != byId.end() && trees.Find(found->second) != trees.Find(i)) {
        parent[i] = found->second;
        trees.Join(found->second, i);
      }
      end = start;
    }
  }

  // Replies whose ancestors are all missing, by subject.
  std::unordered_map<std::string_view, size_t> rootOfSubject;
  for (size_t i : byNumber) {
    if (parent[i] != None) continue;
    const auto found = rootOfSubject.find(items[i].BaseSubject);
    if (items[i].IsReply && found != rootOfSubject.end())
      parent[i] = found->second;
    else
      rootOfSubject.insert_or_assign(items[i].BaseSubject, i);
  }

  // Children in number order, because they are added in number order.
  std::vector<std::vector<size_t>> children(count);
  std::vector<size_t> roots;
  for (size_t i : byNumber) (parent[i] == None ? roots : children[parent[i]]).push_back(i);

  // A tree's lowest number: a child may have come in before its parent.
  std::vector<int32_t> lowest(count);
  std::vector<size_t> pending;
  for (size_t root : roots) {
    int32_t low = items[root].Number;
    pending.assign(1, root);
    while (!pending.empty()) {
      const size_t i = pending.back();
      pending.pop_back();
      low = std::min(low, items[i].Number);
      pending.insert(pending.end(), children[i].begin(), children[i].end());
    }
    lowest[root] = low;
  }
  std::stable_sort(roots.begin(), roots.end(), [&](size_t a, size_t b) { return lowest[a] < lowest[b]; });

  std::vector<TThreadPlace> places;
  places.reserve(count);
  std::vector<TThreadPlace> stack;
  for (size_t root : roots) {
    stack.push_back({root, 0});
    while (!stack.empty()) {
      const TThreadPlace place = stack.back();
      stack.pop_back();
      places.push_back(place);
      const std::vector<size_t>& below = children[place.Item];
      for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back({*it, place.Depth + 1});
    }
  }
  return places;
}

}  // namespace news
