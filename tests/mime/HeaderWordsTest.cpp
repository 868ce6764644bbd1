/*
 * Checks header text in both directions. DecodeHeader turns encoded words and raw 8-bit text into
 * UTF-8, and leaves malformed words as they stand. FoldedHeader and EncodeWords do the reverse for
 * sending, and the folding test feeds the lines back through DecodeHeader to get the original
 * value. EncodedWordsIn picks the words out of a line so that their length can be checked apart
 * from the line's.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/Charset.h"
#include "mime/HeaderWords.h"

namespace {

using mime::DecodeHeader;

TEST(HeaderWords, EncodedWordsAreDecoded) {
  struct Row {
    const char* What;
    std::string Value;
    std::string Want;
  };
  // Bytes of adjacent words in one charset must be joined before conversion: E2 82 and AC are each
  // invalid alone but together make the euro sign. Base64 has to be decoded word by word first,
  // since padding ends each word. A CR LF that was encoded gives two blanks, so decoded text
  // cannot begin a new header line, while a real fold gives one.
  const Row rows[] = {
      {"plain ASCII comes back as it is", "Re: lunch\ton Friday", "Re: lunch\ton Friday"},
      {"Q encoding", "=?UTF-8?Q?caf=C3=A9_au_lait?=", "caf\xC3\xA9 au lait"},
      {"B encoding", "=?UTF-8?B?Y2Fmw6k=?=", "caf\xC3\xA9"},
      {"lower-case markers", "=?utf-8?q?caf=c3=a9?=", "caf\xC3\xA9"},
      {"Latin-1 word", "=?ISO-8859-1?Q?Andr=E9?= Martin", "Andr\xC3\xA9 Martin"},
      {"KOI8-R word", "=?koi8-r?B?8NLJ18XU?=", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"blank between adjacent words is dropped", "=?UTF-8?Q?a?= =?UTF-8?Q?b?=", "ab"},
      {"a character split across two adjacent words",
       "=?UTF-8?Q?=E2=82?=\r\n =?UTF-8?Q?=AC?=", "\xE2\x82\xAC"},
      {"adjacent B words of one charset, padded",
       "=?UTF-8?B?YQ==?= =?UTF-8?B?YWI=?=\r\n =?UTF-8?B?w6k=?=", "aab\xC3\xA9"},
      {"a character split across two B words", "=?UTF-8?B?4oI=?= =?UTF-8?B?rA==?=", "\xE2\x82\xAC"},
      {"blank between a word and text stays", "=?UTF-8?Q?caf=C3=A9?= noir", "caf\xC3\xA9 noir"},
      {"language tag", "=?UTF-8*fr?Q?caf=C3=A9?=", "caf\xC3\xA9"},
      {"malformed: no end", "=?UTF-8?Q?caf=C3=A9", "=?UTF-8?Q?caf=C3=A9"},
      {"malformed: unknown encoding letter", "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?="},
      {"malformed: no charset", "=??Q?abc?=", "=??Q?abc?="},
      {"raw Latin-1 header text", "Andr\xE9", "Andr\xC3\xA9"},
      {"raw UTF-8 header text", "Andr\xC3\xA9", "Andr\xC3\xA9"},
      {"decoded line breaks become blanks", "=?UTF-8?Q?a=0D=0AFrom:_x?=", "a  From: x"},
      {"a fold becomes a blank", "caf\xC3\xA9\r\n au lait", "caf\xC3\xA9 au lait"},
      {"decoded escape stays for the screen to show as a glyph", "=?UTF-8?B?G1sySg==?=", "\x1B[2J"},
      {"NUL in raw text", std::string("a\0\xC3\xA9", 4), "a\xEF\xBF\xBD\xC3\xA9"},
  };
  for (const Row& r : rows) {
    const std::string got = DecodeHeader(r.Value);
    EXPECT_EQ(got, r.Want) << r.What;
    EXPECT_TRUE(mime::IsUtf8(got)) << r.What;
  }
}

}  // namespace

namespace {

// Every "=?...?=" in a line.
std::vector<std::string> EncodedWordsIn(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find("=?", at)) != std::string::npos) {
    // The charset and the encoding letter end in "?" too: the word ends
    // at the "?=" after the third question mark.
    const size_t second = line.find('?', at + 2);
    // A mark that is not found is passed on as npos, so one test of end covers a word broken off
    // at any point.
    const size_t third = second == std::string::npos ? second : line.find('?', second + 1);
    // The search must start past the third mark: in =?UTF-8?Q?=C3=A9?= the first "?=" is the one
    // before C3, not the end of the word.
    const size_t end = third == std::string::npos ? third : line.find("?=", third + 1);
    if (end == std::string::npos) break;
    words.push_back(line.substr(at, end + 2 - at));
    // Going on after the closing "?=" keeps its "=" from being read as the start of another word.
    at = end + 2;
  }
  return words;
}

TEST(HeaderWords, TextThatIsNotAsciiIsSentAsEncodedWordsWithinTheLineLimits) {
  struct Row {
    const char* What;
    std::string Value;
  };
  const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  std::string longCjk;
  // Twelve times 9 bytes is 108 bytes, or 144 characters in base64, more than the 75 that RFC 2047
  // allows one encoded word. The run has no blank inside, so it has to be split between
  // characters.
  for (int i = 0; i < 12; ++i) longCjk += cjk;
  // Some literals are broken after \xA9 because the next letter is an "e", which the compiler
  // would take as another hex digit.
  const Row rows[] = {
      {"one accented word", "Re: caf\xC3\xA9"},
      {"accented words with ASCII between",
       "Re: Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
       "e and caf\xC3\xA9 au lait for the lunch on Friday"},
      {"a long run of CJK without blanks", "Re: " + longCjk},
      {"blanks inside a run are kept", "\xC3\xA9  \xC3\xA9"},
      {"a long line of accented words",
       "Les \xC3\xA9l\xC3\xA8ves \xC3\xA9tudient l'\xC3\xA9volution des \xC3\xA9toiles et des "
       "pl\xC3\xA8nes tr\xC3\xA8s \xC3\xA9loign\xC3\xA9"
       "es pendant l'\xC3\xA9t\xC3\xA9"},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> lines = mime::FoldedHeader("Subject: ", r.Value);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_TRUE(mime::IsAscii(line)) << r.What << ": " << line;
      EXPECT_LE(line.size(), mime::FoldWidth) << r.What << ": " << line;
      for (const std::string& word : EncodedWordsIn(line))
        EXPECT_LE(word.size(), mime::MaxEncodedWord) << r.What << ": " << word;
      // Lines come without their ends, so CR LF is put back here; the blank that starts a
      // continuation line is already in it.
      joined += (joined.empty() ? "" : "\r\n") + line;
    }
    EXPECT_EQ(lines.front().substr(0, 9), "Subject: ") << r.What;
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i][0], ' ') << r.What;
    // The 9 characters dropped are "Subject: ", which is not part of the value.
    EXPECT_EQ(DecodeHeader(joined.substr(9)), r.Value) << r.What << ": " << joined;
  }
}

TEST(HeaderWords, AsciiHeaderLinesGoAsTheyAre) {
  const std::string value(200, 'x');
  const std::vector<std::string> lines = mime::FoldedHeader("Subject: ", value);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Subject: " + value);
  // The words that need it are encoded, the rest stays readable.
  EXPECT_EQ(mime::EncodeWords("Jos\xC3\xA9 (x)"), "=?UTF-8?Q?Jos=C3=A9?= (x)");
  // The two names share one word, with "_" for the blank, because a decoder drops a blank between
  // adjacent encoded words.
  EXPECT_EQ(mime::EncodeWords("Dr. Jos\xC3\xA9 M\xC3\xBCller"), "Dr. =?UTF-8?Q?Jos=C3=A9_M=C3=BCller?=");
}

}  // namespace
