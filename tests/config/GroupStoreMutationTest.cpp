#include <gtest/gtest.h>

#include <random>

#include "config/GroupStore.h"

using namespace config;

namespace {

// Stores to start from: empty, one group, and several with read ranges and
// names of every length class.
std::vector<std::string> Seeds() {
  std::vector<std::string> seeds;
  TGroupCollection groups;
  seeds.push_back(WriteGroupStore(groups).Bytes);
  groups.Insert(std::make_unique<TGroupRec>("comp.misc"));
  seeds.push_back(WriteGroupStore(groups).Bytes);
  groups.Insert(std::make_unique<TGroupRec>(""));
  groups.Insert(std::make_unique<TGroupRec>(std::string(255, 'z')));
  for (int i = 0; i < 12; ++i) groups.Insert(std::make_unique<TGroupRec>("alt.g" + std::to_string(i)));
  groups.Group(2)->Ranges[0] = {1, 100};
  groups.Group(2)->Ranges[1] = {102, 2000};
  seeds.push_back(WriteGroupStore(groups).Bytes);
  return seeds;
}

std::string Mutate(std::string bytes, std::mt19937& rng) {
  auto pick = [&](std::size_t n) {
    return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : 0;
  };
  int steps = 1 + static_cast<int>(pick(4));
  for (int s = 0; s < steps; ++s) {
    switch (pick(6)) {
      case 0:  // flip a byte
        if (!bytes.empty()) bytes[pick(bytes.size())] = static_cast<char>(pick(256));
        break;
      case 1:  // cut the file
        bytes.resize(pick(bytes.size() + 1));
        break;
      case 2:  // insert a byte
        bytes.insert(bytes.begin() + static_cast<long>(pick(bytes.size() + 1)), static_cast<char>(pick(256)));
        break;
      case 3:  // set a header word (count, limit, delta) to something wild
        if (bytes.size() >= 8) {
          std::size_t at = 2 + 2 * pick(3);
          bytes[at] = static_cast<char>(pick(256));
          bytes[at + 1] = static_cast<char>(pick(256));
        }
        break;
      case 4:  // repeat a slice
        if (!bytes.empty()) {
          std::size_t from = pick(bytes.size()), len = pick(bytes.size() - from + 1);
          bytes.insert(pick(bytes.size() + 1), bytes.substr(from, len));
        }
        break;
      case 5:  // drop a slice
        if (!bytes.empty()) {
          std::size_t from = pick(bytes.size());
          bytes.erase(from, pick(bytes.size() - from + 1));
        }
        break;
    }
  }
  return bytes;
}

TEST(GroupStoreMutationTest, DamagedBytesGiveAWholeStoreOrAReason) {
  std::mt19937 rng(20240611);
  const std::vector<std::string> seeds = Seeds();
  int valid = 0, refused = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string bytes = Mutate(seeds[i % seeds.size()], rng);
    TGroupStoreRead read = ReadGroupStore(bytes);
    if (!read.Groups) {
      EXPECT_FALSE(read.Reason.empty()) << "case " << i;
      ++refused;
      continue;
    }
    ++valid;
    // Bytes after the store are not read.
    TGroupStoreRead longer = ReadGroupStore(bytes + "\x01junk");
    ASSERT_NE(longer.Groups, nullptr) << "case " << i << ": " << longer.Reason;
    EXPECT_EQ(longer.Groups->Count(), read.Groups->Count()) << "case " << i;
    // What was read can be written and read back to the same groups.
    TGroupStoreBytes again = WriteGroupStore(*read.Groups);
    ASSERT_TRUE(again.Status.Ok()) << "case " << i;
    TGroupStoreRead reread = ReadGroupStore(again.Bytes);
    ASSERT_NE(reread.Groups, nullptr) << "case " << i << ": " << reread.Reason;
    ASSERT_EQ(reread.Groups->Count(), read.Groups->Count()) << "case " << i;
    for (int g = 0; g < read.Groups->Count(); ++g) {
      EXPECT_EQ(reread.Groups->Group(g)->Name, read.Groups->Group(g)->Name) << "case " << i;
      EXPECT_EQ(reread.Groups->Group(g)->Ranges, read.Groups->Group(g)->Ranges) << "case " << i;
    }
  }
  // Both outcomes were exercised.
  EXPECT_GT(valid, 100);
  EXPECT_GT(refused, 1000);
}

}  // namespace
