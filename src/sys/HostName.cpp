/*
 * Works out the machine's full domain name on first use and keeps it. The host name and the
 * resolver's answer pass the same check, so a caller gets either a qualified name or an empty
 * string.
 */
#include "sys/HostName.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace sys {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string LookUp() {
  // Zeroed and one byte longer than gethostname is told, so a name cut short still ends in a null.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  if (IsQualifiedDomain(name)) return name;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0) return {};
  // Copied before freeaddrinfo, which frees the text along with the list.
  std::string canonical = found && found->ai_canonname ? found->ai_canonname : "";
  freeaddrinfo(found);
  return IsQualifiedDomain(canonical) ? canonical : std::string();
}

}  // namespace

bool IsQualifiedDomain(std::string_view name) {
  if (name.empty() || name.size() > 253 || name.find('.') == std::string_view::npos) return false;
  if (name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  const std::string lower = Lower(name);
  // localhost, localhost.localdomain, localhost6.localdomain6, ...
  if (lower.rfind("localhost", 0) == 0) return false;
  return lower != "ip6-localhost" && lower != "ip6-loopback";
}

std::string FullyQualifiedHostName() {
  // An empty result is kept too: a failed lookup is not tried again.
  static const std::string name = LookUp();
  return name;
}

}  // namespace sys
