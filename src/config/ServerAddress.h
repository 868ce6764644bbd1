#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace config {

// The news server as the user wrote it in Session Setup: "host",
// "host:port" or "[IPv6 address]:port". A bare IPv6 address (more than one
// colon, no brackets) is a host without a port.
struct TServerAddress {
  std::string Host;
  uint16_t Port = 0;
};

inline constexpr uint16_t DefaultNewsPort = 119;

// The host and port of Text; no value when a port is given that is not a
// number from 1 to 65535, or the brackets do not close.
std::optional<TServerAddress> ParseServerAddress(std::string_view Text);

}  // namespace config
