/*
 * Pins how a MIME body becomes display text, as tables of headers, raw body and expected result.
 * The first table runs whole bodies through DecodeBody and compares the bytes that come out. The
 * second asks which headers let a body be converted one line at a time and which charset they
 * declare. The last test pins the wording of sizes, which also appears in the part lines of the
 * first table.
 */
#include <gtest/gtest.h>

#include <string>

#include "mime/Body.h"
#include "mime/Charset.h"

namespace {

using mime::DecodeBody;
using mime::TBodyHeaders;

// A PNG signature and a little more, as base64 lines of a part.
const std::string kPngBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==\n";

// Each part must open with its own "--b1" line and end in a line feed, or the closing "--b1--"
// would not start a line. The headers must declare boundary=b1. The preamble sentence is in no
// expected text, so these rows also check that it is dropped.
std::string Multipart(const std::string& parts) {
  return "This is a multi-part message in MIME format.\n" + parts + "--b1--\n";
}

TEST(Body, BodiesBecomeUtf8Text) {
  struct Row {
    const char* What;
    // Content type first, then transfer encoding; {} leaves both empty, as for an article without
    // MIME headers.
    TBodyHeaders Headers;
    // Built from a C literal, which ends at its first NUL, so a row that needs a NUL byte must
    // give the length.
    std::string Body;
    std::string Want;
  };
  // A \x escape takes in every hex digit after it, so split the literal when the next character is
  // 0-9 or a-f. Part sizes count decoded bytes: the PNG's 96 base64 characters end in two pads,
  // giving 72 - 2 = 70. The PDF counts 8, without the line feed before the boundary.
  const Row rows[] = {
      {"a plain body stays as it is", {}, "Hello\nworld\n", "Hello\nworld\n"},
      {"CR LF line ends become LF", {}, "a\r\nb\r\n", "a\nb\n"},
      {"undeclared Latin-1", {}, "caf\xE9\n", "caf\xC3\xA9\n"},
      {"undeclared UTF-8", {}, "caf\xC3\xA9\n", "caf\xC3\xA9\n"},
      {"declared 8-bit Latin-1", {"text/plain; charset=ISO-8859-1", "8bit"}, "caf\xE9\n", "caf\xC3\xA9\n"},
      {"Latin-1 quoted-printable with a soft break",
       {"text/plain; charset=iso-8859-1", "quoted-printable"},
       "Voil=E0 un caf=\n=E9.\n",
       "Voil\xC3\xA0 un caf\xC3\xA9.\n"},
      {"base64 UTF-8", {"text/plain; charset=utf-8", "base64"}, "Q2Fmw6kgbm9pcgo=\n", "Caf\xC3\xA9 noir\n"},
      {"base64 with an escape sequence keeps it for the screen's glyphs",
       {"text/plain; charset=us-ascii", "base64"},
       "G1syShtdMDtwd25lZAcK\n",
       "\x1B[2J\x1B]0;pwned\x07\n"},
      {"KOI8-R",
       {"text/plain; charset=KOI8-R", "8bit"},
       "\xF0\xD2\xC9\xD7\xC5\xD4\n",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"},
      {"declared UTF-8 with bytes that do not convert",
       {"text/plain; charset=UTF-8", "8bit"},
       "a\xFF\xFEz\n",
       "a\xEF\xBF\xBD\xEF\xBF\xBDz\n"},
      {"quoted-printable UTF-8 with a bad byte",
       {"text/plain; charset=UTF-8", "quoted-printable"},
       "a=FFz\n",
       "a\xEF\xBF\xBDz\n"},
      {"an unknown transfer encoding is left as it is",
       {"text/plain; charset=UTF-8", "x-strange"},
       "caf\xC3\xA9\n",
       "caf\xC3\xA9\n"},
      {"a single PNG shows only its line",
       {"image/png; name=photo.png", "base64"},
       kPngBase64,
       "[part 1: image/png, photo.png, 70 bytes]\n"},
      {"multipart/mixed: the text and a line for the PNG",
       {"multipart/mixed; boundary=b1", ""},
       Multipart("--b1\nContent-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: "
                 "quoted-printable\n\nVoil=E0 la photo.\n--b1\nContent-Type: image/png\nContent-Disposition: "
                 "attachment; filename=\"photo.png\"\nContent-Transfer-Encoding: base64\n\n" +
                 kPngBase64),
       "Voil\xC3\xA0 la photo.\n\n[part 2: image/png, photo.png, 70 bytes]\n"},
      // RFC 2046 5.1.1: the line break before a boundary is the boundary's.
      {"the first text/plain part is shown wherever it is",
       {"multipart/mixed; boundary=b1", ""},
       Multipart("--b1\nContent-Type: application/pdf; name=a.pdf\n\n%PDF-1.4\n--b1\nContent-Type: "
                 "text/plain\n\nThe text.\n"),
       "The text.\n\n[part 1: application/pdf, a.pdf, 8 bytes]\n"},
      {"nested parts are numbered by their place",
       {"multipart/mixed; boundary=b1", ""},
       Multipart(
           "--b1\nContent-Type: multipart/alternative; boundary=b2\n\n--b2\nContent-Type: text/plain; "
           "charset=utf-8\n\nPlain \xC3\xA9.\n--b2\nContent-Type: text/html\n\n<p>HTML</p>\n--b2--\n"
           "--b1\nContent-Type: image/png; name=\"=?UTF-8?Q?ph=C3=B4to?=.png\"\nContent-Transfer-Encoding: "
           "base64\n\n" +
           kPngBase64),
       // The HTML half is numbered by its path: second inside the first.
       "Plain \xC3\xA9.\n\n"
       "[part "
       "1.2: text/html, 11 bytes]\n[part 2: image/png, ph\xC3\xB4to.png, 70 bytes]\n"},
      {"HTML only is shown as text",
       {"text/html; charset=utf-8", "quoted-printable"},
       "<p>caf=C3=A9</p>\n",
       "<p>caf\xC3\xA9</p>\n"},
      {"a boundary that matches nothing shows the body as it stands",
       {"multipart/mixed; boundary=nowhere", ""},
       "caf\xE9 --other\n",
       "caf\xC3\xA9 --other\n"},
  };
  for (const Row& r : rows) {
    const std::string got = DecodeBody(r.Headers, r.Body);
    EXPECT_EQ(got, r.Want) << r.What;
    // Not implied by the comparison above: an expected text mistyped as invalid UTF-8 could match
    // an equally invalid result.
    EXPECT_TRUE(mime::IsUtf8(got)) << r.What;
  }
}

// Quoted-printable text fails the test because a soft break joins a line to the next, so one line
// alone may not be complete. An image fails even with no transfer encoding.
TEST(Body, OnlyPlainTextBodiesConvertLineByLine) {
  struct Row {
    const char* What;
    TBodyHeaders Headers;
    bool LineByLine;
    // The charset as the header spells it, without its quotes: "KOI8-R" keeps its capitals. Empty
    // when none is declared.
    const char* Charset;
  };
  const Row rows[] = {
      {"no MIME headers", {}, true, ""},
      {"declared charset, 8bit", {"text/plain; charset=\"KOI8-R\"", "8bit"}, true, "KOI8-R"},
      {"quoted-printable", {"text/plain; charset=utf-8", "quoted-printable"}, false, "utf-8"},
      {"base64", {"text/plain", "BASE64"}, false, ""},
      {"multipart", {"multipart/mixed; boundary=x", ""}, false, ""},
      {"an image", {"image/png", ""}, false, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(mime::IsLineByLine(r.Headers), r.LineByLine) << r.What;
    // Checked for the false rows too: a quoted-printable body still reports utf-8.
    EXPECT_EQ(mime::Charset(r.Headers), r.Charset) << r.What;
  }
}

TEST(Body, SizesReadAsAPersonWouldSayThem) {
  EXPECT_EQ(mime::SizeText(0), "0 bytes");
  EXPECT_EQ(mime::SizeText(1), "1 byte");
  // One below 1024, so still counted in bytes.
  EXPECT_EQ(mime::SizeText(1023), "1023 bytes");
  // 49152 / 1024 is exactly 48, and a whole number shows no decimal.
  EXPECT_EQ(mime::SizeText(49152), "48 KB");
  // 1536 KB / 1024 = 1.5, so a fraction is kept here.
  EXPECT_EQ(mime::SizeText(1536 * 1024), "1.5 MB");
}

}  // namespace
