/*
 * Splits the server text into host, port and TLS flag. ParseServerAddress takes off a URL scheme,
 * which selects the default port and adds stricter checks, then hands the rest to ParseHostPort,
 * which calls ParsePort for an explicit port. A failure in either helper comes back as no value.
 */
#include "config/ServerAddress.h"

#include <cctype>

namespace config {

namespace {

std::optional<uint16_t> ParsePort(std::string_view text) {
  // Five digits keep the value at 99999 or less, so the sum cannot overflow; 00119 passes as 119.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// Takes Prefix off the front of Text, whatever the letters' case.
bool TakePrefix(std::string_view& text, std::string_view prefix) {
  // The prefix must be given in lower case, as only the text is lowered; on a mismatch the text is
  // left whole.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::optional<TServerAddress> ParseHostPort(std::string_view text, uint16_t defaultPort) {
  TServerAddress address{std::string(text), defaultPort};
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // For [::1]:563 close is 4, so the host is ::1 and rest is :563.
    address.Host = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return address;
    if (rest.front() != ':') return std::nullopt;
    auto port = ParsePort(rest.substr(1));
    if (!port) return std::nullopt;
    address.Port = *port;
    return address;
  }
  const size_t colon = text.find(':');
  // Exactly one colon marks a port: news:119 is split, while ::1 stays whole with the default
  // port.
  if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return address;
  auto port = ParsePort(text.substr(colon + 1));
  if (!port) return std::nullopt;
  address.Host = std::string(text.substr(0, colon));
  address.Port = *port;
  return address;
}

}  // namespace

std::optional<TServerAddress> ParseServerAddress(std::string_view text) {
  bool tls = false;
  if (TakePrefix(text, "nntps://"))
    tls = true;
  else if (!TakePrefix(text, "nntp://"))
    return ParseHostPort(text, DefaultNewsPort);
  // A URL as a browser would copy it may end in one slash.
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // One closing slash is gone by now, so host/ passes, but host// and user@host are refused.
  if (text.find_first_of("/@?#") != std::string_view::npos) return std::nullopt;
  auto address = ParseHostPort(text, tls ? DefaultNntpsPort : DefaultNewsPort);
  if (!address || address->Host.empty()) return std::nullopt;
  address->Tls = tls;
  return address;
}

}  // namespace config
