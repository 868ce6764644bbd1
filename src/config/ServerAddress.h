#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// The news server as the user wrote it in Session Setup: "host",
// "host:port" or "[IPv6 address]:port", each optionally after "nntp://"
// (plain, as without it) or "nntps://" (TLS from the first byte). A bare
// IPv6 address (more than one colon, no brackets) is a host without a port.
struct TServerAddress {
  std::string Host;
  uint16_t Port = 0;
  bool Tls = false;
};

inline constexpr uint16_t DefaultNewsPort = 119;
inline constexpr uint16_t DefaultNntpsPort = 563;

// The host, port and TLS flag of Text; no value when a port is given that
// is not a number from 1 to 65535, the brackets do not close, or a URL form
// names no host or carries anything but a host and a port (a user name in
// it would end up in the parameter file).
std::optional<TServerAddress> ParseServerAddress(std::string_view text);

}  // namespace config
