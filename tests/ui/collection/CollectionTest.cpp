#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/collection/Collection.h"

using namespace ui;

namespace {

// Counts live instances so that tests can see who destroyed what.
struct TCounted : TObject {
  static inline int Alive = 0;
  int Value;
  explicit TCounted(int v) : Value(v) { ++Alive; }
  ~TCounted() override { --Alive; }
};

std::vector<std::string> Texts(const TStringCollection& c) {
  std::vector<std::string> out;
  for (int i = 0; i < c.Count(); ++i) out.push_back(c.Text(i));
  return out;
}

TEST(TCollectionTest, OwnsItemsAndHandsThemBackOnRemove) {
  TCounted::Alive = 0;
  {
    TCollection c;
    for (int i = 0; i < 3; ++i) c.Insert(std::make_unique<TCounted>(i));
    c.AtInsert(1, std::make_unique<TCounted>(9));
    ASSERT_EQ(c.Count(), 4);
    std::vector<int> order;
    for (TObject* item : c) order.push_back(static_cast<TCounted*>(item)->Value);
    EXPECT_EQ(order, (std::vector<int>{0, 9, 1, 2}));

    // Removing without disposing gives the caller a live object.
    std::unique_ptr<TObject> taken = c.AtRemove(1);
    EXPECT_EQ(TCounted::Alive, 4);
    EXPECT_EQ(static_cast<TCounted*>(taken.get())->Value, 9);
    EXPECT_EQ(c.IndexOf(taken.get()), -1);

    TObject* second = c.At(1);
    EXPECT_EQ(c.IndexOf(second), 1);
    c.Free(second);
    EXPECT_EQ(TCounted::Alive, 3);
    c.AtFree(0);
    EXPECT_EQ(TCounted::Alive, 2);
    EXPECT_EQ(c.AtAs<TCounted>(0)->Value, 2);
  }
  // The collection destroyed what it still held; the taken item died with
  // its unique_ptr.
  EXPECT_EQ(TCounted::Alive, 0);
}

TEST(TCollectionTest, BadIndexIsAProgrammerError) {
  TCollection c;
  c.Insert(std::make_unique<TCounted>(1));
  EXPECT_THROW(c.At(1), std::out_of_range);
  EXPECT_THROW(c.At(-1), std::out_of_range);
  EXPECT_THROW(c.AtRemove(1), std::out_of_range);
  EXPECT_THROW(c.AtInsert(2, std::make_unique<TCounted>(2)), std::out_of_range);
  EXPECT_EQ(c.Count(), 1);
}

TEST(TCollectionTest, LimitGrowsByDeltaWhenFull) {
  TCollection c(10, 5);
  for (int i = 0; i < 10; ++i) c.Insert(std::make_unique<TCounted>(i));
  EXPECT_EQ(c.Limit(), 10);
  c.Insert(std::make_unique<TCounted>(10));
  EXPECT_EQ(c.Limit(), 15);
  for (int i = 0; i < 5; ++i) c.Insert(std::make_unique<TCounted>(i));
  EXPECT_EQ(c.Limit(), 20);
  EXPECT_EQ(c.Delta(), 5);
  // Removing items does not shrink the capacity.
  c.FreeAll();
  EXPECT_EQ(c.Limit(), 20);
  EXPECT_TRUE(c.Empty());

  // A collection that may not grow by its delta still takes items.
  TCollection fixed(1, 0);
  fixed.Insert(std::make_unique<TCounted>(1));
  fixed.Insert(std::make_unique<TCounted>(2));
  EXPECT_EQ(fixed.Count(), 2);
  EXPECT_EQ(fixed.Limit(), 2);
}

TEST(TStringCollectionTest, KeepsByteOrderAndRefusesDuplicates) {
  TStringCollection c;
  for (const char* s : {"comp.lang", "alt.test", "Comp.lang", "alt", "\xE9t\xE9", "ALT.test"}) c.Insert(s);
  // Upper case before lower case; a prefix before its extensions; bytes
  // above 127 after ASCII.
  EXPECT_EQ(Texts(c),
            (std::vector<std::string>{"ALT.test", "Comp.lang", "alt", "alt.test", "comp.lang", "\xE9t\xE9"}));
  EXPECT_EQ(c.Insert("alt"), -1);
  EXPECT_EQ(c.Count(), 6);
  EXPECT_EQ(c.ItemText(2), "alt");
  EXPECT_EQ(c.IndexOf(c.At(4)), 4);
}

TEST(TStringCollectionTest, SearchGivesFoundAndIndexWhereTheKeyBelongs) {
  TStringCollection c;
  for (const char* s : {"b", "d", "f"}) c.Insert(s);
  struct {
    const char* key;
    bool found;
    int index;
  } rows[] = {
      {"b", true, 0},    // first item
      {"f", true, 2},    // last item
      {"a", false, 0},   // before everything
      {"c", false, 1},   // between two items
      {"g", false, 3},   // after everything: one past the end
      {"", false, 0},    // the empty string sorts first
      {"dd", false, 2},  // an extension sorts after its prefix
  };
  for (const auto& row : rows) {
    int index = -1;
    EXPECT_EQ(c.Search(TKey(std::string_view(row.key)), index), row.found) << row.key;
    EXPECT_EQ(index, row.index) << row.key;
  }
}

TEST(TStringCollectionTest, DuplicatesWhenAllowedGoBehindEqualItems) {
  TStringCollection c;
  c.Duplicates = true;
  c.Insert("a");
  c.Insert("b");
  c.Insert("b");
  EXPECT_EQ(c.Insert("b"), 3);
  EXPECT_EQ(c.Insert("a"), 1);
  int index = -1;
  EXPECT_TRUE(c.Search(TKey(std::string_view("b")), index));
  EXPECT_EQ(index, 2);  // the first of the equal items
  // IndexOf finds the exact item among equal keys.
  EXPECT_EQ(c.IndexOf(c.At(3)), 3);
}

// A list of group names behind a one-character mark, compared without the
// mark: the shape the server's group list takes.
class TMarkedList : public TStringCollection {
 public:
  int Compare(const TKey& a, const TKey& b) const override {
    std::string_view x = KeyText(a), y = KeyText(b);
    return CompareBytes(x.substr(std::min<size_t>(1, x.size())), y.substr(std::min<size_t>(1, y.size())));
  }
};

TEST(TStringCollectionTest, OverriddenComparisonDecidesOrderAndSearch) {
  TMarkedList c;
  for (const char* s : {"+comp.os", " alt.bin", "+alt.answers", " comp.ai"}) c.Insert(s);
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"+alt.answers", " alt.bin", " comp.ai", "+comp.os"}));
  // The same name with another mark is the same key.
  EXPECT_EQ(c.Insert(" comp.os"), -1);
  int index = -1;
  EXPECT_FALSE(c.Search(TKey(std::string_view(" com")), index));
  EXPECT_EQ(index, 2);  // the first name that does not sort before the typed text
}

// Numbered items whose key, comparison and search are all replaced; in
// "arrival" mode the search never finds and always appends.
struct TNumbered : TObject {
  int Number;
  explicit TNumbered(int n) : Number(n) {}
};

class TNumberList : public TSortedCollection {
 public:
  bool Arrival = false;
  TKey KeyOf(const TObject* item) const override { return static_cast<const TNumbered*>(item)->Number; }
  int Compare(const TKey& a, const TKey& b) const override {
    return KeyNumber(a) < KeyNumber(b) ? -1 : (KeyNumber(a) > KeyNumber(b) ? 1 : 0);
  }
  bool Search(const TKey& key, int& index) const override {
    if (!Arrival) return TSortedCollection::Search(key, index);
    index = Count();
    return false;
  }
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (TObject* item : *this) out.push_back(static_cast<TNumbered*>(item)->Number);
    return out;
  }
};

TEST(TSortedCollectionTest, OverriddenKeyComparisonAndSearch) {
  TNumberList byNumber;
  for (int n : {12, 10, 13, 11, 10}) byNumber.Insert(std::make_unique<TNumbered>(n));
  EXPECT_EQ(byNumber.Numbers(), (std::vector<int>{10, 11, 12, 13}));

  TNumberList arrival;
  arrival.Arrival = true;
  for (int n : {12, 10, 13, 10}) arrival.Insert(std::make_unique<TNumbered>(n));
  EXPECT_EQ(arrival.Numbers(), (std::vector<int>{12, 10, 13, 10}));
  // IndexOf still finds items a replaced search cannot.
  EXPECT_EQ(arrival.IndexOf(arrival.At(2)), 2);

  // Moving every item into a collection of the other order keeps them all.
  TNumberList resorted;
  while (!arrival.Empty()) resorted.Insert(arrival.AtRemove(0));
  EXPECT_EQ(resorted.Numbers(), (std::vector<int>{10, 12, 13}));
}

}  // namespace
