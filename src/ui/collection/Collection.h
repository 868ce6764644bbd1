#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ui {

class TObjectStream;

// Base of every heap object a collection holds or a stream builds.
class TObject {
 public:
  virtual ~TObject() = default;
};

// The key a sorted collection orders by. Keys are either a number or a byte
// string; a string key refers to storage owned by an item or by the caller
// and lives no longer than that.
using TKey = std::variant<std::int32_t, std::string_view>;

// A growable, owning array of objects. Limit is the capacity and Delta the
// growth step; both are kept as numbers of their own because the stored form
// of a collection writes them.
class TCollection : public TObject {
 public:
  // The largest number of items a stored collection may hold.
  static constexpr int MaxCollectionSize = 16380;

  explicit TCollection(int aLimit = 10, int aDelta = 5);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  int Count() const { return static_cast<int>(Items.size()); }
  int Limit() const { return LimitValue; }
  int Delta() const { return DeltaValue; }
  bool Empty() const { return Items.empty(); }
  // Raises the capacity to at least Count and keeps Delta.
  void SetLimit(int aLimit);
  void SetDelta(int aDelta) { DeltaValue = aDelta; }
  // Makes room for Count items in memory at once (Limit stays): a list
  // of thousands is not moved again and again while it grows.
  void Reserve(int aCount) {
    if (aCount > 0) Items.reserve(static_cast<size_t>(aCount));
  }

  // Item by index; throws std::out_of_range for an index outside 0..Count-1.
  TObject* At(int index) const;
  template <class T>
  T* AtAs(int index) const {
    return static_cast<T*>(At(index));
  }

  // Inserts at an index in 0..Count (throws std::out_of_range otherwise).
  void AtInsert(int index, std::unique_ptr<TObject> item);
  // Adds the item; a plain collection appends. Returns the index it took, or
  // -1 when the collection refused it (the item is then destroyed).
  virtual int Insert(std::unique_ptr<TObject> item);
  // Removes without destroying: ownership goes back to the caller.
  std::unique_ptr<TObject> AtRemove(int index);
  std::unique_ptr<TObject> Remove(const TObject* item);
  // Removes and destroys.
  void AtFree(int index);
  void Free(const TObject* item);
  void FreeAll();
  // -1 when the item is not in the collection.
  virtual int IndexOf(const TObject* item) const;

  // The text a list box shows for an item; empty unless a derived
  // collection knows its items.
  virtual std::string ItemText(int index) const;

  // Stored form: Count, Limit and Delta as 16-bit words, then the items.
  // Load replaces the contents; on a stream error the collection is left
  // empty and the stream carries the error.
  virtual void Store(TObjectStream& s) const;
  virtual void Load(TObjectStream& s);

  class TIterator {
   public:
    using Base = std::vector<std::unique_ptr<TObject>>::const_iterator;
    explicit TIterator(Base it) : It(it) {}
    TObject* operator*() const { return It->get(); }
    TIterator& operator++() {
      ++It;
      return *this;
    }
    bool operator==(const TIterator& o) const { return It == o.It; }
    bool operator!=(const TIterator& o) const { return It != o.It; }

   private:
    Base It;
  };
  TIterator begin() const { return TIterator(Items.begin()); }
  TIterator end() const { return TIterator(Items.end()); }

 protected:
  // Reading and writing of one item; the default goes through the stream's
  // type registry. A collection of plain data overrides both.
  virtual std::unique_ptr<TObject> GetItem(TObjectStream& s);
  virtual void PutItem(TObjectStream& s, const TObject* item) const;

 private:
  std::vector<std::unique_ptr<TObject>> Items;
  int LimitValue;
  int DeltaValue;
};

// A collection kept in order of its items' keys. KeyOf, Compare and Search
// may be overridden; Insert places an item where Search says.
class TSortedCollection : public TCollection {
 public:
  explicit TSortedCollection(int aLimit = 10, int aDelta = 5) : TCollection(aLimit, aDelta) {}

  // When false, an item whose key is already present is refused.
  bool Duplicates = false;

  virtual TKey KeyOf(const TObject* item) const = 0;
  // -1, 0 or 1 as key1 sorts before, with or after key2.
  virtual int Compare(const TKey& key1, const TKey& key2) const = 0;
  // Binary search: true and the index of the first equal item when found,
  // otherwise false and the index where the key belongs.
  virtual bool Search(const TKey& key, int& index) const;

  // Refused (and destroyed) when the key is present and Duplicates is off;
  // with Duplicates on, the item goes behind the items with an equal key.
  int Insert(std::unique_ptr<TObject> item) override;
  int IndexOf(const TObject* item) const override;

  // The stored form adds the duplicates flag as one byte after the items.
  void Store(TObjectStream& s) const override;
  void Load(TObjectStream& s) override;
};

// Byte strings compared byte by byte by character code; a string sorts
// before every longer string that begins with it. Returns -1, 0 or 1.
int CompareBytes(std::string_view a, std::string_view b);

// One item of a string collection.
class TStringItem : public TObject {
 public:
  explicit TStringItem(std::string text) : Text(std::move(text)) {}
  std::string Text;
};

// A sorted collection of byte strings of at most 255 characters. Stored
// without object type words: each item is a length byte and its characters.
class TStringCollection : public TSortedCollection {
 public:
  explicit TStringCollection(int aLimit = 10, int aDelta = 5) : TSortedCollection(aLimit, aDelta) {}

  using TSortedCollection::Insert;
  int Insert(std::string text) { return Insert(std::make_unique<TStringItem>(std::move(text))); }
  const std::string& Text(int index) const { return AtAs<TStringItem>(index)->Text; }

  TKey KeyOf(const TObject* item) const override;
  // Plain byte order of the two strings; override for another order.
  int Compare(const TKey& key1, const TKey& key2) const override;
  std::string ItemText(int index) const override { return Text(index); }

 protected:
  std::unique_ptr<TObject> GetItem(TObjectStream& s) override;
  void PutItem(TObjectStream& s, const TObject* item) const override;
};

// The string of a key; empty for a number key.
std::string_view KeyText(const TKey& key);
// The number of a key; 0 for a string key.
std::int32_t KeyNumber(const TKey& key);

}  // namespace ui
