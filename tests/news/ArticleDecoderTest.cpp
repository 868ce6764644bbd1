/*
 * Feeds articles to the decoder line by line and compares the text it gives back with the lines
 * wanted. Shown drives one decoder through its whole life: each wire line goes in by Add, Finish
 * ends the article, and Take is called until it returns false. The table test runs its rows in
 * UTF-8 mode and covers headers, transfer encodings, charsets and multipart. The last test turns
 * that mode off and wants the input back unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/Charset.h"
#include "news/ArticleDecoder.h"
#include "support/TextModeGuard.h"

// An article's wire lines to the article window's lines, without a
// connection: decoded and converted under a UTF-8 locale, bytes as they
// came otherwise.
namespace {

using testing_support::TTextModeGuard;

// The wire's lines go in whole, or in pieces of `piece` bytes as the line
// reader hands a long line over; the editor text comes out as lines.
std::vector<std::string> Shown(const std::vector<std::string>& wire, size_t piece = 0) {
  news::TArticleDecoder d;
  for (const std::string& line : wire) {
    if (piece == 0 || line.size() <= piece) {
      d.Add(line, true, false);
      continue;
    }
    // A line of 13 bytes with a piece of 10 goes in as bytes 0 to 9 with the flags true, true,
    // then as 3 bytes with false, false. The first flag marks the start of a line, the second says
    // that more of it follows.
    for (size_t at = 0; at < line.size(); at += piece)
      d.Add(std::string_view(line).substr(at, piece), at == 0, at + piece < line.size());
  }
  d.Finish();
  // The chunks are joined before the text is split, so a CR LF that falls across two chunks is
  // still found.
  std::string text, chunk;
  while (d.Take(chunk)) text += chunk;
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
    lines.push_back(text.substr(from, at - from));
  // After the loop, from stands just past the last CR LF. Text left over after it would be missing
  // from lines, so it has to fail here; empty text passes with 0 on both sides.
  EXPECT_EQ(from, text.size()) << "every line ends in CR LF";
  return lines;
}

using V = std::vector<std::string>;

TEST(ArticleDecoder, ArticlesBecomeTheTextTheWindowShows) {
  struct Row {
    const char* What;
    V Wire;
    V Want;
    // Zero passes the wire lines whole; a row that leaves this out gets that.
    size_t Piece = 0;
  };
  // The decoded text has bare LF line ends, while Shown splits at CR LF, so the two lines wanted
  // in its row also prove that the line ends are converted.
  const std::string b64 =
      "R3LDvMOfZSBhdXMgS8O2bG4KZWluIGxhbmdlciBUZXh0Lgo=";  // "Grüße aus Köln\nein langer Text.\n"
  // Some literals are broken in two because a hex escape takes in all hex digits after it: the "e"
  // behind \x9F would become part of the number.
  const Row rows[] = {
      {"a plain 7-bit article comes out as it went in, folds and all",
       V{"From: a@example.net (A)", "Subject: plain", "References: <1@x>", " <2@x>", "", ".x",
         "=?UTF-8?Q?x?="},
       V{"From: a@example.net (A)", "Subject: plain", "References: <1@x>", " <2@x>", "", ".x",
         "=?UTF-8?Q?x?="}},
      {"encoded words in headers are decoded on one line",
       V{"Subject: =?UTF-8?Q?Gr=C3?=", " =?UTF-8?Q?=BC=C3=9Fe?=", "From: =?ISO-8859-1?Q?Andr=E9?= <a@x>", "",
         "b"},
       V{"Subject: Gr\xC3\xBC\xC3\x9F"
         "e",
         "From: Andr\xC3\xA9 <a@x>", "", "b"}},
      {"quoted-printable Latin-1",
       V{"Content-Type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: quoted-printable", "",
         "Voil=E0 un caf=", "=E9."},
       V{"Content-Type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: quoted-printable", "",
         "Voil\xC3\xA0 un caf\xC3\xA9."}},
      {"base64 UTF-8, its Content-Type folded",
       V{"Content-Type: text/plain;", "\tcharset=\"UTF-8\"", "Content-Transfer-Encoding: BASE64", "", b64},
       V{"Content-Type: text/plain;", "\tcharset=\"UTF-8\"", "Content-Transfer-Encoding: BASE64", "",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln",
         "ein langer Text."}},
      {"KOI8-R line by line",
       V{"Content-Type: text/plain; charset=koi8-r", "", "\xF0\xD2\xC9\xD7\xC5\xD4", "ok"},
       V{"Content-Type: text/plain; charset=koi8-r", "", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         "ok"}},
      {"undeclared 8-bit: each line UTF-8 when it is, Windows-1252 when not",
       V{"Subject: s", "", "caf\xE9", "caf\xC3\xA9"}, V{"Subject: s", "", "caf\xC3\xA9", "caf\xC3\xA9"}},
      {"declared UTF-8 with bytes that do not convert",
       V{"Content-Type: text/plain; charset=utf-8", "",
         "a\xFF"
         "b"},
       V{"Content-Type: text/plain; charset=utf-8", "",
         "a\xEF\xBF\xBD"
         "b"}},
      {"a long UTF-8 line in pieces is converted whole, never split in a character",
       V{"Content-Type: text/plain; charset=utf-8", "", std::string(9, 'x') + "\xC3\xA9" + "yz"},
       V{"Content-Type: text/plain; charset=utf-8", "", std::string(9, 'x') + "\xC3\xA9" + "yz"}, 10},
      {"multipart: the text, then a line for the other part",
       V{"Content-Type: multipart/mixed; boundary=b", "", "preamble", "--b", "Content-Type: text/plain", "",
         "the text", "--b", "Content-Type: application/pdf; name=a.pdf", "", "%PDF", "--b--"},
       V{"Content-Type: multipart/mixed; boundary=b", "", "the text", "",
         "[part 2: application/pdf, a.pdf, 4 bytes]"}},
      {"a header block with no body", V{"Subject: =?UTF-8?B?w6k=?="}, V{"Subject: \xC3\xA9"}},
  };
  TTextModeGuard mode(true);
  for (const Row& r : rows) {
    const V got = Shown(r.Wire, r.Piece);
    EXPECT_EQ(got, r.Want) << r.What;
    // Checked apart from the comparison, so a wrong result that is also broken UTF-8 is reported
    // as such.
    for (const std::string& line : got) EXPECT_TRUE(mime::IsUtf8(line)) << r.What;
  }
}

// The encoded word, the base64 line and the raw \xE9 must all stay as they are, although the
// header names a transfer encoding. The line with a single dot is article text here and does not
// end the input.
TEST(ArticleDecoder, UnderALocaleThatIsNotUtf8EveryArticleComesOutAsItWentIn) {
  TTextModeGuard mode(false);
  const V wire{
      "Subject: =?UTF-8?Q?caf=C3=A9?=", "Content-Transfer-Encoding: base64", "", "Y2Fm6Q==", ".", "caf\xE9"};
  EXPECT_EQ(Shown(wire), (V{"Subject: =?UTF-8?Q?caf=C3=A9?=", "Content-Transfer-Encoding: base64", "",
                            "Y2Fm6Q==", ".", "caf\xE9"}));
}

}  // namespace
