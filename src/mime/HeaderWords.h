#pragma once
#include <string>
#include <string_view>
#include <vector>

// Header text both ways: RFC 2047 encoded words decoded for showing, and
// written for sending text that is not ASCII.
namespace mime {

// A header field's value as the reader shows it: encoded words (Q and B,
// any charset the system converter knows) decoded, the white space between
// two adjacent ones dropped, a malformed one left as written; raw 8-bit
// text converted as ToUtf8 converts undeclared text. CR, LF and TAB, also
// decoded ones, become blanks, so a value stays one line; folds are
// taken out first. A value of ASCII without "=?" comes back as it is.
std::string DecodeHeader(std::string_view value);

// RFC 2047 5: an encoded word is at most 75 characters long; RFC 5322
// 2.1.1: header lines should stay within 78.
inline constexpr size_t MaxEncodedWord = 75;
inline constexpr size_t FoldWidth = 78;

// UTF-8 text with each run of words that hold non-ASCII characters written
// as UTF-8 encoded words, each at most MaxEncodedWord long; ASCII words and
// the blanks around the runs stay as they are. For an unstructured value
// (Subject) or a comment in a structured one (the name after an address).
std::string EncodeWords(std::string_view utf8);

// A header line as sent: unchanged when it is ASCII; otherwise its
// non-ASCII words encoded (EncodeWords on what follows the field name) and
// the line folded at blanks into lines of at most FoldWidth characters
// where its words allow; each continuation line begins with its blank.
std::vector<std::string> FoldedHeader(std::string_view name, std::string_view utf8Value);

// Folds a header line (already ASCII) at blanks, as FoldedHeader does.
std::vector<std::string> FoldLine(std::string_view line);

}  // namespace mime
