/*
 * Lists a group of twelve articles with encoded, raw and over-long headers and compares each
 * record with a table of decoded texts. RowOf finds the table row by article number, and
 * ExpectDecoded checks the whole list, so the XHDR and HEAD ways are held to the same results. The
 * other tests look at thread order, at the author column on the screen, and at the bytes kept when
 * the text mode is not UTF-8.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ArticleListFixture.h"
#include "support/TextModeGuard.h"
#include "ui/core/Glyphs.h"

// The article list over articles as today's news software writes them:
// encoded words and raw 8-bit text in Subject and From, shown decoded under
// a UTF-8 locale and cut by characters; bytes as they came otherwise.
namespace {

using articletest::TPeerReader;
using testing_support::TTextModeGuard;

const char* const MimeGroup = "ravlok.peer.mime";

std::string Cjk81() {
  std::string s;
  // Three characters of three bytes each, 27 times: 81 characters in 243 bytes, so a cut by bytes
  // and a cut by characters give different results.
  for (int i = 0; i < 27; ++i) s += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
  return s;
}

// "déjà vu " ten times: 80 characters, two of each eight in two bytes.
std::string DejaVu() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += "d\xC3\xA9j\xC3\xA0 vu ";
  return s;
}

// The first n characters of UTF-8 text without combining marks.
std::string Prefix(const std::string& text, size_t n) {
  // Continuation bytes have 10 as their top bits and are not counted. The loop stops at the first
  // byte of character n, so the cut falls between characters: for "déjà" and 2 it stops at byte 3
  // and returns "dé". Shorter text comes back whole.
  size_t at = 0;
  for (size_t chars = 0; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == n) break;
  return text.substr(0, at);
}

// Subject and BaseSubject are cut separately. The list line of 75 characters includes mark, number
// and blank, while the base subject has 75 to itself, so a long subject is longer there.
struct Row {
  int32_t Number;
  const char* What;
  std::string Subject;  // as listed, after "N "
  std::string Author;
  std::string BaseSubject;
};

// Literals are split after an escape such as \x9C where the next letter is a hex digit, like the
// "b" of "ber"; otherwise the compiler would read it as part of the escape.
std::vector<Row> Rows() {
  return {
      {1, "Q-encoded Latin-1 subject and name", "Caf\xC3\xA9 cr\xC3\xA8me",
       "Andr\xC3\xA9 <andre@example.net>", "Caf\xC3\xA9 cr\xC3\xA8me"},
      {2, "B-encoded UTF-8 subject, encoded name in the comment",
       "\xC3\x9C"
       "ber die Br\xC3\xBC"
       "cke",
       "Brigitte M\xC3\xBCller",
       "\xC3\x9C"
       "ber die Br\xC3\xBC"
       "cke"},
      {3, "a character split across two adjacent words, folded",
       "Re: Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xC3\xBC\xC3\x9F",
       "Gr\xC3\xBC\xC3\x9F"
       "e"},
      {4, "a malformed word is shown as written", "=?UTF-8?Q?unterminated word", "Plain Name",
       "=?UTF-8?Q?unterminated word"},
      {5, "raw Latin-1 subject, raw UTF-8 name", "Caf\xC3\xA9 au lait",
       "Ren\xC3\xA9"
       "e",
       "Caf\xC3\xA9 au lait"},
      {6, "raw CJK subject", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6",
       "cjk@example.net", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6"},
      {7, "a combining accent", "Cafe\xCC\x81 noir", "Mark", "Cafe\xCC\x81 noir"},
      // The list line is 75 characters: mark, "8", blank and 72 of the 80.
      {8, "a long subject is cut by characters", Prefix(DejaVu(), 72), "Long", Prefix(DejaVu(), 75)},
      {9, "a decoded escape is kept for the screen to show as a glyph", "\x1B[2JClear", "Esc",
       "\x1B[2JClear"},
      {10, "a reply threads with its decoded original",
       "Re: \xC3\x9C"
       "ber die Br\xC3\xBC"
       "cke",
       "Reply",
       "\xC3\x9C"
       "ber die Br\xC3\xBC"
       "cke"},
      // The list line is 75 characters: mark, "11", blank and 71 of the 81.
      {11, "a long subject in folded encoded words", Prefix(Cjk81(), 71), "Folded", Prefix(Cjk81(), 75)},
      {12, "a line longer than the line reader's is one article, not two", std::string(71, 'x'), "Long Line",
       std::string(75, 'x')},
  };
}

const Row* RowOf(int32_t n) {
  // Static, so the table is built once and the pointers handed out stay valid after the call.
  static const std::vector<Row> rows = Rows();
  for (const Row& r : rows)
    if (r.Number == n) return &r;
  return nullptr;
}

void ExpectDecoded(const articletest::TReaderApp& A, const char* how, int count) {
  ASSERT_TRUE(A.State().Reading.Articles) << how;
  // A long header line taken for two articles, or a folded one dropped, would change the count.
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(A.State().Reading.Articles->Count(), count) << how;
  for (int i = 0; i < A.State().Reading.Articles->Count(); ++i) {
    const news::TArticleRec* a = A.State().Reading.Articles->Article(i);
    const Row* r = RowOf(a->Number);
    // A number without a table row must stop here, before r is used.
    ASSERT_NE(r, nullptr) << how;
    EXPECT_EQ(a->ListText, " " + std::to_string(a->Number) + " " + r->Subject) << how << ": " << r->What;
    EXPECT_EQ(a->Author, r->Author) << how << ": " << r->What;
    EXPECT_EQ(a->BaseSubject, r->BaseSubject) << how << ": " << r->What;
  }
}

TEST(ArticleListMime, SubjectsAndNamesAreDecodedAndCutByCharacters) {
  TPeerReader R("articles", {{MimeGroup, {}}});
  ASSERT_TRUE(R.App.Connected()) << R.Peer.Log();
  R.App.Open();
  ExpectDecoded(R.App, "XHDR", 12);
  // On the screen, in number order: the list box starts in column 4 of row 3.
  const std::string screen = R.App.H.Driver.ScreenText();
  EXPECT_NE(screen.find(" 1 Caf\xC3\xA9 cr\xC3\xA8me "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" 6 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6 "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find(" 7 Cafe\xCC\x81 noir "), std::string::npos) << screen;
  // The record keeps the raw escape byte, but the screen cell shows a left arrow in its place.
  EXPECT_NE(screen.find(" 9 \xE2\x86\x90[2JClear "), std::string::npos) << screen;
}

// HEAD returns a folded subject over several lines, which must be joined before decoding. The
// table is the same as for XHDR.
TEST(ArticleListMime, WithoutXhdrTheFoldedHeadersAreReadWhole) {
  TPeerReader R("noxhdr", {{MimeGroup, {}}});
  R.App.Open();
  ExpectDecoded(R.App, "HEAD", 12);
}

TEST(ArticleListMime, ThreadOrderGoesByTheDecodedSubject) {
  TPeerReader R("articles", {{MimeGroup, {}}}, [](config::TNewsParams& P) { P.SortOrder.Set(1); });
  R.App.Open();
  const std::vector<int32_t> numbers = R.App.Numbers();
  // A number that is not listed gives the size of the list, so if both articles were missing the
  // comparison below would still fail.
  const auto at = [&](int32_t n) { return std::find(numbers.begin(), numbers.end(), n) - numbers.begin(); };
  // Article 10 shares its base subject with article 2 once both are decoded, so nothing may stand
  // between them although their numbers are far apart.
  EXPECT_EQ(at(10), at(2) + 1) << "the reply follows its original";
}

TEST(ArticleListMime, TheAuthorColumnKeepsItsPlaceWhateverTheCharacters) {
  TPeerReader R("articles", {{MimeGroup, {}}}, [](config::TNewsParams& P) { P.ListStyle.Set(1); });
  R.App.Open();
  // The author column begins 50 columns into the line for every article.
  for (int line : {0, 5}) {
    const std::string row = R.App.H.Driver.RowText(3 + line);
    const int32_t n = R.App.State().Reading.Articles->Article(line)->Number;
    std::string cells;
    for (int x = 4 + 50; x < 4 + 50 + 4; ++x) cells += ui::Utf8Of(R.App.H.Driver.CellAt(x, 3 + line).Ch);
    // Both authors begin with four ASCII characters, "Andr" and "cjk@", so taking four bytes does
    // not cut a character.
    EXPECT_EQ(cells, RowOf(n)->Author.substr(0, 4)) << row;
  }
}

TEST(ArticleListMime, UnderALocaleThatIsNotUtf8TheBytesAreListedAsTheyCame) {
  TPeerReader R("articles", {{MimeGroup, {}}});
  // The mode is switched after connecting and before the list is fetched, since the conversion
  // happens during the fetch. The guard is destroyed before R, so the reader closes down in the
  // earlier mode.
  TTextModeGuard mode(false);
  R.App.Open();
  ASSERT_TRUE(R.App.State().Reading.Articles);
  // Indexes count from 0, so these are articles 1 and 5: the encoded word stays undecoded, and the
  // raw \xE9 is not turned into UTF-8.
  EXPECT_EQ(R.App.State().Reading.Articles->Article(0)->ListText, " 1 =?ISO-8859-1?Q?Caf=E9_cr=E8me?=");
  EXPECT_EQ(R.App.State().Reading.Articles->Article(4)->ListText, " 5 Caf\xE9 au lait");
}

}  // namespace
