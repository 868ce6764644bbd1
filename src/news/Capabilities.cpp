#include "news/Capabilities.h"

#include "net/server/ServerLine.h"

namespace news {

TCapabilities AskCapabilities() {
  TCapabilities capabilities;
  net::ServerWriteLine("CAPABILITIES", net::CommandLineFlags);
  std::string line;
  if (net::ServerReadLine(line, false) != net::TReadOutcome::Line || line.rfind("101", 0) != 0)
    return capabilities;
  for (;;) {
    if (net::ServerReadLine(line, false) != net::TReadOutcome::Line) {
      // Given up in the middle: what came is not the whole list.
      return TCapabilities{};
    }
    // Tested before the dots are undoubled, else a data line ".." would end the list early.
    if (line == ".") break;
    // RFC 3977 3.1.1: a leading dot is doubled.
    if (line.rfind("..", 0) == 0) line.erase(0, 1);
    // Lines past the limit must still be read, or they would be taken for the next command's
    // reply.
    if (capabilities.Lines.size() < MaxCapabilityLines) capabilities.Lines.push_back(line);
  }
  capabilities.Known = true;
  return capabilities;
}

}  // namespace news
