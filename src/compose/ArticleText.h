#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nntp/Commands.h"

namespace config {
struct TStoredState;
}

// An article's text as it goes to a server, the same for posting and for
// mailing: the header lines, and the body and signature lines after the
// header block (the dates and ids are compose/ArticleIdentity's).
namespace compose {

// Header and text lines are made of strings of at most this many
// characters.
inline constexpr size_t MaxSentLine = 255;

// The value with every CR and LF turned into a blank, so that nothing taken
// from the user or from an article can start a header of its own.
std::string HeaderValue(std::string_view value);

// name followed by the guarded value, cut to MaxSentLine characters.
std::string HeaderLine(std::string_view name, std::string_view value);

// The author's From line, the same for posting and mailing: the user's
// address from the parameter record, then two blanks and the name in
// parentheses when one is set.
std::string FromLine(const config::TStoredState& stored);

// --- Text that is not ASCII ----------------------------------------------------

// True when what goes out (the body and signature lines, the subject, the
// user's name ...) holds text that is not ASCII and all of it is UTF-8,
// under a UTF-8 locale: it then goes as MIME, UTF-8 in 8 bits, and header
// values that are not ASCII as RFC 2047 encoded words. Otherwise every
// byte goes as it is.
bool SendsAsMime(std::span<const std::string_view> texts);

// The header lines that say so (RFC 2045 4, 5.1, 6.1).
std::vector<std::string> MimeHeaderLines();

// name and value as header lines: HeaderLine's one line, or with mime a
// value that is not ASCII as encoded words, folded within 78 characters
// (the value first cut to MaxSentLine with the name, between characters).
std::vector<std::string> HeaderLines(std::string_view name, std::string_view value, bool mime);

// FromLine's line, or with mime the name as encoded words in its
// parentheses, folded.
std::vector<std::string> FromLines(const config::TStoredState& stored, bool mime);

// The loaded signature's lines (SignatureLines up to SignatureCount), for
// TextLines.
std::span<const std::string> SignatureBlock(const config::TStoredState& stored);

using nntp::DotStuffed;

// The lines that follow the empty line after the header block, as sent:
// every line of text (CR LF, a lone LF or a lone CR ends a line; empty
// lines are kept; the text after the last line end is sent when it is not
// empty; a line longer than MaxSentLine goes as several lines), then, when
// the signature has lines, an empty line and each signature line; every
// line dot-stuffed. Their count is the Lines header's value.
std::vector<std::string> TextLines(std::string_view text, std::span<const std::string> signature);

}  // namespace compose
