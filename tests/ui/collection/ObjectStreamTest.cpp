/*
 * Checks the binary object stream: its byte layout, its type registry and its behaviour on damaged
 * input. Put writes a registered type number as a word and then runs that type's writer; Get reads
 * the word, makes the matching object and runs its reader, which for a bag leads to the same steps
 * for each item. Types must therefore be registered first, which the fixture does before each
 * test. Bad data shows up as a stream status, while mistakes in registration throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ui/collection/ObjectStream.h"

using namespace ui;
using namespace std::string_literals;

namespace {

// A small record and a bag of objects registered only for these tests.
struct TPoint : TObject {
  std::int16_t X = 0;
  std::int32_t Y = 0;
  std::string Label;
};

// Adds nothing to its base; it gives the registry a class of its own to tie to BagType.
class TBag : public TCollection {};

constexpr std::uint16_t PointType = 9001;
constexpr std::uint16_t BagType = 9002;

void RegisterTestTypes() {
  // The stream holds no field names, so the reader must take the fields in the order and widths
  // the writer used: two bytes, four bytes, then the string.
  RegisterType<TPoint>(
      PointType,
      [](TObject& o, TObjectStream& s) {
        auto& p = static_cast<TPoint&>(o);
        p.X = s.ReadInt16();
        p.Y = s.ReadInt32();
        p.Label = s.ReadString();
      },
      [](const TObject& o, TObjectStream& s) {
        auto& p = static_cast<const TPoint&>(o);
        s.WriteInt16(p.X);
        s.WriteInt32(p.Y);
        s.WriteString(p.Label);
      });
  RegisterType<TBag>(
      BagType, [](TObject& o, TObjectStream& s) { static_cast<TBag&>(o).Load(s); },
      [](const TObject& o, TObjectStream& s) { static_cast<const TBag&>(o).Store(s); });
}

struct TObjectStreamTest : ::testing::Test {
  // Runs before each test, so the same registrations are repeated within one process and must be
  // accepted.
  void SetUp() override { RegisterTestTypes(); }
};

TEST_F(TObjectStreamTest, NumbersAndStringsAreLittleEndianWithALengthByte) {
  TObjectStream s;
  s.WriteWord(0x0097);
  s.WriteInt16(-2);
  s.WriteInt32(2147483647);
  s.WriteInt32(-1);
  s.WriteString("abc");
  s.WriteString("");
  s.WriteBool(true);
  // The s suffix keeps the zero bytes, at which a plain C string would end. The literal is split
  // before abc because those letters are hex digits and would be taken into the \x03 escape.
  EXPECT_EQ(s.Bytes(),
            "\x97\x00\xFE\xFF\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF\x03"
            "abc\x00\x01"s);

  TObjectStream r(s.Bytes());
  EXPECT_EQ(r.ReadWord(), 0x0097);
  EXPECT_EQ(r.ReadInt16(), -2);
  EXPECT_EQ(r.ReadInt32(), 2147483647);
  EXPECT_EQ(r.ReadInt32(), -1);
  EXPECT_EQ(r.ReadString(), "abc");
  EXPECT_EQ(r.ReadString(), "");
  EXPECT_TRUE(r.ReadBool());
  EXPECT_TRUE(r.Ok());
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(TObjectStreamTest, ShortDataIsAnErrorThatSticks) {
  struct {
    std::string bytes;
    const char* what;
  } rows[] = {
      {"\x01"s, "half a word"},
      {"\x05"
       "abc"s,
       "a string shorter than its length byte"},
      {""s, "nothing at all"},
  };
  for (const auto& row : rows) {
    TObjectStream r(row.bytes);
    // For the second row this takes 05 and 'a' as the word, so ReadString then sees 'b' (98) as
    // its length with only one byte left.
    r.ReadWord();
    r.ReadString();
    EXPECT_EQ(r.Status(), TStreamStatus::ReadPastEnd) << row.what;
    // After an error every read gives zero and the status stays.
    EXPECT_EQ(r.ReadByte(), 0) << row.what;
    EXPECT_EQ(r.Status(), TStreamStatus::ReadPastEnd) << row.what;
  }
}

TEST_F(TObjectStreamTest, ABooleanByteIsTrueWhenNotZero) {
  TObjectStream flags("\x00\x01\x02\xFF"s);
  EXPECT_FALSE(flags.ReadBool());
  EXPECT_TRUE(flags.ReadBool());
  EXPECT_TRUE(flags.ReadBool());
  EXPECT_TRUE(flags.ReadBool());
  EXPECT_TRUE(flags.Ok());
}

TEST_F(TObjectStreamTest, ObjectsRoundTripByTypeWord) {
  TBag bag;
  auto p = std::make_unique<TPoint>();
  p->X = -3;
  p->Y = 70000;
  p->Label = "here";
  bag.Insert(std::move(p));
  bag.Insert(std::make_unique<TPoint>());

  TObjectStream w;
  w.Put(&bag);
  ASSERT_TRUE(w.Ok());
  // Type, count 2, limit 10, delta 5, then each point behind its type word.
  EXPECT_EQ(w.Bytes().substr(0, 8), "\x2A\x23\x02\x00\x0A\x00\x05\x00"s);
  // PointType 9001 is 0x2329, so the first item starts with 29 23 right after the 8-byte bag
  // header.
  EXPECT_EQ(w.Bytes().substr(8, 2), "\x29\x23"s);

  TObjectStream r(w.Bytes());
  std::unique_ptr<TObject> obj = r.Get();
  ASSERT_TRUE(r.Ok());
  // The cast succeeds only if the type word led Get to build a TBag and not a plain TCollection.
  auto* back = dynamic_cast<TBag*>(obj.get());
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->AtAs<TPoint>(0)->X, -3);
  EXPECT_EQ(back->AtAs<TPoint>(0)->Y, 70000);
  EXPECT_EQ(back->AtAs<TPoint>(0)->Label, "here");
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(TObjectStreamTest, DamagedStreamsGiveAnErrorAndNoObject) {
  TBag bag;
  bag.Insert(std::make_unique<TPoint>());
  TObjectStream w;
  w.Put(&bag);
  // 17 bytes: the 8-byte header, then 9 for a default point (type word 2, X 2, Y 4, empty label
  // 1). The edits below rely on these offsets.
  const std::string good = w.Bytes();

  std::string unknown = good;
  unknown[8] = '\x77';  // the item's type word names no registered type
  std::string negative = good;
  // The count bytes become 01 FF, which is 0xFF01, or -255 as a signed word.
  negative[3] = '\xFF';  // count -255
  std::string tooMany = good;
  tooMany[2] = '\x40';  // count 64 with the bytes of one item
  std::string nullItem = "\x2A\x23\x01\x00\x0A\x00\x05\x00\x00\x00"s;
  struct {
    std::string bytes;
    TStreamStatus status;
    const char* what;
  } rows[] = {
      {"\x34\x12"s, TStreamStatus::UnknownType, "an unregistered top-level type"},
      {unknown, TStreamStatus::UnknownType, "an unregistered item type"},
      {negative, TStreamStatus::BadData, "a negative count"},
      {tooMany, TStreamStatus::BadData, "a count larger than the bytes left"},
      {good.substr(0, good.size() - 1), TStreamStatus::ReadPastEnd, "cut inside the last item"},
      {good.substr(0, 5), TStreamStatus::ReadPastEnd, "cut inside the header"},
      {nullItem, TStreamStatus::BadData, "an empty slot where an item belongs"},
  };
  for (const auto& row : rows) {
    TObjectStream r(row.bytes);
    EXPECT_EQ(r.Get(), nullptr) << row.what;
    EXPECT_EQ(r.Status(), row.status) << row.what;
  }
  // A type word of 0 stands for a null object, which is valid at the top level. A null from Get is
  // thus no proof of failure; the status tells the two apart.
  TObjectStream none("\x00\x00"s);
  EXPECT_EQ(none.Get(), nullptr);
  EXPECT_TRUE(none.Ok());
}

TEST_F(TObjectStreamTest, DeepNestingIsRefusedBeforeTheStackSuffers) {
  auto nested = [](int depth) {
    std::string bytes;
    // A bag header with count 1, limit 1 and delta 1, whose single item is the next bag.
    for (int i = 0; i < depth; ++i) bytes += "\x2A\x23\x01\x00\x01\x00\x01\x00"s;
    bytes += "\x2A\x23\x00\x00\x00\x00\x00\x00"s;
    return bytes;
  };
  // The empty innermost bag adds a level, so this makes exactly MaxNesting bags, the deepest
  // nesting accepted.
  TObjectStream ok(nested(TObjectStream::MaxNesting - 1));
  EXPECT_NE(ok.Get(), nullptr);
  EXPECT_TRUE(ok.Ok());
  TObjectStream deep(nested(10000));
  EXPECT_EQ(deep.Get(), nullptr);
  EXPECT_EQ(deep.Status(), TStreamStatus::NestedTooDeep);
}

TEST_F(TObjectStreamTest, StringCollectionStoresBareStrings) {
  TStringCollection c(4, 2);
  c.Insert("b");
  c.Insert("a");
  TObjectStream w;
  c.Store(w);
  // Count 2, limit 4 and delta 2 come first, then each string behind its length byte with no type
  // word, and one closing zero byte.
  EXPECT_EQ(w.Bytes(),
            "\x02\x00\x04\x00\x02\x00\x01"
            "a\x01"
            "b\x00"s);
  TStringCollection back;
  TObjectStream r(w.Bytes());
  back.Load(r);
  ASSERT_TRUE(r.Ok());
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Text(1), "b");
  EXPECT_EQ(back.Limit(), 4);
  EXPECT_EQ(back.Delta(), 2);
}

TEST_F(TObjectStreamTest, WritingTooLongAStringFails) {
  TObjectStream w;
  // The length has to fit in one byte, so 255 is the longest string; with its length byte it takes
  // 256.
  w.WriteString(std::string(256, 'x'));
  EXPECT_EQ(w.Status(), TStreamStatus::StringTooLong);
  TObjectStream max;
  max.WriteString(std::string(255, 'x'));
  EXPECT_TRUE(max.Ok());
  EXPECT_EQ(max.Bytes().size(), 256u);
}

TEST_F(TObjectStreamTest, RegistrationMistakesAreProgrammerErrors) {
  RegisterTestTypes();  // again: harmless
  struct TOther : TObject {};
  auto noop = [](TObject&, TObjectStream&) {};
  auto noopWrite = [](const TObject&, TObjectStream&) {};
  // Number 9001 already belongs to TPoint.
  EXPECT_THROW(RegisterType<TOther>(PointType, noop, noopWrite), std::logic_error);
  // TPoint already has a number, and a second one is refused even though 9100 is free.
  EXPECT_THROW(RegisterType<TPoint>(9100, noop, noopWrite), std::logic_error);
  struct TUnregistered : TObject {};
  TUnregistered u;
  TObjectStream w;
  EXPECT_THROW(w.Put(&u), std::logic_error);
}

}  // namespace
