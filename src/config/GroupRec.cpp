/*
 * Stores newsgroup records and their read ranges in an object stream and finds them again by name.
 * The collection compares groups through KeyOf and Compare, and GetItem admits only group records
 * when it is loaded.
 */
#include "config/GroupRec.h"

#include "ui/collection/ObjectStream.h"

namespace config {

// The number of ranges is not in the stream: Load and Store both walk Ranges as it stands, so
// changing its size or the field order makes existing files unreadable.
void TGroupRec::Load(ui::TObjectStream& s) {
  Name = s.ReadString();
  for (TReadRange& range : Ranges) {
    range.First = s.ReadInt32();
    range.Last = s.ReadInt32();
  }
  // Store does not write these two, so a loaded group starts without article numbers.
  FirstArticle = 0;
  LastArticle = 0;
}

void TGroupRec::Store(ui::TObjectStream& s) const {
  s.WriteString(Name);
  for (const TReadRange& range : Ranges) {
    s.WriteInt32(range.First);
    s.WriteInt32(range.Last);
  }
}

TGroupRec* TGroupCollection::Find(std::string_view name) const {
  int index = 0;
  return Search(ui::TKey(name), index) ? Group(index) : nullptr;
}

// The key is a view into the record's Name, valid only while that record lives unchanged.
ui::TKey TGroupCollection::KeyOf(const ui::TObject* item) const {
  return std::string_view(static_cast<const TGroupRec*>(item)->Name);
}

int TGroupCollection::Compare(const ui::TKey& key1, const ui::TKey& key2) const {
  return ui::CompareBytes(ui::KeyText(key1), ui::KeyText(key2));
}

std::unique_ptr<ui::TObject> TGroupCollection::GetItem(ui::TObjectStream& s) {
  // Checked before anything is built, so a hostile file cannot nest
  // collections inside the store.
  std::uint16_t type = s.ReadWord();
  if (!s.Ok()) return nullptr;
  if (type != TGroupRec::StreamType) {
    s.Error(ui::TStreamStatus::UnknownType);
    return nullptr;
  }
  auto group = std::make_unique<TGroupRec>();
  group->Load(s);
  // A record that broke off halfway is dropped here, not returned partly filled.
  if (!s.Ok()) return nullptr;
  return group;
}

void RegisterGroupStreams() {
  ui::RegisterType<TGroupRec>(
      TGroupRec::StreamType,
      [](ui::TObject& obj, ui::TObjectStream& s) { static_cast<TGroupRec&>(obj).Load(s); },
      [](const ui::TObject& obj, ui::TObjectStream& s) { static_cast<const TGroupRec&>(obj).Store(s); });
  ui::RegisterType<TGroupCollection>(
      TGroupCollection::StreamType,
      [](ui::TObject& obj, ui::TObjectStream& s) { static_cast<TGroupCollection&>(obj).Load(s); },
      [](const ui::TObject& obj, ui::TObjectStream& s) {
        static_cast<const TGroupCollection&>(obj).Store(s);
      });
}

}  // namespace config
