#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Lines of an overview reply (OVER or XOVER, RFC 3977 8.3 and 8.4).
namespace news {

// One article's overview line. The views point into the line parsed; the
// texts are bytes as the server sent them.
struct TOverviewLine {
  int32_t Number = 0;
  // The number as the server wrote it.
  std::string_view NumberText;
  std::string_view Subject;
  std::string_view From;
  std::string_view Date;
  std::string_view MessageId;
  std::string_view References;
  // The byte and line counts as written (empty or decimal).
  std::string_view Bytes;
  std::string_view Lines;
  // The fields past the counts as they came, TAB between two; empty when
  // there are none.
  std::string_view Extra;
};

// An article number as a reply line writes it: a decimal number from 1 to
// 2147483647, digits only (a sign or a blank makes it none).
bool ParseArticleNumber(std::string_view Text, int32_t& Number);

// Reads a line of the default overview format: the article number, then
// Subject, From, Date, Message-ID, References, the byte count and the line
// count, each after a TAB, then optional extra fields ("Name: value", or
// empty when the article lacks that header). Nothing when the line is not
// one: fewer fields, an extra field without a header name, a CR, LF or NUL
// anywhere, an article number that is not a decimal number from 1 to
// 2147483647, a byte or line count that is neither empty nor a number.
std::optional<TOverviewLine> ParseOverviewLine(std::string_view Line);

}  // namespace news
