#include "news/HeaderText.h"

#include "mime/Charset.h"
#include "mime/HeaderWords.h"
#include "ui/core/TextCells.h"

namespace news {

std::string ShownHeader(std::string_view value) {
  if (!ui::Utf8Text) return std::string(value);
  return mime::DecodeHeader(value);
}

size_t BytesOfChars(std::string_view text, size_t limit) {
  // No more bytes than the limit are no more characters: most texts fit.
  return text.size() <= limit ? text.size() : ui::CharsToBytes(text, limit);
}

std::string CutToChars(std::string_view text, size_t limit) {
  return std::string(text.substr(0, BytesOfChars(text, limit)));
}

std::string CutToBytes(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  size_t cut = maxBytes;
  if (ui::Utf8Text) {
    // Back to the start of the character the cut falls in.
    size_t start = cut;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // Example: "aé" is 3 bytes; with maxBytes 2, start steps back to 1, the character there ends
    // at 3, past the cut, so only "a" is kept.
    if (ui::NextCharPos(text, start) > cut) cut = start;
  }
  return std::string(text.substr(0, cut));
}

bool NeedsDecoding(std::string_view value) {
  return !mime::IsAscii(value) || value.find("=?") != std::string_view::npos;
}

}  // namespace news
