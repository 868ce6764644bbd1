/*
 * Negotiates DEFLATE for the news conversation and logs how many bytes it carried.
 * StartCompression weighs the setting, the state of the connection and the server's capabilities
 * before it sends anything, and its result tells the caller whether the connection can still be
 * used. Both entry points read Session.Conn without a test, so a connection must be there when
 * they are called.
 */
#include "news/Compression.h"

#include <cstdint>
#include <string>

#include "net/server/LogWindow.h"
#include "net/tcp/TcpKernel.h"
#include "news/SessionState.h"
#include "nntp/ReplyCodes.h"

namespace news {

namespace {

// The most of a server's reply that the log quotes.
constexpr size_t QuotedReplyLength = 60;

// 6494874 reads "6,494,874".
std::string Grouped(uint64_t number) {
  std::string digits = std::to_string(number);
  // `at` counts the digits left of the last comma, so commas already inserted do not shift it:
  // 6494874 becomes "6494,874" at 7, "6,494,874" at 4, and 1 ends the loop.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

void Verbose(TNewsState& state, const std::string& text) {
  if (state.Session.Hooks.Verbose) state.Log.WriteLine(text);
}

}  // namespace

bool StartCompression(TNewsState& state) {
  nntp::TNntpConnection& conn = *state.Session.Conn;
  if (!state.Stored.Settings.Flag("compression") || net::TcpIsCompressed(conn.Handle()) ||
      !conn.Capabilities.HasArgument("COMPRESS", "DEFLATE"))
    return true;
  // RFC 8054 2.2.2 and 7: compress only once no credential can follow.
  if (!conn.LoggedIn && conn.Capabilities.HasArgument("AUTHINFO", "USER")) {
    Verbose(state, "--- Compression not asked for: a login may still follow");
    return true;
  }
  nntp::TRequest request;
  request.Line = "COMPRESS DEFLATE";
  request.Expect = nntp::reply::CompressionActive;
  request.LoginOn480 = false;
  const nntp::TReply reply = conn.Command(request);
  if (reply.Outcome != nntp::TOutcome::Done && reply.Outcome != nntp::TOutcome::Refused) {
    state.Log.WriteLine("*** No answer to COMPRESS; the connection is closed");
    return false;
  }
  if (!reply.Done()) {
    Verbose(state,
            "--- Compression refused by the server (" + reply.Status.substr(0, QuotedReplyLength) + ")");
    return true;
  }
  // The server compresses everything after its 206, so a failure here leaves the two sides reading
  // different streams; unlike a refusal, it cannot be passed over.
  if (!conn.StartCompression()) {
    state.Log.WriteLine("*** Compression could not be started; the connection is closed");
    return false;
  }
  state.Log.WriteLine("--- Compression on (DEFLATE)");
  return true;
}

void LogCompressedBytes(TNewsState& state) {
  const uint16_t handle = state.Session.Conn->Handle();
  const net::TCompressionCounts counts = net::TcpCompressionCounts(handle);
  if (!net::TcpIsCompressed(handle)) return;
  state.Log.WriteLine("--- Compressed connection: " + Grouped(counts.WireReceived) + " bytes received, " +
                      Grouped(counts.Inflated) + " after inflating");
}

}  // namespace news
