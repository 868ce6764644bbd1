#pragma once
#include <string>
#include <string_view>

// Text in a declared charset, or in none, turned into UTF-8.
namespace mime {

// True when every byte is below 128.
bool IsAscii(std::string_view text);

// True when the bytes are well-formed UTF-8: no overlong forms, no
// surrogates, nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view bytes);

// The text of `bytes` written in `charset`, as UTF-8. Without a charset
// (also US-ASCII, which 8-bit text often claims, and a charset the system
// converter does not know) the bytes are kept when they are valid UTF-8
// and read as Windows-1252 otherwise. ISO-8859-1 is read as Windows-1252,
// its superset, as mail and news software writes it. Bytes that do not
// convert become U+FFFD; the result is always valid UTF-8.
std::string ToUtf8(std::string_view bytes, std::string_view charset = {});
// The same for text that is no longer needed: it is moved, not copied,
// when it needs no conversion.
std::string ToUtf8(std::string&& bytes, std::string_view charset);

}  // namespace mime
