#pragma once
#include <string>

#include "config/NewsParams.h"

namespace testing_support {

// The record's 1024 bytes as a string.
inline std::string ParamBytes(const config::TNewsParams& p) {
  return std::string(reinterpret_cast<const char*>(p.Data()), sizeof p);
}

// A new record with all six required fields filled.
inline config::TNewsParams FilledParams() {
  config::TNewsParams p = config::NewParams();
  p.NewsServer.Set("news.example.net");
  p.UserName.Set("Ada Lovelace");
  p.Organization.Set("Analytical Engines");
  p.MailUser.Set("ada");
  p.MailHost.Set("example.net");
  p.TimeZone.Set("GMT");
  return p;
}

}  // namespace testing_support
