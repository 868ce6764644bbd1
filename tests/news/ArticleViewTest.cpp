/*
 * Checks the text functions behind the article view on literal strings, with no window or
 * connection. They cover which headers are shown, whether a body is flowed, how its lines are
 * joined, where header and body part, and how deeply a line is quoted. Inputs and expected texts
 * spell out their CRLF ends and blanks, because results are compared byte for byte and a trailing
 * blank decides whether a line is joined.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/ArticleView.h"

using namespace news;

namespace {

TEST(ArticleView, HeaderNamesComeFromACommaList) {
  // Blanks around a name are trimmed and the empty entry between the two commas is dropped, so
  // four entries give three names.
  EXPECT_EQ(HeaderNames("From, Subject ,,Date"), (std::vector<std::string>{"From", "Subject", "Date"}));
  EXPECT_EQ(HeaderNames(""), std::vector<std::string>{});
  EXPECT_EQ(HeaderNames(" , "), std::vector<std::string>{});
}

TEST(ArticleView, ShownHeadersFollowTheListWithTheirFoldedLines) {
  const std::string header =
      "Path: a!b\r\n"
      "subject: Hello\r\n"
      "From: Ann <ann@example.net>\r\n"
      "References: <1@x>\r\n"
      "  <2@x>\r\n"
      "Newsgroups: a.b\r\n";
  const std::vector<std::string> names{"From", "Subject", "References", "Organization"};
  struct {
    const char* what;
    std::vector<std::string> names;
    bool all;
    std::string shown;
  } rows[] = {
      // The list's order, names in any case, a folded line with its field,
      // a missing header left out.
      {"the list", names, false,
       "From: Ann <ann@example.net>\r\nsubject: Hello\r\nReferences: <1@x>\r\n  <2@x>\r\n"},
      {"all headers", names, true, header},
      {"an empty list shows everything", {}, false, header},
      {"no header named", {"Xref"}, false, ""},
  };
  // An empty list means no choice was made and shows everything, while a list that matches no
  // field shows nothing; the last two rows keep these cases apart.
  for (const auto& row : rows) EXPECT_EQ(ShownHeader(header, row.names, row.all), row.shown) << row.what;
}

// The parameter counts only in a Content-Type field whose type is text/plain: the text/html row
// and the Subject row both carry format=flowed and still give false.
TEST(ArticleView, FlowedFormatIsReadFromContentType) {
  struct {
    std::string header;
    bool flowed;
    bool delSp;
  } rows[] = {
      {"Content-Type: text/plain; format=flowed\r\n", true, false},
      {"content-type: TEXT/PLAIN; charset=utf-8; Format=\"flowed\"; DelSp=Yes\r\n", true, true},
      {"Content-Type: text/plain;\r\n  format=flowed; delsp=yes\r\n", true, true},  // folded
      {"Content-Type: text/plain; format=fixed\r\n", false, false},
      {"Content-Type: text/html; format=flowed\r\n", false, false},
      {"Subject: format=flowed\r\n", false, false},
      {"", false, false},
  };
  for (const auto& row : rows) {
    const TFlowedFormat f = FlowedFormatOf(row.header);
    EXPECT_EQ(f.Flowed, row.flowed) << row.header;
    EXPECT_EQ(f.DelSp, row.delSp) << row.header;
  }
}

TEST(ArticleView, FlowedBodiesJoinTheirParagraphs) {
  // The expected text of the DelSp row is two literals because a hex escape swallows every hex
  // digit after it: written together, the d of "dich" would become part of \x9F.
  struct {
    const char* what;
    std::string body;
    bool delSp;
    std::string joined;
  } rows[] = {
      {"soft breaks join, a hard one ends the paragraph", "one two \r\nthree\r\nnext\r\n", false,
       "one two three\r\nnext\r\n"},
      {"DelSp drops the blank before a soft break", "Gr\xC3\xBC\xC3\x9F \r\ndich\r\n", true,
       "Gr\xC3\xBC\xC3\x9F"
       "dich\r\n"},
      {"quoted paragraphs join at their depth", ">> a \r\n>> b\r\n> c \r\n> d\r\ne\r\n", false,
       ">> a b\r\n> c d\r\ne\r\n"},
      {"a change of depth ends a paragraph", "> a \r\nb\r\n", false, "> a \r\nb\r\n"},
      {"space-stuffing goes", "  From me\r\n> x\r\n", false, " From me\r\n> x\r\n"},
      {"the signature separator is never joined", "text\r\n-- \r\nAnn\r\n", false, "text\r\n-- \r\nAnn\r\n"},
      {"an empty quoted line stays", ">\r\n", false, ">\r\n"},
      {"a soft break at the end is kept as a line", "last \r\n", false, "last \r\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(JoinFlowed(row.body, row.delSp), row.joined) << row.what;
}

TEST(ArticleView, QuotableArticleJoinsOnlyAFlowedBody) {
  const std::string fixed = "Subject: s\r\n\r\na \r\nb\r\n";
  // Without format=flowed the blank after "a" is ordinary text, so the article must come back
  // unchanged.
  EXPECT_EQ(QuotableArticle(fixed), fixed);
  EXPECT_EQ(QuotableArticle("Content-Type: text/plain; format=flowed\r\n\r\na \r\nb\r\n"),
            "Content-Type: text/plain; format=flowed\r\n\r\na b\r\n");
}

// The empty line belongs to neither part, and the header keeps the CRLF of its last field. Without
// an empty line the whole text is header.
TEST(ArticleView, SplitFindsTheEmptyLine) {
  TArticleSplit s = SplitArticle("A: 1\r\nB: 2\r\n\r\nbody\r\n");
  EXPECT_EQ(s.Header, "A: 1\r\nB: 2\r\n");
  EXPECT_EQ(s.Body, "body\r\n");
  s = SplitArticle("\r\nbody\r\n");
  EXPECT_EQ(s.Header, "");
  EXPECT_EQ(s.Body, "body\r\n");
  s = SplitArticle("A: 1\r\n");
  EXPECT_EQ(s.Header, "A: 1\r\n");
  EXPECT_EQ(s.Body, "");
}

// Counting stops at the first character that is neither a mark nor a blank, which is why "a > b"
// has depth 0.
TEST(ArticleView, QuoteDepthCountsMarksWithBlanksBetween) {
  struct {
    const char* line;
    int depth;
  } rows[] = {{"plain", 0},         {"> one", 1}, {"> > two", 2}, {">> two", 2},
              {" > lead blank", 1}, {"a > b", 0}, {"", 0},        {">", 1}};
  for (const auto& row : rows) EXPECT_EQ(QuoteDepth(row.line), row.depth) << row.line;
}

}  // namespace
