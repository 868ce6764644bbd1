#include "config/SetupDefaults.h"

#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/ServerAddress.h"
#include "sys/FileRead.h"

namespace config {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// A value goes into a field only when it fits whole and holds no control
// character; a cut-off name or address would be wrong without a word.
template <std::size_t N>
std::string Fitting(const std::string& value, const TParamString<N>&) {
  if (value.size() > N) return {};
  for (unsigned char c : value)
    if (c < 32 || c == 127) return {};
  return value;
}

std::string FullHostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  std::string name = host;
  if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
    if (found->ai_canonname && std::strchr(found->ai_canonname, '.')) name = found->ai_canonname;
    ::freeaddrinfo(found);
  }
  return name;
}

}  // namespace

std::string EnvironmentServer(const char* server, const char* port) {
  std::string host = server ? server : "";
  while (!host.empty() && (host.back() == ' ' || host.back() == '\n')) host.pop_back();
  if (host.empty()) return {};
  auto address = ParseServerAddress(host);
  if (!address) return {};
  std::string portText = port ? port : "";
  if (portText.empty() || host.find("://") != std::string::npos) return host;
  // NNTPPORT names the port of a server given without one.
  const std::size_t colons = std::count(host.begin(), host.end(), ':');
  const bool hasPort = host.front() == '[' ? host.find("]:") != std::string::npos : colons == 1;
  if (hasPort) return host;
  std::string joined = (colons > 1 ? "[" + host + "]" : host) + ":" + portText;
  return ParseServerAddress(joined) ? joined : host;
  return host;
}

std::string MailDomain(const std::string& mailName, const std::string& fullHostName) {
  std::string name = mailName.substr(0, mailName.find_first_of(" \t\r\n"));
  if (!name.empty()) return name;
  const std::size_t dot = fullHostName.find('.');
  if (dot != std::string::npos && dot + 1 < fullHostName.size()) return fullHostName.substr(dot + 1);
  return fullHostName;
}

TSetupDefaults EnvironmentSetupDefaults(bool firstSetup) {
  TNewsParams p = NewParams();
  TSetupDefaults d;
  if (firstSetup)
    d.NewsServer =
        Fitting(EnvironmentServer(std::getenv("NNTPSERVER"), std::getenv("NNTPPORT")), p.NewsServer);
  d.UserName = Fitting(Env("NAME"), p.UserName);
  d.Organization = Fitting(Env("ORGANIZATION"), p.Organization);
  std::string user = Env("USER");
  d.MailUser = Fitting(user.empty() ? Env("LOGNAME") : user, p.MailUser);
  std::string mailName;
  sys::ReadFileBytes("/etc/mailname", mailName, 255);
  d.MailHost = Fitting(MailDomain(mailName, FullHostName()), p.MailHost);
  return d;
}

void ApplySetupDefaults(TNewsParams& params, const TSetupDefaults& d) {
  auto fill = [](auto& field, const std::string& value) {
    if (field.Empty() && !value.empty()) field.Set(value);
  };
  fill(params.NewsServer, d.NewsServer);
  fill(params.UserName, d.UserName);
  fill(params.Organization, d.Organization);
  fill(params.MailUser, d.MailUser);
  fill(params.MailHost, d.MailHost);
}

}  // namespace config
