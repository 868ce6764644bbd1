#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The program's only contact with TCP/IP: a small set of kernel operations
// over POSIX sockets. Everything here is module-wide state used from one
// thread, one call at a time.
//
// Every operation returns true on success; its outputs are defined only then.
// After every operation, successful or not, KernelStatus holds its status:
// 0 on success (TcpOpen: the new connection's handle), otherwise one of the
// Status* codes below. This transport never reports 13.
namespace net {

struct TLineBuffer;

// Status of the last kernel operation (see above). TcpReadLine sets it to
// StatusNoLine when it has no line to hand back. One status word for the
// process, read after each call as callers of a resident kernel do.
extern uint16_t KernelStatus;

constexpr uint16_t StatusOk = 0;
constexpr uint16_t StatusNoName = 1;         // name did not resolve / address has no name
constexpr uint16_t StatusBadHandle = 2;      // no open connection has that handle
constexpr uint16_t StatusBadAddress = 3;     // address token unknown, or not a TCP request
constexpr uint16_t StatusConnectFailed = 4;  // every address refused or timed out
constexpr uint16_t StatusTimeout = 5;        // nothing arrived / could be sent in time
constexpr uint16_t StatusClosed = 6;         // the peer closed the connection
constexpr uint16_t StatusIoError = 7;        // any other socket error
constexpr uint16_t StatusNoHandles = 8;      // too many connections open
constexpr uint16_t StatusAbandoned = 9;      // the wait was given up (Esc, or the program is ending)
constexpr uint16_t StatusTlsFailed = 10;     // TLS could not start, or broke
constexpr uint16_t StatusDamaged = 11;       // the peer's compressed stream is damaged or cut off
constexpr uint16_t StatusNoLine = 19;        // TcpReadLine: no line to hand back

// An opaque host address. It names an entry in the transport's own table of
// socket addresses (one name may resolve to several, IPv6 and IPv4); only the
// transport interprets it. Tokens stay valid for the life of the program,
// though the table reuses the oldest of its entries once it is full.
using TTcpAddress = uint32_t;

// A connection request. Only RemotePort and the address carry meaning here;
// SecondPort is kept for callers that fill it and is ignored.
struct TConnectAddress {
  TTcpAddress HostAddress = 0;
  uint16_t RemotePort = 0;
  uint16_t SecondPort = 0;
  uint8_t Protocol = 6;  // only TCP (6) is offered
};

// Connection handles lie in 1..MaxHandles; a handle stays valid until TcpClose.
constexpr uint16_t MaxHandles = 255;

// Start-up check: succeeds when a TCP socket can be made. Otherwise writes
// "*** Error - PC/TCP interrupt not found." to standard output and ends the
// program with exit code 9. Also empties the line buffer and clears KernelStatus.
void TcpFindKernel();

// Resolves a host name (at most 64 characters are used; IPv6 and IPv4, also
// literal addresses) into Address. A name is looked up beside the program's
// own thread, so that the wait hook keeps running and can give it up.
bool TcpResolveName(const std::string& Name, TTcpAddress& Address);

// Reverse lookup of the first address behind Address. On success Name holds
// the host name cut to 65 characters; on failure Name is empty.
bool TcpAddressToName(TTcpAddress Address, std::string& Name);

// The local end's address of an open connection.
bool TcpGetLocalAddress(uint16_t Handle, TTcpAddress& Address);

// Opens a TCP connection, trying each address behind Request.HostAddress in
// turn, each within the connect time-out. On success KernelStatus holds the
// new connection's handle.
bool TcpOpen(const TConnectAddress& Request);

// Makes an already connected stream socket a connection of the transport,
// which then owns it (TcpClose closes it). On success KernelStatus holds the
// handle. Meant for connections made elsewhere, such as tests' socket pairs;
// on failure Fd is closed.
bool TcpAdoptSocket(int Fd);

// Connection control: the values mean nothing to sockets. Succeeds for an
// open handle.
bool TcpControl(uint16_t Handle, uint32_t Value);

// Receives whatever has arrived, at most Count bytes (Count > 0), waiting up
// to the read time-out for the first byte. On success Count holds the number
// of bytes received (at least 1). A peer that closed, a time-out or an error
// fail; a connection reset counts as closed. Extra and Flags are accepted
// for callers and ignored.
bool TcpRead(uint16_t Handle, char* Buffer, uint16_t& Count, uint32_t Extra, uint16_t Flags);

// Sends all Count bytes or fails (also after the write time-out). Flags are
// ignored.
bool TcpWrite(uint16_t Handle, const char* Data, size_t Count, uint16_t Flags);

// Closes the connection (a TLS one says so to the peer first, without
// waiting); the handle becomes free for reuse.
bool TcpClose(uint16_t Handle);

// Why TcpStartTls failed.
enum class TTlsFailure {
  None,
  Expired,        // the server's certificate has expired
  NotYetValid,    // ... is not valid yet
  WrongName,      // ... names another host
  UnknownIssuer,  // ... comes from an authority the trust store does not hold
  Untrusted,      // ... fails another check (Detail says which)
  Handshake,      // the peer broke off or spoke no TLS
  Timeout,        // the handshake did not end within the read time-out
  Abandoned,      // the wait was given up (Esc, or the program is ending)
  Library,        // the TLS library could not be set up
};

struct TTlsResult {
  TTlsFailure Failure = TTlsFailure::None;
  std::string Detail;  // the library's own words, for the log
  bool Ok() const { return Failure == TTlsFailure::None; }
};

// Runs a TLS client handshake on an open connection, within the read
// time-out and with the wait hook running, and from then on TcpRead,
// TcpWrite and the line reader go through TLS on it. The server's
// certificate chain is checked against the system's trust store
// (SSL_CERT_FILE and SSL_CERT_DIR point elsewhere) and its name against
// HostName (a DNS name or a literal IPv4/IPv6 address). TLS 1.2 is the
// oldest version taken. Bytes that Buffer (the connection's line buffer)
// holds are dropped first: whatever came before the handshake came in the
// clear and must not pass for encrypted replies. On failure the connection
// is useless and the caller closes it; KernelStatus is StatusTlsFailed
// (StatusAbandoned when the wait was given up).
TTlsResult TcpStartTls(uint16_t Handle, TLineBuffer& Buffer, const std::string& HostName);

// "TLS 1.3 (TLS_AES_256_GCM_SHA384)" for a connection that runs TLS, empty
// for a plain one.
std::string TcpTlsDescription(uint16_t Handle);

// The connection runs TLS.
bool TcpIsEncrypted(uint16_t Handle);

// The peer of the connection is a loopback address (127.0.0.0/8 or ::1,
// also as an IPv4-mapped IPv6 address).
bool TcpPeerIsLoopback(uint16_t Handle);

// RFC 8054: from now on the connection's bytes in both directions are one
// raw DEFLATE stream each, below TcpRead, TcpWrite and the line reader,
// plain or inside TLS. The caller has just read the line that turned it on
// (206) through Buffer; bytes it
// holds behind that line are the start of the peer's stream and move into
// it. Each TcpWrite is flushed on its own
// (Z_SYNC_FLUSH). A read that meets a stream that does not inflate, or a
// peer that closes in the middle of a compressed block, fails with
// StatusDamaged, and so does every read after it. Fails on a connection
// that runs compression already (it is started at most once).
bool TcpStartCompression(uint16_t Handle, TLineBuffer& Buffer);

// The connection runs compression.
bool TcpIsCompressed(uint16_t Handle);

// The bytes of a compressed connection so far: received on the wire and
// after inflating, sent before compressing and on the wire. All zero for a
// connection without compression.
struct TCompressionCounts {
  uint64_t WireReceived = 0;
  uint64_t Inflated = 0;
  uint64_t Sent = 0;
  uint64_t WireSent = 0;
};
TCompressionCounts TcpCompressionCounts(uint16_t Handle);

// What runs about every WaitSlice while an operation waits for the network
// (a name lookup, a connect, a read, a send): the application keeps its
// clock going there and looks for Esc. Returning true gives the wait up:
// the operation fails with StatusAbandoned. An end signal
// (sys/EndSignal.h) gives every wait up as well. An empty hook: none.
using TWaitHook = std::function<bool()>;
void SetTcpWaitHook(TWaitHook Hook);
// Runs the hook once, as a wait does between its slices, for a reader
// whose data keeps coming so that it never waits: true gives up.
bool TcpWaitTick();
inline constexpr std::chrono::milliseconds WaitSlice{100};

// Time-outs, settable so tests can use short ones. A read waits up to the read
// time-out (default 30 s) in all, also across the several reads that make up
// one TcpReadLine call; the same bounds a send. Each address that TcpOpen tries
// gets the connect time-out (default 20 s).
void SetTcpReadTimeout(std::chrono::milliseconds Timeout);
std::chrono::milliseconds TcpReadTimeout();
void SetTcpConnectTimeout(std::chrono::milliseconds Timeout);
std::chrono::milliseconds TcpConnectTimeout();

namespace detail {
// Receive with an absolute deadline, for the line reader; same contract as
// TcpRead otherwise.
bool TcpReadUntil(uint16_t Handle, char* Buffer, uint16_t& Count,
                  std::chrono::steady_clock::time_point Deadline);

// How a wait for a socket ended, and the wait itself: until Fd is ready for
// Events or Deadline passes, in slices between which the wait hook runs.
// The TLS layer waits on the same terms as the plain transport.
enum class TWait { Ready, TimedOut, Failed, Abandoned };
TWait WaitFor(int Fd, short Events, std::chrono::steady_clock::time_point Deadline);

// Asks the kernel to acknowledge what arrives on Fd at once. Servers that
// write a reply in several small pieces (INN among them) otherwise wait for
// our delayed acknowledgement, about 40 ms per reply. Linux clears the
// setting as it goes, so it is renewed before each wait for data.
void AckAtOnce(int Fd);
}  // namespace detail

}  // namespace net
