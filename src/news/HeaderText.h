#pragma once
#include <string>
#include <string_view>

// Header text as the reader shows it.
namespace news {

// A header value as the lists and windows show it: under a UTF-8 locale
// (ui::Utf8Text) its encoded words decoded and other 8-bit text converted
// (mime::DecodeHeader); otherwise the bytes as the server sent them.
std::string ShownHeader(std::string_view value);

// The first `limit` characters of text, never part of one (under a locale
// that is not UTF-8 a character is a byte).
std::string CutToChars(std::string_view text, size_t limit);
// The bytes of text's first limit characters (all of it when shorter).
size_t BytesOfChars(std::string_view text, size_t limit);

// The longest start of text of at most maxBytes bytes that ends between two
// characters (under a locale that is not UTF-8, the first maxBytes bytes),
// for fields of a fixed number of bytes.
std::string CutToBytes(std::string_view text, size_t maxBytes);

// True when a header value needs decoding to be shown: it holds an encoded
// word or 8-bit bytes. A plain value is shown exactly as it came.
bool NeedsDecoding(std::string_view value);

}  // namespace news
