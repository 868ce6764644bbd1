#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "news/ArticleFetch.h"
#include "news/ReplyText.h"

// The pure pieces of the article fetch: which numbers are asked for, and
// what a subject and a From line turn into.
namespace {

using config::TReadRange;
using news::TRequestRange;
using TRanges = std::array<TReadRange, config::ReadRangeCount>;

TRanges Ranges(std::initializer_list<TReadRange> InUse) {
  TRanges R;
  R.fill(config::EmptyRange);
  size_t I = 0;
  for (const TReadRange& Range : InUse) R[I++] = Range;
  return R;
}

std::string Show(const std::vector<TRequestRange>& List) {
  std::string S;
  for (const TRequestRange& R : List)
    S += std::to_string(R.Start) + std::string("-") + std::to_string(R.End) + " ";
  return S;
}

TEST(RequestList, SpansBetweenReadRangesCarryShortGapsAndSplitByTheLimit) {
  struct TCase {
    TRanges Read;
    int32_t Low, High, Limit;
    std::string Expected;
  };
  const TCase Cases[] = {
      // Everything up to 300 read: one request for the rest.
      {Ranges({{1, 300}}), 1, 350, 32767, "301-350 "},
      // Nothing read and no limit: one request over the whole group.
      {Ranges({}), 1, 350, 32767, "1-350 "},
      // The gap 101..119 is too short for a request of its own: carried over
      // the next read range into the one request 101-500.
      {Ranges({{1, 100}, {120, 200}}), 1, 500, 32767, "101-500 "},
      // A gap of 27 numbers (N - J = 26) is a request of its own.
      {Ranges({{1, 100}, {128, 200}}), 1, 500, 32767, "101-127 201-500 "},
      // A gap of 26 numbers (N - J = 25) is still carried.
      {Ranges({{1, 100}, {127, 200}}), 1, 500, 32767, "101-500 "},
      // MaxArticles 50 over an unread span of 120 numbers from 101.
      {Ranges({{1, 100}}), 1, 220, 50, "101-150 151-200 201-220 "},
      // A span that is a multiple of the limit ends in a piece of one number.
      {Ranges({}), 1, 101, 50, "1-50 51-100 101-101 "},
      // A read range wholly below Low moves the span's start down with it.
      {Ranges({{1, 50}}), 100, 300, 32767, "51-300 "},
      // Read to the end: nothing to ask.
      {Ranges({{1, 350}}), 1, 350, 32767, ""},
      // An empty group as INN reports it (first above last).
      {Ranges({}), 3001, 3000, 32767, ""},
      // A negative limit splits nothing (and lists nothing, see the fetch).
      {Ranges({}), 1, 100, -5, "1-100 "},
      // The last read range reaches past High: nothing after it.
      {Ranges({{1, 100}, {300, 400}}), 1, 350, 32767, "101-299 "},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Show(news::BuildRequestList(C.Read, C.Low, C.High, C.Limit)), C.Expected)
        << C.Low << "->" << C.High << " limit " << C.Limit;
  }
}

TEST(RequestList, NeverMoreThanFiftyRequestsTheLastReachingTheEnd) {
  // A limit of 1 would make 100 pieces.
  std::vector<TRequestRange> List = news::BuildRequestList(Ranges({}), 1, 100, 1);
  ASSERT_EQ(List.size(), 50u);
  EXPECT_EQ(List[48], (TRequestRange{49, 49}));
  EXPECT_EQ(List[49], (TRequestRange{50, 100}));

  // Twenty read ranges with long gaps between them, each split in five:
  // the fiftieth request takes the rest of its span and no span follows.
  TRanges Read;
  for (int I = 0; I < 20; ++I) Read[static_cast<size_t>(I)] = {I * 1000 + 501, I * 1000 + 1000};
  List = news::BuildRequestList(Read, 1, 30000, 100);
  ASSERT_EQ(List.size(), 50u);
  EXPECT_EQ(List[49].End, 10500) << Show(List);
  EXPECT_EQ(List[0], (TRequestRange{1, 100}));
}

TEST(RequestList, NumbersAtTheEdgeOfThirtyTwoBitsDoNotOverflow) {
  const int32_t Top = 2147483647;
  std::vector<TRequestRange> List = news::BuildRequestList(Ranges({{1, Top}}), 1, Top, 32767);
  EXPECT_EQ(Show(List), "") << "all read";
  List = news::BuildRequestList(Ranges({{1, Top - 100}}), 1, Top, 32767);
  EXPECT_EQ(Show(List), "2147483548-2147483647 ");
}

TEST(ArticleRead, OnlyRangesInUseMatch) {
  const TRanges Read = Ranges({{1, 100}, {120, 120}});
  struct TCase {
    int32_t N;
    bool Read;
  };
  for (const TCase& C :
       {TCase{1, true}, {100, true}, {101, false}, {120, true}, {0, false}, {2147483647, false}, {-1, false}})
    EXPECT_EQ(news::IsArticleRead(Read, C.N), C.Read) << C.N;
}

TEST(ArticleText, StripReplyRemovesOneLeadingPrefixOnly) {
  struct TCase {
    std::string Subject, Base;
  };
  const TCase Cases[] = {
      {"Re: Hello", "Hello"},
      {"RE: Hello", "Hello"},          // upper case
      {"rE: Hello", "Hello"},          // any mix
      {"Re: Re: Hello", "Re: Hello"},  // only one prefix goes
      {"Re:Hello", "Re:Hello"},        // no blank after the colon
      {"Re: ", "Re: "},                // exactly four characters
      {"Re: x", "x"},                  // one more character is enough
      {"Re:", "Re:"},
      {"Hello", "Hello"},
      {"", ""},
      {"Réponse", "Réponse"},
      {std::string(80, 'x'), std::string(75, 'x')},  // cut to 75
      {"Re: " + std::string(80, 'y'), std::string(71, 'y')},
  };
  for (const TCase& C : Cases) EXPECT_EQ(news::StripReply(C.Subject), C.Base) << C.Subject;
}

TEST(ArticleText, ExtractAuthorTakesTheCommentOrTheAddress) {
  struct TCase {
    std::string Line, Author;
  };
  const TCase Cases[] = {
      // An address followed by a name in parentheses gives the name.
      {"From: ann@example.net (Ann Reader)", "Ann Reader"},
      // A name followed by an address in angle brackets: the whole text, cut.
      {"From: Bob Poster <bob@example.net>", "Bob Poster <bob@example.n"},
      // A bare address.
      {"From: carol@example.net", "carol@example.net"},
      // Empty parentheses: the address with them.
      {"From: dave@example.net ()", "dave@example.net ()"},
      // No closing parenthesis: the rest of the line.
      {"From: eve@example.net (Eve Unclosed", "Eve Unclosed"},
      // The comment is cut to 25 characters, then trimmed.
      {"From: x@y (A very long name that goes on and on)", "A very long name that goe"},
      {"From: x@y (   Spaced)", "Spaced"},
      // An empty name becomes one blank.
      {"From: ", "?"},
      {"From:  ", " "},
      {"From: x@y ( )", " "},
      // A "(" at the very end is no comment.
      {"From: x@y (", "x@y ("},
      // The upper-cased form of the HEAD fallback.
      {"FROM: Frank <f@example.net>", "Frank <f@example.net>"},
      // Leading control characters go too.
      {"From: \x01\x02name@host", "name@host"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(news::ExtractAuthor(C.Line), C.Author) << C.Line;
}

TEST(ArticleText, NextNumberReadsAGroupReplyFromItsFifthCharacter) {
  const std::string Reply = "211 3 1 3";
  size_t Position = 4;
  EXPECT_EQ(news::NextNumber(Reply, Position), 3);
  EXPECT_EQ(news::NextNumber(Reply, Position), 1);
  EXPECT_EQ(news::NextNumber(Reply, Position), 3) << "the last number also when it ends the line";
  EXPECT_EQ(news::NextNumber(Reply, Position), -1);
  size_t Blanks = 0;
  EXPECT_EQ(news::NextNumber("     ", Blanks), -1);
}

}  // namespace
