/*
 * Checks the functions that turn a composed article into the lines sent to the server. They take
 * their input as arguments, so each test is built on a table of rows, and the what text names the
 * failing row. Two rules run through the tables: no CR or LF survives inside a line, and over-long
 * text is cut to a limit, headers by dropping the rest and body text by going on in a further
 * line.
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

// The brackets make empty lines and trailing blanks visible in a failure message.
std::string Shown(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += "[" + l + "]";
  return s;
}

TEST(ArticleText, DateAndMessageIdComeFromOneClockReading) {
  struct {
    sys::TDateTime when;
    const char* zone;
    const char* date;
    const char* id;
    const char* what;
  } rows[] = {
      {{2026, 1, 3, 9, 5, 7},
       "EST",
       "Sat, 03 Jan 2026  09:05 EST",
       "<20260103090507.ada@pc.example.net>",
       "3 January 09:05:07: two-digit fields, no seconds in the date"},
      {{1993, 1, 5, 14, 3, 59},
       "EST",
       "Tue, 05 Jan 1993  14:03 EST",
       "<19930105140359.ada@pc.example.net>",
       "the example date"},
      {{2024, 2, 29, 23, 59, 0},
       "GMT",
       "Thu, 29 Feb 2024  23:59 GMT",
       "<20240229235900.ada@pc.example.net>",
       "a leap day"},
      {{2000, 12, 31, 0, 0, 0},
       "",
       "Sun, 31 Dec 2000  00:00 ",
       "<20001231000000.ada@pc.example.net>",
       "an empty time zone leaves the blank before it"},
  };
  for (const auto& row : rows) {
    // Both functions get the same time, so date and id cannot disagree. The id keeps the seconds
    // that the date drops: 14:03:59 appears as 14:03 in the one and as 140359 in the other.
    EXPECT_EQ(HeaderDate(row.when, row.zone), row.date) << row.what;
    EXPECT_EQ(LocalMessageId(row.when, "ada", "pc.example.net"), row.id) << row.what;
  }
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
  // CR and LF are each replaced by one blank, so a CR LF pair leaves two. The limit includes the
  // name: 9 characters of "Subject: " plus 246 of the value make 255.
  for (const auto& row : rows) EXPECT_EQ(HeaderLine(row.name, row.value), row.line) << row.what;
}

TEST(ArticleText, ReferencesPutTheParentFirstAndNeverCutAnId) {
  auto id = [](int n) { return "<" + std::to_string(1000000000 + n) + "@ex.example>"; };
  std::string many;
  for (int i = 0; i < 20; ++i) many += " " + id(i);
  struct {
    std::string parent;
    std::string references;
    std::string line;
    const char* what;
  } rows[] = {
      {"<p@x>", " <a@x> <b@x>", "References: <p@x>  <a@x> <b@x>", "two blanks between parent and the rest"},
      {"<p@x>", "", "References: <p@x> ", "no parent references: one trailing blank"},
      {"<p@x>", " <a@x>\r\nControl: cancel", "References: <p@x>  <a@x>  Control: cancel",
       "a line end cannot start a header"},
  };
  for (const auto& row : rows) EXPECT_EQ(ReferencesLine(row.parent, row.references), row.line) << row.what;

  // Each id has 23 characters, 24 with its blank, so 254 characters hold ten whole ids and a piece
  // of the eleventh. That broken one at the end of the input must not be sent either.
  const std::string longLine = ReferencesLine(id(99), many.substr(0, 254));
  EXPECT_LE(longLine.size(), MaxSentLine);
  EXPECT_EQ(longLine.rfind("References: " + id(99) + "  " + id(0), 0), 0u) << longLine;
  // Every id sent is whole.
  size_t at = std::string("References: ").size();
  while (at < longLine.size()) {
    const size_t end = std::min(longLine.find(' ', at), longLine.size());
    // Two blanks follow the parent, which gives an empty stretch between them; it is skipped and
    // not taken for an id.
    if (end > at) {
      EXPECT_TRUE(longLine[at] == '<' && longLine[end - 1] == '>') << longLine.substr(at, end - at);
    }
    at = end + 1;
  }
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
    // The span passes the first signatureLines entries of sig, so 0 means no signature and no
    // separator line. Pieces are measured before stuffing: a dot and 260 letters split after 255
    // characters, and the doubled dot makes the first line sent 256 long.
    const Lines sent = TextLines(row.text, std::span(sig.data(), static_cast<size_t>(row.signatureLines)));
    EXPECT_EQ(sent, row.sent) << row.what << ": " << Shown(sent);
  }
}

}  // namespace
