/*
 * Checks a history store that keeps strings under numeric ids within one shared byte budget. The
 * store outlives a single test, so the fixture empties it before and after each one. Lists are
 * read back by count and index, with index 0 the newest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/HistoryList.h"

using namespace ui;

namespace {

std::vector<std::string> List(uint8_t id) {
  std::vector<std::string> out;
  for (int i = 0; i < HistoryCount(id); ++i) out.push_back(HistoryStr(id, i));
  return out;
}

struct HistoryStore : ::testing::Test {
  void SetUp() override { ClearHistory(); }
  void TearDown() override { ClearHistory(); }
};

TEST_F(HistoryStore, ListsAreKeptPerIdNewestFirstWithoutDuplicates) {
  HistoryAdd(101, "/tmp/a.txt");
  HistoryAdd(10, "needle");
  HistoryAdd(101, "/tmp/b.txt");
  HistoryAdd(101, "");            // empty text is not recorded
  HistoryAdd(101, "/tmp/a.txt");  // again: moves to the front
  EXPECT_EQ(List(101), (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}));
  EXPECT_EQ(List(10), (std::vector<std::string>{"needle"}));
  EXPECT_EQ(HistoryCount(7), 0);
  EXPECT_EQ(HistoryStr(101, 2), "");
  EXPECT_EQ(HistoryStr(101, -1), "");
}

TEST_F(HistoryStore, ForgetsTheOldestEntriesOfAnyListWhenFull) {
  const std::string big(200, 'x');
  // Sits alone under id 1, so its loss shows that room is made across lists, not just within the
  // one being added to.
  HistoryAdd(1, "oldest");
  // 30 entries of about 200 bytes overflow the 4 KiB store.
  for (int i = 0; i < 30; ++i) HistoryAdd(static_cast<uint8_t>(2 + i % 2), big + std::to_string(i));
  EXPECT_EQ(HistoryCount(1), 0);
  // The last round, i = 29, went to id 2 + 29 % 2 = 3.
  EXPECT_EQ(HistoryStr(3, 0), big + "29");
  size_t bytes = 0;
  for (uint8_t id : {2, 3})
    for (const auto& s : List(id)) bytes += s.size();
  EXPECT_LE(bytes, HistoryCapacity);
  // Entries are 201 or 202 bytes, so this bound catches dropping more than needed.
  EXPECT_GT(bytes, HistoryCapacity - 250);
  // A very long entry is cut, not refused.
  HistoryAdd(4, std::string(1000, 'y'));
  EXPECT_EQ(HistoryStr(4, 0).size(), HistoryMaxEntry);
}

}  // namespace
