/*
 * Looks up capability labels and their arguments in the lines a server listed. The words are split
 * afresh for every query and compared without case. The first line whose first word is the label
 * decides: later lines with the same label are not looked at. With no lines at all the answer is
 * false.
 */
#include "nntp/Capabilities.h"

#include <cctype>

namespace nntp {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: std::toupper is undefined for a negative char.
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

const std::string* LineOf(const TCapabilities& capabilities, std::string_view label) {
  for (const std::string& line : capabilities.Lines) {
    const auto words = Words(line);
    if (!words.empty() && SameWord(words[0], label)) return &line;
  }
  return nullptr;
}

}  // namespace

bool TCapabilities::Has(std::string_view label) const { return LineOf(*this, label) != nullptr; }

bool TCapabilities::HasArgument(std::string_view label, std::string_view argument) const {
  const std::string* line = LineOf(*this, label);
  if (line == nullptr) return false;
  const auto words = Words(*line);
  // Starts at 1, so a label does not count as its own argument.
  for (size_t i = 1; i < words.size(); ++i)
    if (SameWord(words[i], argument)) return true;
  return false;
}

}  // namespace nntp
