#include "news/HeaderText.h"

#include "mime/Charset.h"
#include "mime/HeaderWords.h"
#include "ui/core/TextCells.h"

namespace news {

std::string ShownHeader(std::string_view value) {
  if (!ui::Utf8Text) return std::string(value);
  return mime::DecodeHeader(value);
}

std::string CutToChars(std::string_view text, size_t limit) {
  return std::string(text.substr(0, ui::CharsToBytes(text, limit)));
}

bool NeedsDecoding(std::string_view value) {
  return !mime::IsAscii(value) || value.find("=?") != std::string_view::npos;
}

}  // namespace news
