/*
 * Turns stored settings and typed text into the lines sent to a server. SendsAsMime decides once
 * for the whole article, and its answer is meant for the mime argument of HeaderLines and
 * FromLines, which fall back to the plain one-line forms without it. Header values pass through
 * HeaderValue so that no line end survives in them, while body and signature lines pass through
 * AddTextLine, which splits and dot-stuffs them. Lengths are counted in bytes.
 */
#include "compose/ArticleText.h"

#include <algorithm>

#include "config/StoredState.h"
#include "mime/Charset.h"
#include "mime/HeaderWords.h"
#include "ui/core/TextCells.h"

namespace compose {
namespace {

// The bytes of text's longest start of at most limit bytes that ends
// between two UTF-8 characters.
size_t Utf8Prefix(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[cut] is the first byte left out; while it is a continuation byte, the cut lies inside a
  // character and moves back. For "a" and a two-byte character with limit 2, the result is 1.
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

std::string CutLine(std::string line) {
  if (line.size() > MaxSentLine) line.resize(MaxSentLine);
  return line;
}

// Where a piece of a long line ends: at MaxSentLine, or just before a
// UTF-8 sequence that would otherwise be torn across two lines.
size_t PieceEnd(std::string_view line) {
  if (line.size() <= MaxSentLine) return line.size();
  size_t cut = MaxSentLine;
  // A UTF-8 character has at most three continuation bytes, so three steps back reach its lead
  // byte. If no lead byte is found there, the text is not UTF-8 at this point and the cut stays at
  // MaxSentLine. A cut piece is thus 252 to 255 bytes long, and AddTextLine always moves on.
  for (int back = 0; back < 3 && cut > 1; ++back) {
    const auto byte = static_cast<unsigned char>(line[cut]);
    if ((byte & 0xC0) != 0x80) break;
    --cut;
  }
  return static_cast<unsigned char>(line[cut]) >= 0xC0 ? cut : MaxSentLine;
}

void AddTextLine(std::vector<std::string>& lines, std::string_view line) {
  // The body runs at least once, so that an empty line is still sent as one. Stuffing comes after
  // the cut because each piece is a line of its own and may itself begin with a dot.
  do {
    const size_t end = PieceEnd(line);
    lines.push_back(DotStuffed(line.substr(0, end)));
    line.remove_prefix(end);
  } while (!line.empty());
}

}  // namespace

std::string HeaderValue(std::string_view value) {
  std::string text(value);
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string HeaderLine(std::string_view name, std::string_view value) {
  return CutLine(std::string(name) + HeaderValue(value));
}

std::string FromLine(const config::TStoredState& stored) {
  const config::TNewsParams& p = stored.Params;
  std::string from = p.MailUser.Text() + "@" + p.MailHost.Text();
  if (!p.UserName.Empty()) from += "  (" + p.UserName.Text() + ")";
  return HeaderLine("From: ", from);
}

bool SendsAsMime(std::span<const std::string_view> texts) {
  if (!ui::Utf8Text) return false;
  bool ascii = true;
  for (std::string_view text : texts) {
    // One text that is not UTF-8 rules out MIME for the whole article, since a single charset is
    // declared for it.
    if (!mime::IsUtf8(text)) return false;
    ascii = ascii && mime::IsAscii(text);
  }
  return !ascii;
}

std::vector<std::string> MimeHeaderLines() {
  return {"MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit"};
}

std::vector<std::string> HeaderLines(std::string_view name, std::string_view value, bool mime) {
  if (!mime || mime::IsAscii(value)) return {HeaderLine(name, value)};
  const std::string guarded = HeaderValue(value);
  // The value is cut before it is encoded, as a cut afterwards could break an encoded word. The
  // comparison keeps the unsigned subtraction from wrapping when the name is longer than the
  // limit.
  const size_t room = MaxSentLine > name.size() ? MaxSentLine - name.size() : 0;
  return mime::FoldedHeader(name, std::string_view(guarded).substr(0, Utf8Prefix(guarded, room)));
}

std::vector<std::string> FromLines(const config::TStoredState& stored, bool mime) {
  const config::TNewsParams& p = stored.Params;
  // Line ends must go before the encoding, which would hide them from the HeaderValue call below.
  const std::string name = HeaderValue(p.UserName.Text());
  if (!mime || mime::IsAscii(name)) return {FromLine(stored)};
  std::string from = p.MailUser.Text() + "@" + p.MailHost.Text();
  // RFC 2047 5(2): encoded words may stand in a comment, the parentheses
  // around them.
  from += "  (" + mime::EncodeWords(name) + ")";
  return mime::FoldLine("From: " + HeaderValue(from));
}

std::span<const std::string> SignatureBlock(const config::TStoredState& stored) {
  // The span points into stored, so it must not be used after stored is gone or its lines are
  // replaced.
  return std::span(stored.SignatureLines.data(),
                   static_cast<size_t>(std::clamp(stored.SignatureCount, 0, config::MaxSignatureLines)));
}

std::vector<std::string> TextLines(std::string_view text, std::span<const std::string> signature) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      AddTextLine(lines, text.substr(start));
      break;
    }
    AddTextLine(lines, text.substr(start, end - start));
    start = end + 1;
    // CR LF ends one line, not two; without this step the LF would add an empty line after it.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  if (!signature.empty()) {
    lines.emplace_back();
    for (const std::string& line : signature) AddTextLine(lines, line);
  }
  return lines;
}

}  // namespace compose
