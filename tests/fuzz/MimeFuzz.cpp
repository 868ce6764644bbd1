// Feeds arbitrary bytes to the article decoding as an article: header
// lines up to the first empty line, then the body. Every header value and
// the body must come out as valid UTF-8, header values on one line; text
// encoded for sending must decode back to itself. A crash, a sanitizer
// report or a trap is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mime/Body.h"
#include "mime/Charset.h"
#include "mime/HeaderWords.h"

namespace {

bool NameIs(std::string_view field, std::string_view name) {
  if (field.size() <= name.size() || field[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = field[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

void CheckHeader(std::string_view value) {
  const std::string shown = mime::DecodeHeader(value);
  if (!mime::IsUtf8(shown)) __builtin_trap();
  const bool plain = mime::IsAscii(value) && value.find("=?") == std::string_view::npos;
  if (!plain && shown.find_first_of("\r\n\t") != std::string::npos) __builtin_trap();
}

void CheckEncoding(std::string_view text) {
  std::string utf8 = mime::ToUtf8(text);
  if (!mime::IsUtf8(utf8)) __builtin_trap();
  if (utf8.find("=?") != std::string::npos ||
      utf8.find_first_of(std::string("\r\n\t\0", 4)) != std::string::npos)
    return;
  std::string joined;
  for (const std::string& line : mime::FoldedHeader("Subject: ", utf8)) {
    if (!mime::IsAscii(line) && !mime::IsAscii(utf8)) __builtin_trap();
    joined += joined.empty() ? line : "\r\n" + line;
  }
  if (mime::IsAscii(utf8)) return;
  if (mime::DecodeHeader(std::string_view(joined).substr(9)) != utf8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view article(reinterpret_cast<const char*>(data), size);
  size_t bodyAt = article.find("\n\n");
  const std::string_view head =
      article.substr(0, bodyAt == std::string_view::npos ? article.size() : bodyAt + 1);
  const std::string_view body =
      bodyAt == std::string_view::npos ? std::string_view() : article.substr(bodyAt + 2);

  // Header fields, continuation lines joined to theirs.
  std::vector<std::string> fields;
  size_t at = 0;
  while (at < head.size()) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(at, end - at);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !fields.empty())
      fields.back() += "\r\n" + std::string(line);
    else
      fields.emplace_back(line);
    at = end + 1;
  }
  mime::TBodyHeaders headers;
  for (const std::string& field : fields) {
    const size_t colon = field.find(':');
    const std::string_view value =
        colon == std::string::npos ? std::string_view(field) : std::string_view(field).substr(colon + 1);
    CheckHeader(value);
    if (NameIs(field, "content-type")) headers.ContentType = std::string(value);
    if (NameIs(field, "content-transfer-encoding")) headers.TransferEncoding = std::string(value);
  }
  if (!mime::IsUtf8(mime::DecodeBody(headers, body))) __builtin_trap();
  if (mime::IsLineByLine(headers) && !mime::IsUtf8(mime::ToUtf8(body, mime::Charset(headers))))
    __builtin_trap();
  if (!fields.empty()) CheckEncoding(fields.front());
  return 0;
}
