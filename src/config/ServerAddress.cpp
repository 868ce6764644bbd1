#include "config/ServerAddress.h"

namespace config {

namespace {

std::optional<uint16_t> ParsePort(std::string_view Text) {
  if (Text.empty() || Text.size() > 5) return std::nullopt;
  unsigned Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return std::nullopt;
    Value = Value * 10 + static_cast<unsigned>(C - '0');
  }
  if (Value < 1 || Value > 65535) return std::nullopt;
  return static_cast<uint16_t>(Value);
}

}  // namespace

std::optional<TServerAddress> ParseServerAddress(std::string_view Text) {
  TServerAddress Address{std::string(Text), DefaultNewsPort};
  if (!Text.empty() && Text.front() == '[') {
    const size_t Close = Text.find(']');
    if (Close == std::string_view::npos) return std::nullopt;
    Address.Host = std::string(Text.substr(1, Close - 1));
    std::string_view Rest = Text.substr(Close + 1);
    if (Rest.empty()) return Address;
    if (Rest.front() != ':') return std::nullopt;
    auto Port = ParsePort(Rest.substr(1));
    if (!Port) return std::nullopt;
    Address.Port = *Port;
    return Address;
  }
  const size_t Colon = Text.find(':');
  if (Colon == std::string_view::npos || Text.find(':', Colon + 1) != std::string_view::npos) return Address;
  auto Port = ParsePort(Text.substr(Colon + 1));
  if (!Port) return std::nullopt;
  Address.Host = std::string(Text.substr(0, Colon));
  Address.Port = *Port;
  return Address;
}

}  // namespace config
