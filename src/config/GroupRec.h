#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "ui/collection/Collection.h"

namespace ui {
class TObjectStream;
}

namespace config {

// A run of article numbers that count as read. First > Last covers nothing;
// the empty range is First = the largest 32-bit number, Last = 0.
struct TReadRange {
  std::int32_t First = std::numeric_limits<std::int32_t>::max();
  std::int32_t Last = 0;

  bool Empty() const { return First > Last; }
  bool operator==(const TReadRange&) const = default;
};

inline constexpr int ReadRangeCount = 20;
inline constexpr TReadRange EmptyRange{};

// One subscribed group. Non-empty ranges come first in ascending order and
// the empty ones follow; a reader stops at the first empty range.
class TGroupRec : public ui::TObject {
 public:
  static constexpr std::uint16_t StreamType = 150;

  TGroupRec() = default;
  explicit TGroupRec(std::string_view name) : Name(name) {}

  std::string Name;  // at most 255 characters; the sort key
  std::array<TReadRange, ReadRangeCount> Ranges{};
  // Set when the group's article list is fetched; never stored.
  std::int32_t FirstArticle = 0;
  std::int32_t LastArticle = 0;

  // The fields after the object type word, as the file holds them.
  void Load(ui::TObjectStream& s);
  void Store(ui::TObjectStream& s) const;
};

// The subscribed groups, sorted by name in character-code order (so
// upper-case names sort first), no two with the same name.
class TGroupCollection : public ui::TSortedCollection {
 public:
  static constexpr std::uint16_t StreamType = 151;

  TGroupCollection() : ui::TSortedCollection(10, 5) {}

  TGroupRec* Group(int index) const { return AtAs<TGroupRec>(index); }
  // The group of that name, or nullptr.
  TGroupRec* Find(std::string_view name) const;

  ui::TKey KeyOf(const ui::TObject* item) const override;
  int Compare(const ui::TKey& key1, const ui::TKey& key2) const override;
  std::string ItemText(int index) const override { return Group(index)->Name; }
  // A group name is never subscribed twice, whatever non-zero flag the file
  // carries.
  void Load(ui::TObjectStream& s) override {
    ui::TSortedCollection::Load(s);
    Duplicates = false;
  }

 protected:
  // Only group records may stand in the collection.
  std::unique_ptr<ui::TObject> GetItem(ui::TObjectStream& s) override;
};

// Registers types 150 and 151 with the object stream; safe to call again.
void RegisterGroupStreams();

}  // namespace config
