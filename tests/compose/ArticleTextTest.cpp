/*
 * Checks the last step before an article is sent, where header values and body text become single
 * lines. HeaderLine joins a name and a value into one line of bounded length, and TextLines splits
 * the body, doubles leading dots and appends the signature after an empty line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "compose/ArticleText.h"

using namespace compose;
using Lines = std::vector<std::string>;

namespace {

std::string Shown(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += "[" + l + "]";
  return s;
}

TEST(ArticleText, HeaderValuesNeverCarryALineEnd) {
  struct {
    const char* name;
    std::string value;
    std::string line;
    const char* what;
  } rows[] = {
      {"Subject: ", "Re: hello", "Subject: Re: hello", "an ordinary value"},
      {"Subject: ", "hi\r\nApproved: yes", "Subject: hi  Approved: yes", "CR LF cannot start a header"},
      {"Subject: ", "a\rb\nc", "Subject: a b c", "a lone CR or LF neither"},
      {"Organization: ", "", "Organization: ", "an empty value still gives the line"},
      {"Subject: ", std::string(300, 's'), "Subject: " + std::string(246, 's'), "cut to 255"},
  };
  // Each CR or LF turns into one blank, so a CR LF pair leaves two. The limit covers the name as
  // well: "Subject: " takes 9 characters and leaves 246 of the 300.
  for (const auto& row : rows) EXPECT_EQ(HeaderLine(row.name, row.value), row.line) << row.what;
}

TEST(ArticleText, TextGoesAsWrittenDotStuffedWithTheSignatureAfterAnEmptyLine) {
  const std::array<std::string, 3> sig{"-- ", ".sig", ""};
  const std::string longLine(300, 'x');
  struct {
    std::string text;
    int signatureLines;
    Lines sent;
    const char* what;
  } rows[] = {
      {"Hi\r\n\r\nBye\r\n", 0, {"Hi", "", "Bye"}, "the empty line between paragraphs is kept"},
      {"Hi\r\nBye", 0, {"Hi", "Bye"}, "the last line typed without Enter is sent"},
      {"Hi\r\n", 0, {"Hi"}, "nothing after the last line end: no extra line"},
      {"", 0, {}, "an empty body sends no line"},
      {"", 3, {"", "-- ", "..sig", ""}, "an empty body with a signature"},
      {".\r\n..\r\na.b\r\n", 0, {"..", "...", "a.b"}, "a leading dot is doubled, others stay"},
      {"Hi\r\n", 3, {"Hi", "", "-- ", "..sig", ""}, "separator, then every signature line, empty ones too"},
      {"a\nb\rc\r\n", 0, {"a", "b", "c"}, "a lone LF or CR ends a line too"},
      {"\r\n\r\n", 0, {"", ""}, "empty lines only"},
      {longLine, 0, {std::string(255, 'x'), std::string(45, 'x')}, "a long line is sent whole, in pieces"},
      {std::string(254, 'y') + "\xc3\xa9z",
       0,
       {std::string(254, 'y'), "\xc3\xa9z"},
       "a piece never ends inside a UTF-8 character"},
      {"." + std::string(260, 'd'),
       0,
       {".." + std::string(254, 'd'), std::string(6, 'd')},
       "a dotted long line loses nothing to its stuffing"},
  };
  for (const auto& row : rows) {
    // The span takes the first 0 or 3 signature lines. The 255 limit counts bytes before dot
    // stuffing: "." and 254 d's fill a piece, which goes out as 256 bytes, and 6 d's follow. With
    // 254 y's the two-byte character would straddle the limit, so the piece ends one byte early.
    const Lines sent = TextLines(row.text, std::span(sig.data(), static_cast<size_t>(row.signatureLines)));
    EXPECT_EQ(sent, row.sent) << row.what << ": " << Shown(sent);
  }
}

}  // namespace
