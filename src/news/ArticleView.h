#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How an article is shown, apart from what it is: the headers shown, a
// flowed body joined into paragraphs, and the meaning of each line for its
// colour. Texts are in the editor's form (CR LF after each line): the
// header lines, an empty line, the body.
namespace news {

// The header names of a comma-separated list (the RAVLOK.INI key
// `headers`), blanks around each name dropped, empty names skipped.
std::vector<std::string> HeaderNames(std::string_view list);

// RFC 3676: the body is format=flowed (the Content-Type header says so),
// and whether the blank before a soft line break is part of the text
// (DelSp=yes: it is not).
struct TFlowedFormat {
  bool Flowed = false;
  bool DelSp = false;
};
TFlowedFormat FlowedFormatOf(std::string_view header);

// A flowed body with its soft line breaks undone: the lines of a
// paragraph (those ending in a blank, at the same quoting depth) joined
// into one, space-stuffing removed, quoted lines given back as ">" per
// level and one blank. The signature separator "-- " is never joined.
std::string JoinFlowed(std::string_view body, bool delSp);

// The article split into its header (the header lines with their CR LF)
// and body (after the empty line).
struct TArticleSplit {
  std::string_view Header;
  std::string_view Body;
};
TArticleSplit SplitArticle(std::string_view whole);

// The header lines shown of header: all of them when shown is empty or
// allHeaders is set; otherwise the fields named (in any case), in the order
// of the list, each with its folded lines.
std::string ShownHeader(std::string_view header, std::span<const std::string> shown, bool allHeaders);

// The article as a follow-up quotes it: all of it, with a flowed body
// joined.
std::string QuotableArticle(std::string_view whole);

// The quoting depth of a line: the '>' at its start, blanks between them
// allowed (">", "> >" and ">>" are 1, 2 and 2).
int QuoteDepth(std::string_view line);

}  // namespace news
