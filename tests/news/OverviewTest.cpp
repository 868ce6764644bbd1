/*
 * Feeds overview lines as literal strings to news::ParseOverviewLine, with no server or
 * connection. One table holds lines that must parse and the value expected in the fields it
 * compares, the other lines that must give no result at all. Both name the case on failure and
 * print the line through Shown, since the TABs and control bytes that decide the outcome would be
 * hard to see.
 */
#include <gtest/gtest.h>

#include <string>

#include "news/Overview.h"

namespace {

using namespace std::string_literals;

// The line with its fields shown, for a failure message.
std::string Shown(const std::string& line) {
  std::string text;
  for (char c : line) {
    // TAB is tested first because it is also below 32 and would otherwise print as <9>. The cast
    // below keeps bytes such as 0xE9 out of that branch where char is signed.
    if (c == '\t')
      text += "<TAB>";
    else if (static_cast<unsigned char>(c) < 32)
      text += "<" + std::to_string(static_cast<unsigned char>(c)) + ">";
    else
      text += c;
  }
  return text;
}

TEST(Overview, ReadsTheFieldsOfAGoodLine) {
  struct TCase {
    const char* What;
    std::string Line;
    int32_t Number;
    const char* Subject;
    const char* From;
    const char* MessageId;
    const char* References;
    // These defaults let a case stop after References when its line ends in 1 and 1 and has no
    // extra field.
    const char* Bytes = "1";
    const char* Lines = "1";
    const char* Extra = "";
  };
  // Extra is all that follows the eighth TAB, with later TABs kept: two extra fields, the first
  // empty, come back as "\tX-Y: z".
  const TCase cases[] = {
      {"INN's line with Xref",
       "3\tBig topic 003\tuser3@example.net (User Number 3)\tTue, 22 Dec 2026 10:43:34 -0000 (UTC)\t"
       "<big.3@x>\t\t587\t1\tXref: news.example.net ravlok.test.list.big:3",
       3, "Big topic 003", "user3@example.net (User Number 3)", "<big.3@x>", "", "587", "1",
       "Xref: news.example.net ravlok.test.list.big:3"},
      {"no extra field", "12\tRe: Hi\ta@b\tdate\t<c@d>\t<a@b> <b@c>\t100\t4", 12, "Re: Hi", "a@b", "<c@d>",
       "<a@b> <b@c>", "100", "4"},
      {"empty fields and empty counts", "7\t\t\t\t\t\t\t", 7, "", "", "", "", "", ""},
      {"an empty extra field and a second one", "7\ts\tf\td\t<m>\t\t1\t1\t\tX-Y: z", 7, "s", "f", "<m>", "",
       "1", "1", "\tX-Y: z"},
      {"the largest article number", "2147483647\ts\tf\td\t<m>\tr\t1\t1", 2147483647, "s", "f", "<m>", "r"},
      {"leading zeros", "007\ts\tf\td\t<m>\t\t1\t1", 7, "s", "f", "<m>", ""},
      {"bytes above 127 and other control characters stay", "9\t\xe9t\xe9\x1b[2J\tf\td\t<m>\t\t1\t1", 9,
       "\xe9t\xe9\x1b[2J", "f", "<m>", ""},
  };
  for (const TCase& c : cases) {
    const auto parsed = news::ParseOverviewLine(c.Line);
    // Must be an ASSERT, since the checks below dereference the result.
    ASSERT_TRUE(parsed) << c.What << ": " << Shown(c.Line);
    EXPECT_EQ(parsed->Number, c.Number) << c.What;
    // The digits are kept as sent: 007 gives Number 7 but NumberText "007".
    EXPECT_EQ(parsed->NumberText, c.Line.substr(0, c.Line.find('\t'))) << c.What;
    EXPECT_EQ(parsed->Subject, c.Subject) << c.What;
    EXPECT_EQ(parsed->From, c.From) << c.What;
    EXPECT_EQ(parsed->MessageId, c.MessageId) << c.What;
    EXPECT_EQ(parsed->References, c.References) << c.What;
    EXPECT_EQ(parsed->Bytes, c.Bytes) << c.What;
    EXPECT_EQ(parsed->Lines, c.Lines) << c.What;
    EXPECT_EQ(parsed->Extra, c.Extra) << c.What;
  }
}

TEST(Overview, DropsLinesThatAreNotOverview) {
  // Eight fields and no extra, so whatever a case appends after a TAB is the ninth.
  const std::string good = "5\ts\tf\td\t<m>\tr\t10\t2";
  struct TCase {
    const char* What;
    std::string Line;
  };
  // With a stray TAB in the subject, "r" lands where the byte count belongs. Eleven digits are
  // refused though their value is 1. The NUL cases need the s suffix, or the literal would end at
  // the NUL.
  const TCase cases[] = {
      {"empty", ""},
      {"the end of the reply", "."},
      {"an XHDR line", "5 subject"},
      {"one field missing", "5\ts\tf\td\t<m>\tr\t10"},
      {"only the number", "5"},
      {"an extra field that names no header", good + "\tjunk"},
      {"an extra field with a blank in the name", good + "\tX Y: z"},
      {"an extra field beginning with the colon", good + "\t: z"},
      {"a stray TAB in the subject shifts the counts", "5\ts\tt\tf\td\t<m>\tr\t10\t2"},
      {"CR in a field", "5\ts\rt\tf\td\t<m>\tr\t10\t2"},
      {"LF in a field", "5\ts\tf\nX\td\t<m>\tr\t10\t2"},
      {"NUL in a field", "5\ts\tf\td\t<m>\0\tr\t10\t2"s},
      {"NUL in an extra field", good + "\tXref: a\0b"s},
      {"number 0", "0\ts\tf\td\t<m>\tr\t10\t2"},
      {"number beyond 32 bits", "2147483648\ts\tf\td\t<m>\tr\t10\t2"},
      {"eleven digits", "00000000001\ts\tf\td\t<m>\tr\t10\t2"},
      {"a sign", "+5\ts\tf\td\t<m>\tr\t10\t2"},
      {"a negative number", "-5\ts\tf\td\t<m>\tr\t10\t2"},
      {"a blank before the number", " 5\ts\tf\td\t<m>\tr\t10\t2"},
      {"no number", "\ts\tf\td\t<m>\tr\t10\t2"},
      {"letters in the number", "5a\ts\tf\td\t<m>\tr\t10\t2"},
      {"a byte count that is not a number", "5\ts\tf\td\t<m>\tr\tten\t2"},
      {"a line count that is not a number", "5\ts\tf\td\t<m>\tr\t10\t-2"},
  };
  for (const TCase& c : cases)
    EXPECT_FALSE(news::ParseOverviewLine(c.Line)) << c.What << ": " << Shown(c.Line);
}

}  // namespace
