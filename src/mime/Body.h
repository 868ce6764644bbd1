#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// An article's body as its author wrote it: transfer encodings undone,
// the declared charset converted to UTF-8, the first text part of a
// multipart article shown and the other parts named.
namespace mime {

// The header fields that say what the body is, their values as they stand
// in the article (empty when the field is absent).
struct TBodyHeaders {
  std::string ContentType;
  std::string TransferEncoding;
};

// True when the body is one text part without a transfer encoding to undo
// (7bit, 8bit, binary or none), so that each line converts on its own with
// ToUtf8(line, Charset(headers)).
bool IsLineByLine(const TBodyHeaders& headers);

// The charset the Content-Type declares; empty when it declares none.
std::string Charset(const TBodyHeaders& headers);

// The body (lines ending in LF or CR LF, dots already unstuffed) as the
// reader shows it, in UTF-8 with LF line ends. A multipart body shows its
// first text/plain part (failing that, its first text part), then after an
// empty line one line per other part, "[part 2: image/png, photo.png,
// 48 KB]" (nested parts are numbered "1.2"). A multipart body whose parts
// cannot be found is shown as it stands, converted as undeclared text.
std::string DecodeBody(const TBodyHeaders& headers, std::string_view body);

// A size as the part lines give it: "512 bytes", "48 KB", "1.5 MB".
std::string SizeText(uint64_t bytes);

}  // namespace mime
