/*
 * Reads reply lines word by word, the caller's Position carrying over between calls, and strips
 * leading blanks.
 */
#include "news/ReplyText.h"

#include <charconv>

namespace news {

int32_t NextNumber(std::string_view Text, size_t& Position) {
  while (Position < Text.size() && Text[Position] == ' ') ++Position;
  const size_t Start = Position;
  while (Position < Text.size() && Text[Position] != ' ') ++Position;
  const std::string_view Word = Text.substr(Start, Position - Start);
  if (Word.empty()) return -1;
  int32_t Value = 0;
  const char* First = Word.data();
  if (*First == '+') ++First;  // a sign of either kind reads as a number
  const auto [End, Error] = std::from_chars(First, Word.data() + Word.size(), Value);
  // "12x" leaves a rest and 2147483648 overflows: both give -1, with Position already past the
  // word.
  if (Error != std::errc() || End != Word.data() + Word.size()) return -1;
  return Value;
}

void TrimLeading(std::string& Text) {
  // Unsigned comparison keeps bytes above 127, negative where char is signed, from being trimmed.
  size_t Count = 0;
  while (Count < Text.size() && static_cast<unsigned char>(Text[Count]) <= 32) ++Count;
  Text.erase(0, Count);
}

}  // namespace news
