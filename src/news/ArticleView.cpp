/*
 * Works on article text with CR LF line ends, by plain functions that share no state. SplitArticle
 * cuts an article at its first empty line, FlowedFormatOf reads the header half for the flowed
 * settings, and JoinFlowed rewrites the body by them; QuotableArticle runs the three in that
 * order. ShownHeader picks fields out of a header with the same field splitter that FlowedFormatOf
 * uses. The split results are views into the caller's text, which must outlive them.
 */
#include "news/ArticleView.h"

namespace news {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Calls line(text) for each line of text (without its CR LF); a last piece
// without a line end counts as a line.
template <typename F>
void ForEachLine(std::string_view text, F&& line) {
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    line(text.substr(0, end));
    // Text ending in CR LF is used up here, so "a\r\n" gives one line and no empty one after it.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
}

// The header's fields: each one its first line and the folded lines after
// it, with their CR LF.
std::vector<std::string_view> HeaderFields(std::string_view header) {
  std::vector<std::string_view> fields;
  size_t fieldStart = 0;
  for (size_t start = 0; start < header.size();) {
    size_t end = header.find("\r\n", start);
    end = end == std::string_view::npos ? header.size() : end + 2;
    // A line that begins with a blank goes on the field before it.
    if (start == 0 || !IsBlank(header[start])) {
      fieldStart = start;
      fields.push_back({});
    }
    // A field's lines lie next to each other, so a folded line just lengthens the view from the
    // field's start.
    fields.back() = header.substr(fieldStart, end - fieldStart);
    start = end;
  }
  return fields;
}

std::string_view FieldName(std::string_view field) {
  const size_t colon = field.find(':');
  return colon == std::string_view::npos ? std::string_view() : field.substr(0, colon);
}

}  // namespace

std::vector<std::string> HeaderNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view name = Trim(list.substr(0, comma));
    if (!name.empty()) names.emplace_back(name);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return names;
}

TFlowedFormat FlowedFormatOf(std::string_view header) {
  TFlowedFormat format;
  for (std::string_view field : HeaderFields(header)) {
    if (!SameWord(Trim(FieldName(field)), "Content-Type")) continue;
    std::string value;
    // Unfolds the value: the line ends go, the blank that began the folded line stays. Lower case
    // lets the comparisons below be exact.
    for (char c : field.substr(field.find(':') + 1))
      if (c != '\r' && c != '\n') value += Lower(c);
    std::string_view rest = value;
    size_t semi = rest.find(';');
    if (Trim(rest.substr(0, semi)) != "text/plain") return format;
    // Both rest and semi have moved on before the parameter is looked at, so skipping one without
    // '=' cannot loop forever.
    while (semi != std::string_view::npos) {
      rest.remove_prefix(semi + 1);
      semi = rest.find(';');
      const std::string_view param = Trim(rest.substr(0, semi));
      const size_t eq = param.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = Trim(param.substr(0, eq));
      std::string_view val = Trim(param.substr(eq + 1));
      // A lone quote mark is both front and back; without the size test the length would wrap
      // below zero.
      if (val.size() >= 2 && val.front() == '"' && val.back() == '"') val = val.substr(1, val.size() - 2);
      if (key == "format") format.Flowed = val == "flowed";
      if (key == "delsp") format.DelSp = val == "yes";
    }
    return format;
  }
  return format;
}

std::string JoinFlowed(std::string_view body, bool delSp) {
  std::string out;
  out.reserve(body.size());
  std::string paragraph;
  int paragraphDepth = -1;  // none open
  // Depth, not text, tells whether a paragraph is open, so an empty line still gives its CR LF. At
  // depth 2, "a" becomes ">> a" and an empty paragraph ">>".
  const auto flush = [&] {
    if (paragraphDepth < 0) return;
    if (paragraphDepth > 0)
      out.append(static_cast<size_t>(paragraphDepth), '>').append(paragraph.empty() ? "" : " ");
    out += paragraph;
    out += "\r\n";
    paragraph.clear();
    paragraphDepth = -1;
  };
  ForEachLine(body, [&](std::string_view line) {
    int depth = 0;
    while (!line.empty() && line.front() == '>') {
      ++depth;
      line.remove_prefix(1);
    }
    // RFC 3676 4.4: a blank after the quote marks is stuffing.
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // A paragraph goes on only at its own depth.
    if (paragraphDepth >= 0 && depth != paragraphDepth) flush();
    // Judged after the stuffing is gone: a line of one blank is empty by now and ends its
    // paragraph. "-- " counts as a hard end, so the line after it is not joined on.
    const bool soft = !line.empty() && line.back() == ' ' && line != "-- ";
    // "ab " followed by "cd" gives "abcd" with delSp, "ab cd" without.
    if (soft && delSp) line.remove_suffix(1);
    paragraph += line;
    paragraphDepth = depth;
    if (!soft) flush();
  });
  // A body whose last line ends softly still has its paragraph open.
  flush();
  return out;
}

TArticleSplit SplitArticle(std::string_view whole) {
  // With no header lines the search below would miss this empty line and cut at a later one in the
  // body.
  if (whole.starts_with("\r\n")) return {{}, whole.substr(2)};
  const size_t end = whole.find("\r\n\r\n");
  if (end == std::string_view::npos) return {whole, {}};
  // "A: b\r\n\r\nHi" has end at 4: the header is the first 6 bytes, with its CR LF, and the body
  // starts at 8.
  return {whole.substr(0, end + 2), whole.substr(end + 4)};
}

std::string ShownHeader(std::string_view header, std::span<const std::string> shown, bool allHeaders) {
  if (allHeaders || shown.empty()) return std::string(header);
  std::string text;
  const std::vector<std::string_view> fields = HeaderFields(header);
  // Names outside, fields inside: the list sets the order, and fields of the same name keep their
  // header order.
  for (const std::string& name : shown)
    for (std::string_view field : fields)
      if (SameWord(Trim(FieldName(field)), name)) text += field;
  return text;
}

std::string QuotableArticle(std::string_view whole) {
  const TArticleSplit parts = SplitArticle(whole);
  const TFlowedFormat format = FlowedFormatOf(parts.Header);
  if (!format.Flowed) return std::string(whole);
  std::string text(parts.Header);
  // The split dropped the empty line, so it is put back between the halves.
  text += "\r\n";
  text += JoinFlowed(parts.Body, format.DelSp);
  return text;
}

// Blanks before the first '>' are passed over too, and counting stops at the first other
// character: " > a > b" is 1.
int QuoteDepth(std::string_view line) {
  int depth = 0;
  for (char c : line) {
    if (c == '>')
      ++depth;
    else if (c != ' ')
      break;
  }
  return depth;
}

}  // namespace news
