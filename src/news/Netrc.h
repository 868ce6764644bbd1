#pragma once
#include <string>
#include <string_view>

#include "sys/Secret.h"

// Logins from ~/.netrc, the file many network programs share:
// "machine HOST login USER password SECRET", "default" for any host, "#"
// to the end of a line a comment, "macdef" blocks skipped, words with
// blanks in double quotes.
namespace news {

enum class TNetrcOutcome {
  Found,       // a login and a password for the host
  NoEntry,     // the file names no usable login for the host
  NoFile,      // there is no such file
  Unsafe,      // group or others may read it: its passwords are not used
  Unreadable,  // not a regular file, too large, or reading failed
};

struct TNetrcLookup {
  TNetrcOutcome Outcome = TNetrcOutcome::NoFile;
  // The login found; also set for an entry without a password (NoEntry),
  // so a dialog can offer it.
  std::string Login;
  sys::TSecret Password;
};

// The entry for Host (its name compared without case; a "default" entry
// when no machine matches) in the file at Path. The file's bytes are wiped
// from memory once read.
TNetrcLookup LookupNetrc(const std::string& path, std::string_view host);

// $HOME/.netrc, or empty when HOME is not set.
std::string NetrcPath();

inline constexpr const char* NetrcUnsafeText =
    "Your ~/.netrc can be read by other users, so its passwords are not used. Make it private: "
    "chmod 600 ~/.netrc";

}  // namespace news
