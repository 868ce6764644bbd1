#pragma once
#include <string>
#include <string_view>
#include <vector>

// What a news server says it can do (RFC 3977 5.2).
namespace nntp {

struct TCapabilities {
  // The server answered CAPABILITIES with 101. A server that does not know
  // the command (4xx/5xx) lists nothing, as old servers did.
  bool Known = false;
  // One entry per capability line, as the server sent it.
  std::vector<std::string> Lines;

  // Some line's first word is Label (letters compared without case).
  bool Has(std::string_view label) const;
  // The line of Label has Argument among its further words.
  bool HasArgument(std::string_view label, std::string_view argument) const;
};

// The most capability lines kept; a server that sends more gets the rest
// read and dropped.
inline constexpr size_t MaxCapabilityLines = 64;

}  // namespace nntp
