#pragma once
#include <string>

#include "config/NewsParams.h"

// What Session Setup offers in fields that are still empty, taken from the
// environment as other news readers take it.
namespace config {

struct TSetupDefaults {
  std::string NewsServer;    // NNTPSERVER (and NNTPPORT); only before RAVLOK.PRM exists
  std::string UserName;      // NAME
  std::string Organization;  // ORGANIZATION
  std::string MailUser;      // USER, else LOGNAME
  std::string MailHost;      // the machine's mail domain
};

// Reads the environment. firstSetup: RAVLOK.PRM does not exist yet, so
// NNTPSERVER may name the server. Values that do not fit their field, or a
// server that is not one, are not offered.
TSetupDefaults EnvironmentSetupDefaults(bool firstSetup);

// NNTPSERVER with NNTPPORT as Session Setup writes a server ("host:port",
// "[v6]:port"); empty when the two do not make a server.
std::string EnvironmentServer(const char* server, const char* port);

// The host part of the user's mail address: the first word of mailName
// (Debian's /etc/mailname) when there is one, else the domain of the
// machine's full name (what follows its first dot), else that name.
std::string MailDomain(const std::string& mailName, const std::string& fullHostName);

// Fills the empty Session Setup fields of params from defaults.
void ApplySetupDefaults(TNewsParams& params, const TSetupDefaults& defaults);

}  // namespace config
