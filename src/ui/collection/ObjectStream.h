#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "ui/collection/Collection.h"

namespace ui {

// How a stream stands. The first error sticks: later reads give zeros and
// later writes are dropped, so a caller checks once at the end.
enum class TStreamStatus {
  Ok,
  ReadPastEnd,    // the data ends inside an object
  UnknownType,    // an object type word nobody registered
  BadData,        // a count or length out of range
  NestedTooDeep,  // objects inside objects beyond any sane depth
  StringTooLong,  // a string of more than 255 characters was written
};

// Text for a status, for messages shown to the user.
std::string_view StreamStatusText(TStreamStatus status);

// The registration of one stream type: its object type word, how to make
// an empty object, and how to read and write its fields (the type word is
// handled by the stream itself).
struct TStreamRec {
  std::uint16_t ObjType;
  std::type_index Type;
  std::unique_ptr<TObject> (*Build)();
  void (*Read)(TObject& obj, TObjectStream& s);
  void (*Write)(const TObject& obj, TObjectStream& s);
};

// Registers a type. Registering the same record again is harmless; a type
// word already taken by another type, or a type registered under two words,
// is a programmer error (std::logic_error).
void RegisterType(const TStreamRec& rec);
template <class T>
void RegisterType(std::uint16_t objType, void (*read)(TObject&, TObjectStream&),
                  void (*write)(const TObject&, TObjectStream&)) {
  RegisterType(TStreamRec{objType, std::type_index(typeid(T)),
                          []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); }, read, write});
}

// An object stream over an in-memory byte buffer, little-endian throughout.
// Read from the bytes it was made with; writes append to its buffer.
class TObjectStream {
 public:
  static constexpr int MaxNesting = 32;

  TObjectStream() = default;
  explicit TObjectStream(std::string bytes) : Buffer(std::move(bytes)) {}

  const std::string& Bytes() const { return Buffer; }
  std::string TakeBytes() { return std::move(Buffer); }
  TStreamStatus Status() const { return StatusValue; }
  bool Ok() const { return StatusValue == TStreamStatus::Ok; }
  // Records an error unless one is recorded already.
  void Error(TStreamStatus status);
  std::size_t Position() const { return Pos; }
  std::size_t Remaining() const { return Pos < Buffer.size() ? Buffer.size() - Pos : 0; }
  bool AtEnd() const { return Remaining() == 0; }

  std::uint8_t ReadByte();
  std::uint16_t ReadWord();
  std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadWord()); }
  std::int32_t ReadInt32();
  // A length byte and that many characters.
  std::string ReadString();
  // A boolean byte: 0 is false, any other value true.
  bool ReadBool();

  void WriteByte(std::uint8_t b);
  void WriteWord(std::uint16_t w);
  void WriteInt16(std::int16_t v) { WriteWord(static_cast<std::uint16_t>(v)); }
  void WriteInt32(std::int32_t v);
  void WriteString(std::string_view text);
  void WriteBool(bool b) { WriteByte(b ? 1 : 0); }

  // Reads an object type word and the object it announces. Word 0 stands
  // for no object and gives nullptr with the stream still Ok. On any error
  // the result is nullptr: never a half-read object.
  std::unique_ptr<TObject> Get();
  // Writes the object's type word and fields; nullptr writes word 0. An
  // unregistered object is a programmer error (std::logic_error).
  void Put(const TObject* obj);

 private:
  std::string Buffer;
  std::size_t Pos = 0;
  TStreamStatus StatusValue = TStreamStatus::Ok;
  int Depth = 0;
};

}  // namespace ui
