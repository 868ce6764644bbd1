#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "news/ArticleRec.h"
#include "news/PackedText.h"

// The one-pointer strings a listed article keeps its texts in.
namespace {

using news::TPackedText;

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(PackedText, EveryLengthComesBackAsItWasOnEitherSideOfTheShortForm) {
  // 254 is the longest held with a one-byte length, 255 the shortest with
  // four; bytes of any value, NUL and 255 among them, are kept.
  for (size_t n :
       {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{254}, size_t{255}, size_t{256}, size_t{70000}}) {
    SCOPED_TRACE(n);
    std::string text = Pattern(n);
    if (n > 2) {
      text[1] = '\0';
      text[2] = '\xff';
    }
    TPackedText packed(text);
    EXPECT_EQ(packed.size(), n);
    EXPECT_EQ(packed.empty(), n == 0);
    EXPECT_EQ(std::string_view(packed), text);
    EXPECT_EQ(packed.str(), text);
    const TPackedText copy = packed;
    EXPECT_EQ(copy, packed);
    TPackedText moved = std::move(packed);
    EXPECT_EQ(moved, text);
    EXPECT_TRUE(packed.empty());  // NOLINT: a moved-from text is empty
    moved = std::string_view(copy).substr(0, n / 2);
    EXPECT_EQ(moved, text.substr(0, n / 2));
  }
}

TEST(PackedText, AssigningAPieceOfItselfKeepsThePiece) {
  TPackedText t(Pattern(300));
  t = std::string_view(t).substr(10, 260);
  EXPECT_EQ(t, Pattern(300).substr(10, 260));
  t = std::string_view(t).substr(5, 20);
  EXPECT_EQ(t, Pattern(300).substr(15, 20));
  t = t;  // NOLINT: self-assignment is harmless
  EXPECT_EQ(t, Pattern(300).substr(15, 20));
  t = "";
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.data()[0], '\0') << "an empty one reads as the empty string";
}

TEST(PackedText, PiecesJoinIntoOneText) {
  TPackedText t(std::string("old"));
  t.AssignJoined({"Subject", "\t", "", "\t", "From"});
  EXPECT_EQ(t, "Subject\t\tFrom");
  const std::string longer(300, 'x');
  t.AssignJoined({longer, "|", std::string_view(t)});
  EXPECT_EQ(t, longer + "|Subject\t\tFrom") << "a piece of itself, across the long form";
  t.AssignJoined({"", ""});
  EXPECT_TRUE(t.empty());
}

TEST(PackedText, ALodgedTextReadsItsOwnersBytesAndAnyCopyOrNewValueHasItsOwn) {
  // Either side of the one-byte length, and an odd length that needs a
  // byte of padding before the next text.
  for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{254}, size_t{255}, size_t{300}}) {
    SCOPED_TRACE(n);
    const std::string text = Pattern(n), behind = Pattern(7);
    const size_t room = TPackedText::LodgingFor({text});
    EXPECT_EQ(room % 2, 0u);
    EXPECT_GE(room, n);
    auto storage = std::make_unique<char[]>(room + TPackedText::LodgingFor({behind}));
    TPackedText first, second;
    char* next = first.LodgeAt(storage.get(), {text});
    EXPECT_EQ(next, storage.get() + room);
    second.LodgeAt(next, {behind});
    EXPECT_EQ(first, text) << "the text behind it did not write over it";
    EXPECT_EQ(second, behind);
    EXPECT_EQ(first.empty(), n == 0);

    TPackedText copied = first;
    TPackedText moved = std::move(second);
    TPackedText setAgain;
    setAgain.LodgeAt(next, {behind});
    setAgain = "again";
    if (n) {
      first.SetAt(0, '*');
      EXPECT_NE(std::string_view(storage.get(), room).find('*'), std::string_view::npos)
          << "a mark is set in the owner's bytes";
    }
    storage.reset();
    // Read after the owner's bytes are gone: each has a block of its own.
    EXPECT_EQ(copied, text);
    EXPECT_EQ(moved, behind);
    EXPECT_TRUE(second.empty());  // NOLINT: a moved-from text is empty
    EXPECT_EQ(setAgain, "again");
  }
}

TEST(PackedText, ReadsAndJoinsLikeAString) {
  TPackedText t(std::string(" 12 Re: x"));
  EXPECT_EQ(t.find(' ', 1), 3u);
  EXPECT_EQ(t.substr(4), "Re: x");
  EXPECT_EQ(t.front(), ' ');
  EXPECT_EQ(t.back(), 'x');
  EXPECT_EQ("[" + t + "]", "[ 12 Re: x]");
  EXPECT_EQ(std::string("<") + t, "< 12 Re: x");
  EXPECT_EQ(t + std::string(">"), " 12 Re: x>");
  std::string s = t;
  s += t;
  EXPECT_EQ(s, " 12 Re: x 12 Re: x");
  std::ostringstream out;
  out << t;
  EXPECT_EQ(out.str(), " 12 Re: x");
  t.SetAt(0, '*');
  EXPECT_EQ(t, "*12 Re: x");
  EXPECT_TRUE(TPackedText(std::string("a")) < TPackedText(std::string("b")));
}

TEST(PackedText, AListedArticleSpendsAPointerPerTextBesidesItsNumbers) {
  // Six texts of one pointer each, the number, depth and score beside them:
  // a std::string apiece would take 192 bytes before any text.
  EXPECT_LE(sizeof(news::TArticleRec), 80u);
  news::TArticleRec a(7, " 7 Subject", "", "Subject");
  EXPECT_EQ(a.Author, "?");
  a.SetRead(true);
  EXPECT_EQ(a.ListText, "*7 Subject");
  EXPECT_TRUE(a.IsRead());
}

}  // namespace
