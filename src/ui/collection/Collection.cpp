/*
 * Implements an owning array of objects, a variant kept in key order, and a string version of
 * that. Insertions end in AtInsert, which also keeps the limit at or above the count. The sorted
 * variant finds its places through the virtual KeyOf, Compare and Search, so a derived class
 * changes the order by overriding them. Store and Load pass each item through PutItem and GetItem,
 * which must agree on the stored form.
 */
#include "ui/collection/Collection.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "ui/collection/ObjectStream.h"

namespace ui {

TCollection::TCollection(int aLimit, int aDelta) : LimitValue(std::max(aLimit, 0)), DeltaValue(aDelta) {}

TCollection::~TCollection() = default;

// A limit below the count is raised to it: with 7 items, SetLimit(3) gives 7.
void TCollection::SetLimit(int aLimit) { LimitValue = std::max(aLimit, Count()); }

TObject* TCollection::At(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("collection index");
  return Items[static_cast<size_t>(index)].get();
}

void TCollection::AtInsert(int index, std::unique_ptr<TObject> item) {
  if (index < 0 || index > Count()) throw std::out_of_range("collection index");
  // With limit 10 and delta 5, the eleventh item raises the limit to 15; with a delta of 0 or less
  // it becomes 11. The vector manages its real storage by itself.
  if (Count() >= LimitValue) LimitValue = DeltaValue > 0 ? LimitValue + DeltaValue : Count() + 1;
  Items.insert(Items.begin() + index, std::move(item));
}

int TCollection::Insert(std::unique_ptr<TObject> item) {
  int index = Count();
  AtInsert(index, std::move(item));
  return index;
}

std::unique_ptr<TObject> TCollection::AtRemove(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("collection index");
  std::unique_ptr<TObject> item = std::move(Items[static_cast<size_t>(index)]);
  Items.erase(Items.begin() + index);
  return item;
}

// Matches by address, not by key; an item that is not held gives nullptr, so Free does nothing for
// it.
std::unique_ptr<TObject> TCollection::Remove(const TObject* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  return AtRemove(index);
}

void TCollection::AtFree(int index) { AtRemove(index).reset(); }

void TCollection::Free(const TObject* item) { Remove(item).reset(); }

void TCollection::FreeAll() { Items.clear(); }

int TCollection::IndexOf(const TObject* item) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].get() == item) return static_cast<int>(i);
  return -1;
}

std::string TCollection::ItemText(int) const { return {}; }

std::unique_ptr<TObject> TCollection::GetItem(TObjectStream& s) { return s.Get(); }

void TCollection::PutItem(TObjectStream& s, const TObject* item) const { s.Put(item); }

void TCollection::Store(TObjectStream& s) const {
  // A reader refuses more items than this, so writing them would make a
  // file that cannot be read back.
  if (Count() > MaxCollectionSize) {
    s.Error(TStreamStatus::BadData);
    return;
  }
  constexpr int maxWord = std::numeric_limits<std::int16_t>::max();
  s.WriteInt16(static_cast<std::int16_t>(Count()));
  // Limit and delta are clamped to fit a 16-bit word, as a plain cast could change their value or
  // sign: a limit of 40000 is written as 32767.
  s.WriteInt16(static_cast<std::int16_t>(std::min(LimitValue, maxWord)));
  s.WriteInt16(static_cast<std::int16_t>(std::clamp(DeltaValue, -maxWord, maxWord)));
  for (const auto& item : Items) PutItem(s, item.get());
}

void TCollection::Load(TObjectStream& s) {
  Items.clear();
  int count = s.ReadInt16();
  int limit = s.ReadInt16();
  int delta = s.ReadInt16();
  if (!s.Ok()) return;
  // Every item takes at least one byte, so a count beyond the bytes left
  // cannot be right; nothing is allocated by it either way.
  if (count < 0 || count > MaxCollectionSize || static_cast<size_t>(count) > s.Remaining()) {
    s.Error(TStreamStatus::BadData);
    return;
  }
  // Items are gathered in a local vector, so a failure midway destroys those already read and
  // leaves the collection empty, with its old limit and delta.
  std::vector<std::unique_ptr<TObject>> items;
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<TObject> item = GetItem(s);
    if (!s.Ok()) return;
    // A stored null object reads as nullptr with the stream still Ok; it is refused here because
    // KeyOf and other users dereference items.
    if (!item) {
      s.Error(TStreamStatus::BadData);
      return;
    }
    items.push_back(std::move(item));
  }
  Items = std::move(items);
  DeltaValue = delta;
  SetLimit(std::min(limit, MaxCollectionSize));
}

// A match does not end the search but moves high below it, so low ends on the first equal item.
// With keys 10, 20, 20, 30 and key 20, mid 1 matches, mid 0 is smaller, and index becomes 1.
bool TSortedCollection::Search(const TKey& key, int& index) const {
  int low = 0, high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    int c = Compare(KeyOf(At(mid)), key);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) found = true;
    }
  }
  index = low;
  return found;
}

int TSortedCollection::Insert(std::unique_ptr<TObject> item) {
  TKey key = KeyOf(item.get());
  int index = 0;
  bool found = Search(key, index);
  if (found && !Duplicates) return -1;
  // Steps past the run of equal keys, so equal items keep their order of insertion: in 10, 20, 20,
  // 30 a new 20 goes to index 3.
  if (found)
    while (index < Count() && Compare(KeyOf(At(index)), key) == 0) ++index;
  AtInsert(index, std::move(item));
  return index;
}

int TSortedCollection::IndexOf(const TObject* item) const {
  if (!item) return -1;
  int index = 0;
  if (Search(KeyOf(item), index)) {
    // Several items may share the key, so the run of equals is walked until the address matches.
    for (int i = index; i < Count() && Compare(KeyOf(At(i)), KeyOf(item)) == 0; ++i)
      if (At(i) == item) return i;
  }
  // A derived Search may not find items by their own key (or the order may
  // have been disturbed), so fall back to looking at every item.
  return TCollection::IndexOf(item);
}

void TSortedCollection::Store(TObjectStream& s) const {
  TCollection::Store(s);
  s.WriteBool(Duplicates);
}

void TSortedCollection::Load(TObjectStream& s) {
  TCollection::Load(s);
  bool duplicates = s.ReadBool();
  if (!s.Ok()) {
    // Without its flag the stored form is incomplete, so items the base class has already loaded
    // are dropped too.
    FreeAll();
    return;
  }
  Duplicates = duplicates;
}

int CompareBytes(std::string_view a, std::string_view b) {
  // char_traits<char> compares as unsigned char, which is character-code order.
  int c = a.compare(b);
  // compare may return a value of any size, while callers are promised -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string_view KeyText(const TKey& key) {
  if (auto* text = std::get_if<std::string_view>(&key)) return *text;
  return {};
}

std::int32_t KeyNumber(const TKey& key) {
  if (auto* number = std::get_if<std::int32_t>(&key)) return *number;
  return 0;
}

// The key is a view into the item's own Text, so it must not be used after that text changes or
// the item is destroyed. The cast is unchecked: items here must be TStringItem objects.
TKey TStringCollection::KeyOf(const TObject* item) const {
  return std::string_view(static_cast<const TStringItem*>(item)->Text);
}

int TStringCollection::Compare(const TKey& key1, const TKey& key2) const {
  return CompareBytes(KeyText(key1), KeyText(key2));
}

// An empty string still gives an item; nullptr comes only with a stream error.
std::unique_ptr<TObject> TStringCollection::GetItem(TObjectStream& s) {
  std::string text = s.ReadString();
  if (!s.Ok()) return nullptr;
  return std::make_unique<TStringItem>(std::move(text));
}

void TStringCollection::PutItem(TObjectStream& s, const TObject* item) const {
  s.WriteString(static_cast<const TStringItem*>(item)->Text);
}

}  // namespace ui
