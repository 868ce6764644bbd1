#pragma once
#include <string>
#include <string_view>

// The name this machine goes by.
namespace sys {

// A fully qualified name of this machine (its host name as the resolver's
// canonical name, or the host name itself when that already has a dot),
// or empty when it has none: a bare name, one of the "localhost" names or
// anything that is not a plain domain name. Looked up once a run.
std::string FullyQualifiedHostName();

// True when name is a domain name of two or more labels (letters, digits,
// hyphens) that is not one of the names of the loop-back host.
bool IsQualifiedDomain(std::string_view name);

}  // namespace sys
