#include "mime/HeaderWords.h"

#include "mime/Charset.h"
#include "mime/GMimeUse.h"

namespace mime {
namespace {

constexpr std::string_view WordStart = "=?UTF-8?Q?";
constexpr std::string_view WordEnd = "?=";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '=';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// RFC 2047 5(3): in a phrase (and so in a comment) a Q word may hold only
// letters, digits and "!*+-/" as they are; "_" is a blank.
void AppendQ(std::string& out, unsigned char byte) {
  if (byte == ' ')
    out += '_';
  else if (IsAlnum(static_cast<char>(byte)) ||
           (byte && std::string_view("!*+-/").find(static_cast<char>(byte)) != std::string_view::npos))
    out += static_cast<char>(byte);
  else
    AppendHex(out, byte);
}

size_t QLength(unsigned char byte) { return (byte == ' ' || IsAlnum(static_cast<char>(byte))) ? 1 : 3; }

// Q words for text, cut between characters so that each decodes on its own
// (RFC 2047 5), each at most MaxEncodedWord long. Q rather than B: GMime
// 3.2 loses the B words that follow a B word of the same charset.
std::string EncodedRun(std::string_view text) {
  const size_t room = MaxEncodedWord - WordStart.size() - WordEnd.size();
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (!out.empty()) out += ' ';
    out += WordStart;
    size_t used = 0;
    while (i < text.size()) {
      size_t end = i + 1;
      while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
      size_t need = 0;
      for (size_t k = i; k < end; ++k) need += QLength(static_cast<unsigned char>(text[k]));
      if (used > 0 && used + need > room) break;
      for (size_t k = i; k < end; ++k) AppendQ(out, static_cast<unsigned char>(text[k]));
      used += need;
      i = end;
    }
    out += WordEnd;
  }
  return out;
}

bool IsBase64Char(char c) { return IsAlnum(c) || c == '+' || c == '/' || c == '='; }

// GMime 3.2 decodes adjacent B words of one charset as one base64 stream,
// so the padding of the first ends it and the words after it are lost.
// Written as Q words holding the same bytes they decode alike and GMime
// reads them all. Anything not of the form =?charset?B?base64?= is left.
std::string BWordsAsQ(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find("=?", at);
    if (start == std::string_view::npos) break;
    out += text.substr(at, start - at);
    at = start + 2;
    const size_t q1 = text.find('?', at);
    if (q1 == std::string_view::npos || q1 + 3 >= text.size() ||
        (text[q1 + 1] != 'B' && text[q1 + 1] != 'b') || text[q1 + 2] != '?') {
      out += "=?";
      continue;
    }
    const std::string_view charset = text.substr(at, q1 - at);
    const size_t end = text.find("?=", q1 + 3);
    bool good = end != std::string_view::npos && !charset.empty();
    for (char c : charset) good = good && !IsBlank(c) && c != '\r' && c != '\n';
    const std::string_view payload = good ? text.substr(q1 + 3, end - q1 - 3) : std::string_view();
    for (char c : payload) good = good && IsBase64Char(c);
    if (!good) {
      out += "=?";
      continue;
    }
    std::string bytes(payload.size() / 4 * 3 + 4, '\0');
    int state = 0;
    guint32 save = 0;
    bytes.resize(g_mime_encoding_base64_decode_step(
        reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
        reinterpret_cast<unsigned char*>(bytes.data()), &state, &save));
    out += "=?";
    out += charset;
    out += "?Q?";
    for (char c : bytes) AppendHex(out, static_cast<unsigned char>(c));
    out += "?=";
    at = end + 2;
  }
  out += text.substr(at);
  return out;
}

}  // namespace

std::string DecodeHeader(std::string_view value) {
  if (IsAscii(value) && value.find("=?") == std::string_view::npos) return std::string(value);
  const std::string text = ToUtf8(value);
  std::string safe;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // RFC 5322 2.2.3: unfolding takes out the line break before a blank.
    if (c == '\r' && i + 2 < text.size() && text[i + 1] == '\n' && IsBlank(text[i + 2])) {
      ++i;
      continue;
    }
    if (c == '\n' && i + 1 < text.size() && IsBlank(text[i + 1])) continue;
    // GMime reads C strings: a NUL would end the value early.
    if (c == '\0')
      safe += "\xEF\xBF\xBD";
    else
      safe += c;
  }
  detail::UseGMime();
  const std::string words = BWordsAsQ(safe);
  detail::TGString decoded(g_mime_utils_header_decode_text(detail::ParserOptions(), words.c_str()));
  std::string out = decoded ? std::string(decoded.get()) : safe;
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return IsUtf8(out) ? out : ToUtf8(out);
}

std::string EncodeWords(std::string_view utf8) {
  detail::UseGMime();
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    if (IsBlank(utf8[i])) {
      out += utf8[i++];
      continue;
    }
    size_t end = i;
    while (end < utf8.size() && !IsBlank(utf8[end])) ++end;
    if (IsAscii(utf8.substr(i, end - i))) {
      out += utf8.substr(i, end - i);
      i = end;
      continue;
    }
    // A run of non-ASCII words goes into encoded words together with the
    // blanks between them, since a reader drops blanks between two
    // encoded words.
    size_t runEnd = end;
    for (;;) {
      size_t next = runEnd;
      while (next < utf8.size() && IsBlank(utf8[next])) ++next;
      size_t wordEnd = next;
      while (wordEnd < utf8.size() && !IsBlank(utf8[wordEnd])) ++wordEnd;
      if (next == runEnd || wordEnd == next || IsAscii(utf8.substr(next, wordEnd - next))) break;
      runEnd = wordEnd;
    }
    out += EncodedRun(utf8.substr(i, runEnd - i));
    i = runEnd;
  }
  return out;
}

std::vector<std::string> FoldLine(std::string_view line) {
  std::vector<std::string> lines;
  // The field name and its colon are never a place to fold.
  size_t from = line.find(':');
  from = from == std::string_view::npos ? 0 : from + 1;
  while (line.size() > FoldWidth) {
    size_t cut = std::string_view::npos;
    for (size_t k = FoldWidth; k > from; --k)
      if (IsBlank(line[k]) && !IsBlank(line[k - 1])) {
        cut = k;
        break;
      }
    if (cut == std::string_view::npos) {
      // A word longer than the line: the next blank after it.
      for (size_t k = FoldWidth + 1; k < line.size(); ++k)
        if (IsBlank(line[k]) && !IsBlank(line[k - 1])) {
          cut = k;
          break;
        }
      if (cut == std::string_view::npos) break;
    }
    lines.emplace_back(line.substr(0, cut));
    line.remove_prefix(cut);
    from = 1;
  }
  lines.emplace_back(line);
  return lines;
}

std::vector<std::string> FoldedHeader(std::string_view name, std::string_view utf8Value) {
  std::string line(name);
  if (IsAscii(utf8Value)) {
    line += utf8Value;
    return {line};
  }
  line += EncodeWords(utf8Value);
  return FoldLine(line);
}

}  // namespace mime
