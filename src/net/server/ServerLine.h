#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "sys/Secret.h"

// Reading and writing one line of a conversation with a server (news or
// mail), with the retry box when no line comes and the verbose log.
namespace net {

// The values every conversation with a server shares, in one object that
// start-up resets as a whole.
struct TConversationState {
  // The connection ServerReadLine and ServerWriteLine use.
  uint16_t CurrentConn = 0;
  // Every line sent and received goes to the connection log (off at
  // start-up).
  bool VerboseLog = false;
  // The last ServerReadLine gave up on its line (the user answered No,
  // pressed Esc during the wait, or the server closed the connection) and
  // handed back ".".
  bool ReadAbandoned = false;
};
inline TConversationState Conversation;

// What one ServerReadLine came back with.
enum class TReadOutcome {
  Line,     // a line from the server
  GivenUp,  // the user gave up waiting; "." was handed back
  Closed,   // the server closed the connection; "." was handed back
};

// Flag words for ServerWriteLine: command lines and the final "." of a text,
// and the header and body lines of a text (and SMTP commands).
inline constexpr uint16_t CommandLineFlags = 16;
inline constexpr uint16_t TextLineFlags = 0;

inline constexpr const char* HaltedLine = "*** Halted due to read timeout...\n";

// What runs when the user stops the program from the retry box, before the
// screen is given back: the application saves its group store there. The
// hook must return.
void SetReadCancelHook(std::function<void()> Hook);

// What runs when a read finds that the server closed (or reset) the
// connection, or that its compressed stream is damaged (NoLineReason
// tells which), with that connection's handle, after "." was handed back:
// the news session says so and ends itself there. The hook must return.
void SetConnectionClosedHook(std::function<void(uint16_t Conn)> Hook);

// Reads the next line from CurrentConn. When none comes in time, asks
// whether to retry (again and again), give up (Line becomes "." and
// ReadAbandoned is set) or stop the program (the cancel hook runs, then the
// program halts with code 0). Esc during the wait, or an end signal, gives
// up without asking (GivenUp). When the server has closed the connection,
// or its compressed stream is damaged, there is nothing to retry: "." is handed back with ReadAbandoned set,
// the log says so and the closed hook runs (Closed). With AlwaysLog or VerboseLog the line is logged as
// R:"..."; the "." handed back when no line came only with VerboseLog.
TReadOutcome ServerReadLine(std::string& Line, bool AlwaysLog);

// As ServerReadLine, but Line views the line in the line reader's buffer
// (or a "." of its own): good only until the next read of any line.
TReadOutcome ServerReadLineView(std::string_view& Line, bool AlwaysLog);

// As ServerReadLine (without AlwaysLog), for replies whose lines may be
// longer than the line reader's 255 bytes, such as overview data: the
// pieces of one line are joined, up to MaxLength bytes, and the rest of a
// longer line is read and dropped. A line given up on in the middle hands
// back "." as ServerReadLine does.
TReadOutcome ServerReadLongLine(std::string& Line, size_t MaxLength);

// Sends Text and the line end to CurrentConn; a failed send is not reported
// (the reply that does not come shows it). Text must be one line: it is cut
// at its first CR or LF, so that it can never carry a second command, and
// the cut is noted in the log. With VerboseLog the line is logged as
// S:"...".
void ServerWriteLine(std::string_view Text, uint16_t Flags);

// Sends Command, a blank and Secret as one line (built and sent without a
// std::string copy that outlives the call) and logs it, with VerboseLog,
// as S:"Command ********": the secret never reaches the log. Secret must
// hold no CR or LF; one that does is not sent at all.
void ServerWriteSecretLine(std::string_view Command, const sys::TSecret& Secret, uint16_t Flags);

inline constexpr const char* SecretMask = "********";

}  // namespace net
