/*
 * Asks the news server for its capability list and looks words up in the answer. AskCapabilities
 * stores the lines as text up to the closing dot; the lookups split them into words anew on each
 * call. A list it returns without Known has no lines, so every lookup in it is false.
 */
#include "news/Capabilities.h"

#include <cctype>

#include "net/server/ServerLine.h"

namespace news {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The blank-separated words of a capability line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    // Trailing blanks leave end equal to at, so no empty word is added.
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// The pointer leads into capabilities.Lines and holds only while that vector is unchanged.
const std::string* LineOf(const TCapabilities& capabilities, std::string_view label) {
  for (const std::string& line : capabilities.Lines) {
    const auto words = Words(line);
    if (!words.empty() && SameWord(words[0], label)) return &line;
  }
  return nullptr;
}

}  // namespace

bool TCapabilities::Has(std::string_view label) const { return LineOf(*this, label) != nullptr; }

// With "LIST ACTIVE NEWSGROUPS", label "list" and argument "newsgroups" give true. Only the first
// line with the label counts.
bool TCapabilities::HasArgument(std::string_view label, std::string_view argument) const {
  const std::string* line = LineOf(*this, label);
  if (line == nullptr) return false;
  const auto words = Words(*line);
  for (size_t i = 1; i < words.size(); ++i)
    if (SameWord(words[i], argument)) return true;
  return false;
}

TCapabilities AskCapabilities() {
  TCapabilities capabilities;
  net::ServerWriteLine("CAPABILITIES", net::CommandLineFlags);
  std::string line;
  if (net::ServerReadLine(line, false) != net::TReadOutcome::Line || line.rfind("101", 0) != 0)
    return capabilities;
  for (;;) {
    if (net::ServerReadLine(line, false) != net::TReadOutcome::Line) {
      // Given up in the middle: what came is not the whole list.
      return TCapabilities{};
    }
    // Tested before the dots are undoubled, else a data line ".." would end the list early.
    if (line == ".") break;
    // RFC 3977 3.1.1: a leading dot is doubled.
    if (line.rfind("..", 0) == 0) line.erase(0, 1);
    // Lines past the limit must still be read, or they would be taken for the next command's
    // reply.
    if (capabilities.Lines.size() < MaxCapabilityLines) capabilities.Lines.push_back(line);
  }
  capabilities.Known = true;
  return capabilities;
}

}  // namespace news
