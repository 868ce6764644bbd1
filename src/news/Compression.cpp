#include "news/Compression.h"

#include <cstdint>
#include <string>

#include "config/Settings.h"
#include "net/server/LogWindow.h"
#include "net/server/ServerLine.h"
#include "net/tcp/TcpKernel.h"
#include "news/SessionState.h"

namespace news {

namespace {

// The most of a server's reply that the log quotes.
constexpr size_t QuotedReplyLength = 60;

// 6494874 reads "6,494,874".
std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

void Verbose(const std::string& text) {
  if (net::Conversation.VerboseLog) net::WriteLogLine(text);
}

}  // namespace

bool StartCompression() {
  const uint16_t conn = Session.NewsConn;
  if (!config::Settings.Flag("compression") || net::TcpIsCompressed(conn) ||
      !Session.Capabilities.HasArgument("COMPRESS", "DEFLATE"))
    return true;
  // RFC 8054 2.2.2 and 7: compress only once no credential can follow.
  if (!Session.LoggedIn && Session.Capabilities.HasArgument("AUTHINFO", "USER")) {
    Verbose("--- Compression not asked for: a login may still follow");
    return true;
  }
  net::ServerWriteLine("COMPRESS DEFLATE", net::CommandLineFlags);
  std::string reply;
  if (net::ServerReadLine(reply, false) != net::TReadOutcome::Line) {
    net::WriteLogLine("*** No answer to COMPRESS; the connection is closed");
    return false;
  }
  if (reply.rfind("206", 0) != 0) {
    Verbose("--- Compression refused by the server (" + reply.substr(0, QuotedReplyLength) + ")");
    return true;
  }
  if (!net::TcpStartCompression(conn)) {
    net::WriteLogLine("*** Compression could not be started; the connection is closed");
    return false;
  }
  net::WriteLogLine("--- Compression on (DEFLATE)");
  return true;
}

void LogCompressedBytes() {
  const net::TCompressionCounts counts = net::TcpCompressionCounts(Session.NewsConn);
  if (!net::TcpIsCompressed(Session.NewsConn)) return;
  net::WriteLogLine("--- Compressed connection: " + Grouped(counts.WireReceived) + " bytes received, " +
                    Grouped(counts.Inflated) + " after inflating");
}

}  // namespace news
