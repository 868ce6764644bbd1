#include <gtest/gtest.h>

#include "news/ReplyText.h"

namespace {

TEST(ReplyText, NextNumberReadsBlankSeparatedNumbers) {
  struct TCase {
    const char* Text;
    size_t Start;
    std::vector<int32_t> Numbers;  // successive calls
    size_t End;                    // Position after the last call
  };
  const TCase Cases[] = {
      {"211 1234 3000 4233 misc.test", 0, {211, 1234, 3000, 4233}, 18},  // a GROUP reply
      {"211 1234 3000 4233", 3, {1234, 3000, 4233, -1}, 18},             // past the end: -1
      {"   42", 0, {42}, 5},                                             // leading blanks skipped
      {"12ab 7", 0, {-1, 7}, 6},                                         // a word that is not a number
      {"-5 +6", 0, {-5, 6}, 5},                                          // signs
      {"2147483647 2147483648", 0, {2147483647, -1}, 21},                // beyond 32 bits
      {"", 0, {-1}, 0},
      {"411 no such group", 0, {411, -1}, 6},
  };
  for (const TCase& C : Cases) {
    size_t Position = C.Start;
    std::vector<int32_t> Got;
    for (size_t I = 0; I < C.Numbers.size(); ++I) Got.push_back(news::NextNumber(C.Text, Position));
    EXPECT_EQ(Got, C.Numbers) << C.Text;
    EXPECT_EQ(Position, C.End) << C.Text;
  }
}

TEST(ReplyText, TrimLeadingRemovesBlanksAndControlCharacters) {
  struct TCase {
    std::string Text, Expected;
  };
  const TCase Cases[] = {
      {"  \t\r\x01Subject: x", "Subject: x"},
      {"no change ", "no change "},  // trailing blanks stay
      {" \t \x1f", ""},              // only such characters: empty
      {"", ""},
      {"\x7f"
       "x",
       "\x7f"
       "x"},  // 127 is above 32 and stays
  };
  for (TCase C : Cases) {
    std::string Text = C.Text;
    news::TrimLeading(Text);
    EXPECT_EQ(Text, C.Expected) << C.Text;
  }
}

}  // namespace
