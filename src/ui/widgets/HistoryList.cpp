/*
 * Holds the history of all ids in one queue ordered by age, so that dropping the oldest text of
 * any list is a pop from the front. HistoryAdd appends at the back, and HistoryStr walks from the
 * back to number entries from the newest.
 */
#include "ui/widgets/HistoryList.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace ui {
namespace {

struct TStore {
  std::deque<std::pair<uint8_t, std::string>> Entries;  // oldest first
  // Must equal the summed sizes of the texts in Entries; each change to Entries updates it too.
  size_t Bytes = 0;
};

TStore& Store() {
  static TStore store;
  return store;
}

}  // namespace

void HistoryAdd(uint8_t id, std::string_view text) {
  if (text.empty()) return;
  // Cut before the search, so that a long text recorded again matches its stored, shortened copy.
  text = text.substr(0, HistoryMaxEntry);
  TStore& s = Store();
  auto same = std::find_if(s.Entries.begin(), s.Entries.end(),
                           [&](const auto& e) { return e.first == id && e.second == text; });
  if (same != s.Entries.end()) {
    s.Bytes -= same->second.size();
    s.Entries.erase(same);
  }
  s.Entries.emplace_back(id, std::string(text));
  s.Bytes += text.size();
  // Sixteen texts of 255 bytes make 4080; a seventeenth makes 4335, so the oldest goes. The size
  // test keeps the entry just added.
  while (s.Bytes > HistoryCapacity && s.Entries.size() > 1) {
    s.Bytes -= s.Entries.front().second.size();
    s.Entries.pop_front();
  }
}

int HistoryCount(uint8_t id) {
  const TStore& s = Store();
  return static_cast<int>(
      std::count_if(s.Entries.begin(), s.Entries.end(), [&](const auto& e) { return e.first == id; }));
}

std::string HistoryStr(uint8_t id, int index) {
  if (index < 0) return {};
  const TStore& s = Store();
  for (auto it = s.Entries.rbegin(); it != s.Entries.rend(); ++it) {
    if (it->first != id) continue;
    // The index counts down only on entries of this id; index 1 passes over the newest and returns
    // the next.
    if (index-- == 0) return it->second;
  }
  return {};
}

void ClearHistory() {
  TStore& s = Store();
  s.Entries.clear();
  s.Bytes = 0;
}

}  // namespace ui
