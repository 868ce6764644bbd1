#include "news/Overview.h"

#include <array>
#include <limits>

namespace news {

namespace {

// The number, the five header fields and the two counts.
constexpr size_t DefaultFields = 8;
constexpr size_t MaxNumberDigits = 10;

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// RFC 3977 8.4.2: a field past the default ones names its header, a colon
// and the value; an article without that header leaves the field empty.
bool IsExtraField(std::string_view field) {
  if (field.empty()) return true;
  const size_t colon = field.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c <= ' ' || c >= 127) return false;
  }
  return true;
}

}  // namespace

bool ParseArticleNumber(std::string_view text, int32_t& number) {
  if (text.empty() || text.size() > MaxNumberDigits || !AllDigits(text)) return false;
  int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  if (value < 1 || value > std::numeric_limits<int32_t>::max()) return false;
  number = static_cast<int32_t>(value);
  return true;
}

std::optional<TOverviewLine> ParseOverviewLine(std::string_view line) {
  // Servers replace these in header values; one that did not is not to be
  // trusted with the rest of the line either. (Three fast scans for one
  // byte each beat one look at every byte for any of three.)
  for (char bad : {'\r', '\n', '\0'})
    if (line.find(bad) != std::string_view::npos) return std::nullopt;

  std::array<std::string_view, DefaultFields> fields;
  size_t count = 0;
  size_t at = 0;
  size_t extraAt = line.size();
  for (;;) {
    const size_t tab = line.find('\t', at);
    const std::string_view field = line.substr(at, tab == std::string_view::npos ? line.npos : tab - at);
    if (count < DefaultFields)
      fields[count] = field;
    else if (!IsExtraField(field))
      return std::nullopt;
    if (count == DefaultFields) extraAt = at;
    ++count;
    if (tab == std::string_view::npos) break;
    at = tab + 1;
  }
  if (count < DefaultFields) return std::nullopt;

  TOverviewLine overview;
  if (!ParseArticleNumber(fields[0], overview.Number)) return std::nullopt;
  // The counts are not used, but a line whose counts are not numbers has
  // its fields out of place.
  if (!AllDigits(fields[6]) || !AllDigits(fields[7])) return std::nullopt;
  overview.NumberText = fields[0];
  overview.Subject = fields[1];
  overview.From = fields[2];
  overview.Date = fields[3];
  overview.MessageId = fields[4];
  overview.References = fields[5];
  overview.Bytes = fields[6];
  overview.Lines = fields[7];
  overview.Extra = line.substr(extraAt);
  return overview;
}

}  // namespace news
