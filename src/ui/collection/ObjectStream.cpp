/*
 * Turns objects into bytes and back by way of a process-wide table of registered types.
 * RegisterType must have run for a type before Get or Put meets it. Get reads a type word, builds
 * the object and lets the registered Read fill it, which may call Get again for inner objects; Put
 * does the reverse. The first error recorded in the stream stops further reading and writing.
 */
#include "ui/collection/ObjectStream.h"

#include <map>
#include <stdexcept>

namespace ui {
namespace {

// Two indexes over the same registrations: Get looks up by word, Put by type. RegisterType fills
// both together.
struct TRegistry {
  std::map<std::uint16_t, TStreamRec> ByWord;
  std::map<std::type_index, std::uint16_t> ByType;
};

TRegistry& Registry() {
  // Built on first use, so it is ready even for registrations made during static initialisation.
  static TRegistry registry;
  return registry;
}

}  // namespace

std::string_view StreamStatusText(TStreamStatus status) {
  switch (status) {
    case TStreamStatus::Ok:
      return "no error";
    case TStreamStatus::ReadPastEnd:
      return "the file is cut short";
    case TStreamStatus::UnknownType:
      return "it holds another object type";
    case TStreamStatus::BadData:
      return "it holds a count or length out of range";
    case TStreamStatus::NestedTooDeep:
      return "its objects are nested too deeply";
    case TStreamStatus::StringTooLong:
      return "a text is longer than 255 characters";
  }
  return "unknown error";
}

void RegisterType(const TStreamRec& rec) {
  // Word 0 is refused because it marks a null object in the stream.
  if (rec.ObjType == 0 || !rec.Build || !rec.Read || !rec.Write)
    throw std::logic_error("incomplete stream registration");
  TRegistry& r = Registry();
  auto word = r.ByWord.find(rec.ObjType);
  auto type = r.ByType.find(rec.Type);
  if (word != r.ByWord.end() || type != r.ByType.end()) {
    // Only the word and type are compared; on a repeat the first record's functions stay in force.
    if (word != r.ByWord.end() && type != r.ByType.end() && word->second.Type == rec.Type &&
        type->second == rec.ObjType)
      return;
    throw std::logic_error("stream type word or type registered twice");
  }
  r.ByWord.emplace(rec.ObjType, rec);
  r.ByType.emplace(rec.Type, rec.ObjType);
}

void TObjectStream::Error(TStreamStatus status) {
  if (StatusValue == TStreamStatus::Ok) StatusValue = status;
}

std::uint8_t TObjectStream::ReadByte() {
  if (!Ok()) return 0;
  if (Remaining() < 1) {
    Error(TStreamStatus::ReadPastEnd);
    return 0;
  }
  return static_cast<std::uint8_t>(Buffer[Pos++]);
}

std::uint16_t TObjectStream::ReadWord() {
  if (!Ok()) return 0;
  // Both bytes must be there before either is taken, so a failed read leaves the position alone.
  if (Remaining() < 2) {
    Error(TStreamStatus::ReadPastEnd);
    return 0;
  }
  auto b0 = static_cast<std::uint8_t>(Buffer[Pos]);
  auto b1 = static_cast<std::uint8_t>(Buffer[Pos + 1]);
  Pos += 2;
  // The low byte comes first: 0x34, 0x12 gives 0x1234.
  return static_cast<std::uint16_t>(b0 | (b1 << 8));
}

std::int32_t TObjectStream::ReadInt32() {
  if (!Ok()) return 0;
  if (Remaining() < 4) {
    Error(TStreamStatus::ReadPastEnd);
    return 0;
  }
  std::uint32_t v = 0;
  // Runs from the highest byte down, in unsigned arithmetic so that the shifts are well defined
  // for negative values too.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(Buffer[Pos + i]);
  Pos += 4;
  return static_cast<std::int32_t>(v);
}

std::string TObjectStream::ReadString() {
  std::size_t len = ReadByte();
  // Tells a true length of 0 from the 0 that a failed read returns.
  if (!Ok()) return {};
  if (Remaining() < len) {
    Error(TStreamStatus::ReadPastEnd);
    return {};
  }
  std::string text = Buffer.substr(Pos, len);
  Pos += len;
  return text;
}

bool TObjectStream::ReadBool() { return ReadByte() != 0; }

void TObjectStream::WriteByte(std::uint8_t b) {
  if (Ok()) Buffer.push_back(static_cast<char>(b));
}

void TObjectStream::WriteWord(std::uint16_t w) {
  WriteByte(static_cast<std::uint8_t>(w & 0xFF));
  WriteByte(static_cast<std::uint8_t>(w >> 8));
}

void TObjectStream::WriteInt32(std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<std::uint8_t>(u >> (8 * i)));
}

void TObjectStream::WriteString(std::string_view text) {
  // Checked before anything is written, since a length of 256 would be cut to 0 in its byte.
  if (text.size() > 255) {
    Error(TStreamStatus::StringTooLong);
    return;
  }
  WriteByte(static_cast<std::uint8_t>(text.size()));
  if (Ok()) Buffer.append(text);
}

std::unique_ptr<TObject> TObjectStream::Get() {
  std::uint16_t word = ReadWord();
  if (!Ok() || word == 0) return nullptr;
  const TRegistry& r = Registry();
  auto it = r.ByWord.find(word);
  if (it == r.ByWord.end()) {
    Error(TStreamStatus::UnknownType);
    return nullptr;
  }
  // Depth counts the Read calls now running, so 32 levels are accepted and the 33rd fails. This
  // bounds the recursion that input data can cause.
  if (Depth >= MaxNesting) {
    Error(TStreamStatus::NestedTooDeep);
    return nullptr;
  }
  std::unique_ptr<TObject> obj = it->second.Build();
  ++Depth;
  it->second.Read(*obj, *this);
  --Depth;
  // An error in an inner object sticks, so each enclosing Get also discards its object.
  if (!Ok()) return nullptr;
  return obj;
}

void TObjectStream::Put(const TObject* obj) {
  if (!obj) {
    WriteWord(0);
    return;
  }
  const TRegistry& r = Registry();
  // typeid gives the object's dynamic type, so a derived class needs a registration of its own.
  auto type = r.ByType.find(std::type_index(typeid(*obj)));
  if (type == r.ByType.end()) throw std::logic_error("object of an unregistered stream type");
  const TStreamRec& rec = r.ByWord.at(type->second);
  WriteWord(rec.ObjType);
  rec.Write(*obj, *this);
}

}  // namespace ui
