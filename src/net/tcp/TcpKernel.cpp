#include "net/tcp/TcpKernel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/tcp/Deflate.h"
#include "net/tcp/LineBuffer.h"
#include "net/tcp/TlsSession.h"
#include "sys/EndSignal.h"

namespace net {

// The status word every caller reads after a kernel operation, as callers
// of the resident kernel this layer stands for do: part of the contract.
uint16_t KernelStatus = 0;

namespace {

using Clock = std::chrono::steady_clock;

struct TSocketAddress {
  sockaddr_storage Storage{};
  socklen_t Length = 0;

  bool operator==(const TSocketAddress& Other) const {
    // The port lies within the compared bytes, so addresses that differ only in port are not
    // equal.
    return Length == Other.Length && std::memcmp(&Storage, &Other.Storage, Length) == 0;
  }
};

// One resolved name (or one local address): the addresses to try, in order.
struct TAddressEntry {
  TTcpAddress Token = 0;  // 0: slot unused
  std::vector<TSocketAddress> Addresses;
};

// Tokens count up from 1; a slot remembers the token it holds, so a token whose
// slot was reused fails instead of naming another host.
constexpr size_t AddressSlots = 256;

// An open connection: its socket, once TcpStartTls succeeded the TLS
// session that reads and writes on it, and once TcpStartCompression
// succeeded the streams that sit between those and the callers.
struct TConnection {
  int Fd = -1;
  std::unique_ptr<detail::TTlsSession> Tls;
  std::unique_ptr<detail::TDeflateStreams> Deflate;
};
static_assert(detail::TDeflateStreams::InputSize >= TLineBuffer::Size,
              "the streams take whatever the line buffer holds when compression starts");
// The kernel's state. Handles and address tokens are numbers any part of the
// process may hold, and every wait (the line reader's and TLS's too) runs the
// one hook, so there is one kernel per process, as with the resident kernel
// this layer stands for. Never destroyed: a session still open at exit must
// not be freed after the TLS library has cleaned up behind its own exit handler.
struct TKernel {
  std::chrono::milliseconds ReadTimeout{30000};
  std::chrono::milliseconds ConnectTimeout{20000};
  TWaitHook WaitHook;
  std::array<TAddressEntry, AddressSlots> AddressTable;
  TTcpAddress NextToken = 1;
  std::array<TConnection, MaxHandles + 1> Connections;
};
TKernel& Kernel = *new TKernel;

bool Fail(uint16_t Status) {
  KernelStatus = Status;
  return false;
}

bool Succeed() {
  KernelStatus = StatusOk;
  return true;
}

TTcpAddress RegisterAddresses(std::vector<TSocketAddress> Addresses) {
  for (const TAddressEntry& Entry : Kernel.AddressTable)
    if (Entry.Token != 0 && Entry.Addresses == Addresses) return Entry.Token;
  if (Kernel.NextToken == 0) Kernel.NextToken = 1;  // after 2^32 registrations
  TTcpAddress Token = Kernel.NextToken++;
  TAddressEntry& Slot = Kernel.AddressTable[Token % AddressSlots];
  Slot.Token = Token;
  Slot.Addresses = std::move(Addresses);
  return Token;
}

const TAddressEntry* FindAddress(TTcpAddress Token) {
  if (Token == 0) return nullptr;
  const TAddressEntry& Slot = Kernel.AddressTable[Token % AddressSlots];
  return Slot.Token == Token ? &Slot : nullptr;
}

TConnection* ConnectionOf(uint16_t Handle) {
  if (Handle == 0 || Handle > MaxHandles || Kernel.Connections[Handle].Fd < 0) return nullptr;
  return &Kernel.Connections[Handle];
}

int SocketOf(uint16_t Handle) {
  const TConnection* Connection = ConnectionOf(Handle);
  return Connection ? Connection->Fd : -1;
}

bool MakeNonBlocking(int Fd) {
  int Flags = fcntl(Fd, F_GETFL, 0);
  return Flags >= 0 && fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) == 0;
}

// Milliseconds left until Deadline, rounded up so a poll never spins.
int MillisecondsLeft(Clock::time_point Deadline) {
  // With 0.4 ms left the result is 1; only a deadline reached or passed gives 0. The cap of 2^30
  // ms, about 12 days, keeps a far deadline within int.
  auto Left = Deadline - Clock::now();
  if (Left <= Clock::duration::zero()) return 0;
  auto Ms = std::chrono::ceil<std::chrono::milliseconds>(Left).count();
  return static_cast<int>(std::min<long long>(Ms, 1 << 30));
}

// A wait is given up when the program is ending or the hook says so.
bool GiveUp() { return sys::EndSignalReceived() != 0 || (Kernel.WaitHook && Kernel.WaitHook()); }

using detail::TWait;
using detail::WaitFor;

// Connects Fd within Deadline.
TWait ConnectWithin(int Fd, const TSocketAddress& Address, Clock::time_point Deadline) {
  if (connect(Fd, reinterpret_cast<const sockaddr*>(&Address.Storage), Address.Length) == 0)
    return TWait::Ready;
  // An interrupted connect carries on in the background, so EINTR is waited for just like
  // EINPROGRESS.
  if (errno != EINPROGRESS && errno != EINTR) return TWait::Failed;
  TWait Waited = WaitFor(Fd, POLLOUT, Deadline);
  if (Waited != TWait::Ready) return Waited;
  // POLLOUT also reports a connect that failed; SO_ERROR holds the real result, 0 meaning
  // connected.
  int Error = 0;
  socklen_t Length = sizeof Error;
  return getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Length) == 0 && Error == 0 ? TWait::Ready
                                                                                  : TWait::Failed;
}

// A name lookup on a thread of its own, which owns the result once the
// waiter has given up.
struct TLookup {
  // Guards the fields below, so that one side ends up with the addrinfo list: if Done is set first
  // the waiter takes Found, if Abandoned is set first the lookup thread frees its answer.
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;
  bool Abandoned = false;
  int Result = EAI_FAIL;
  addrinfo* Found = nullptr;
};

int LookUp(const std::string& Host, addrinfo*& Found) {
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_protocol = IPPROTO_TCP;
  Hints.ai_flags = AI_ADDRCONFIG;
  Found = nullptr;
  int Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
  if (Result == EAI_BADFLAGS || (Result != 0 && Found == nullptr)) {
    // Without a configured address of a family (a bare container has only
    // loopback), AI_ADDRCONFIG can hide even "localhost"; ask once more without it.
    Hints.ai_flags = 0;
    Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
  }
  return Result;
}

// Looks Host up; false with StatusAbandoned when the wait was given up.
bool LookUpWhileWaiting(const std::string& Host, int& Result, addrinfo*& Found) {
  // A literal address needs no lookup and no thread.
  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_protocol = IPPROTO_TCP;
  Hints.ai_flags = AI_NUMERICHOST;
  Found = nullptr;
  Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
  if (Result == 0) return true;

  auto Lookup = std::make_shared<TLookup>();
  // The detached thread has its own copy of Host and a shared reference to Lookup, so both outlive
  // this function when the wait is given up while getaddrinfo still blocks.
  std::thread([Lookup, Host] {
    addrinfo* Answer = nullptr;
    int Code = LookUp(Host, Answer);
    std::lock_guard<std::mutex> Guard(Lookup->Lock);
    if (Lookup->Abandoned) {
      if (Answer) freeaddrinfo(Answer);
      return;
    }
    Lookup->Result = Code;
    Lookup->Found = Answer;
    Lookup->Done = true;
    Lookup->Finished.notify_one();
  }).detach();

  std::unique_lock<std::mutex> Guard(Lookup->Lock);
  for (;;) {
    if (Lookup->Finished.wait_for(Guard, WaitSlice, [&] { return Lookup->Done; })) break;
    // The hook is application code and may take time; without the lock held, an answer that comes
    // in meanwhile can be stored.
    Guard.unlock();
    const bool Quit = GiveUp();
    Guard.lock();
    // Done is tested again because the answer may have arrived while the lock was free; it is then
    // used even though the hook asked to stop.
    if (Quit && !Lookup->Done) {
      Lookup->Abandoned = true;
      KernelStatus = StatusAbandoned;
      return false;
    }
  }
  Result = Lookup->Result;
  Found = Lookup->Found;
  return true;
}

void SetPort(TSocketAddress& Address, uint16_t Port) {
  if (Address.Storage.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&Address.Storage)->sin_port = htons(Port);
  else if (Address.Storage.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&Address.Storage)->sin6_port = htons(Port);
}

bool AddHandle(int Fd) {
  for (uint16_t Handle = 1; Handle <= MaxHandles; ++Handle) {
    if (Kernel.Connections[Handle].Fd < 0) {
      Kernel.Connections[Handle].Fd = Fd;
      KernelStatus = Handle;
      return true;
    }
  }
  close(Fd);
  return Fail(StatusNoHandles);
}

bool IsLoopback(const sockaddr_storage& Storage) {
  if (Storage.ss_family == AF_INET)
    return (ntohl(reinterpret_cast<const sockaddr_in*>(&Storage)->sin_addr.s_addr) >> 24) == 127;
  if (Storage.ss_family != AF_INET6) return false;
  const in6_addr& Address = reinterpret_cast<const sockaddr_in6*>(&Storage)->sin6_addr;
  if (IN6_IS_ADDR_LOOPBACK(&Address)) return true;
  return IN6_IS_ADDR_V4MAPPED(&Address) && Address.s6_addr[12] == 127;
}

}  // namespace

TWait detail::WaitFor(int Fd, short Events, Clock::time_point Deadline) {
  // Once the program is ending no wait begins, even on a ready socket. The hook is not asked here,
  // only after a slice that brought no event.
  if (sys::EndSignalReceived()) return TWait::Abandoned;
  for (;;) {
    const int Left = MillisecondsLeft(Deadline);
    pollfd Poll{Fd, Events, 0};
    // A deadline 250 ms away is polled as 100, 100 and about 50 ms. A deadline already passed
    // still gets one poll of 0 ms, so a ready socket counts as Ready.
    int Ready = poll(&Poll, 1, std::min(Left, static_cast<int>(WaitSlice.count())));
    // Errors and hang-ups also give a positive count; the caller's next recv, send or SO_ERROR
    // query finds the cause.
    if (Ready > 0) return TWait::Ready;
    if (Ready < 0 && errno != EINTR) return TWait::Failed;
    if (GiveUp()) return TWait::Abandoned;
    // Left was taken before the poll, so a value within one slice means this poll ran up to the
    // deadline. An interrupted poll goes round again instead.
    if (Ready == 0 && Left <= WaitSlice.count()) return TWait::TimedOut;
  }
}

void TcpFindKernel() {
  KernelStatus = 0;
  int Probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Probe < 0) Probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (Probe < 0) {
    std::fputs("*** Error - PC/TCP interrupt not found.\n", stdout);
    std::fflush(stdout);
    std::exit(9);
  }
  close(Probe);
}

bool TcpResolveName(const std::string& Name, TTcpAddress& Address) {
  // Names are at most 64 characters; the text ends at the first zero byte.
  std::string Host = Name.substr(0, 64);
  Host = Host.substr(0, Host.find('\0'));
  if (Host.empty()) return Fail(StatusNoName);

  addrinfo* Found = nullptr;
  int Result = 0;
  // KernelStatus is already StatusAbandoned here, and Fail(StatusNoName) would hide that the wait
  // was given up.
  if (!LookUpWhileWaiting(Host, Result, Found)) return false;
  if (Result != 0 || Found == nullptr) return Fail(StatusNoName);

  std::vector<TSocketAddress> Addresses;
  for (addrinfo* Info = Found; Info != nullptr; Info = Info->ai_next) {
    if (Info->ai_family != AF_INET && Info->ai_family != AF_INET6) continue;
    if (Info->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TSocketAddress Entry;
    std::memcpy(&Entry.Storage, Info->ai_addr, Info->ai_addrlen);
    Entry.Length = Info->ai_addrlen;
    // The resolver's order is kept because TcpOpen tries addresses in that order; a duplicate
    // could cost a second connect time-out.
    if (std::find(Addresses.begin(), Addresses.end(), Entry) == Addresses.end()) Addresses.push_back(Entry);
  }
  freeaddrinfo(Found);
  // Keeps empty lists out of the table: TcpAddressToName calls front() without a test.
  if (Addresses.empty()) return Fail(StatusNoName);
  Address = RegisterAddresses(std::move(Addresses));
  return Succeed();
}

bool TcpAddressToName(TTcpAddress Address, std::string& Name) {
  Name.clear();
  const TAddressEntry* Entry = FindAddress(Address);
  if (Entry == nullptr) return Fail(StatusBadAddress);
  char Host[NI_MAXHOST];
  const TSocketAddress& First = Entry->Addresses.front();
  // Without NI_NAMEREQD an address that has no name would come back as numeric text and pass for a
  // name.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&First.Storage), First.Length, Host, sizeof Host, nullptr,
                  0, NI_NAMEREQD) != 0)
    return Fail(StatusNoName);
  Name.assign(Host, std::min<size_t>(std::strlen(Host), 65));
  return Succeed();
}

bool TcpGetLocalAddress(uint16_t Handle, TTcpAddress& Address) {
  int Fd = SocketOf(Handle);
  if (Fd < 0) return Fail(StatusBadHandle);
  TSocketAddress Local;
  Local.Length = sizeof Local.Storage;
  if (getsockname(Fd, reinterpret_cast<sockaddr*>(&Local.Storage), &Local.Length) != 0)
    return Fail(StatusIoError);
  // An adopted socket may belong to another family, such as a Unix socket pair.
  if (Local.Storage.ss_family != AF_INET && Local.Storage.ss_family != AF_INET6)
    return Fail(StatusBadAddress);
  Address = RegisterAddresses({Local});
  return Succeed();
}

bool TcpOpen(const TConnectAddress& Request) {
  const TAddressEntry* Entry = FindAddress(Request.HostAddress);
  if (Entry == nullptr || Request.Protocol != 6) return Fail(StatusBadAddress);
  for (TSocketAddress Address : Entry->Addresses) {
    SetPort(Address, Request.RemotePort);
    int Fd = socket(Address.Storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0) continue;
    TWait Waited = ConnectWithin(Fd, Address, Clock::now() + Kernel.ConnectTimeout);
    if (Waited == TWait::Ready) return AddHandle(Fd);
    close(Fd);
    if (Waited == TWait::Abandoned) return Fail(StatusAbandoned);
  }
  return Fail(StatusConnectFailed);
}

bool TcpAdoptSocket(int Fd) {
  if (Fd < 0) return Fail(StatusBadHandle);
  // The read and write loops need EAGAIN to reach WaitFor; on a blocking socket recv could sleep
  // past the deadline without the hook running.
  if (!MakeNonBlocking(Fd)) {
    close(Fd);
    return Fail(StatusIoError);
  }
  return AddHandle(Fd);
}

bool TcpControl(uint16_t Handle, uint32_t) {
  if (SocketOf(Handle) < 0) return Fail(StatusBadHandle);
  return Succeed();
}

void detail::AckAtOnce(int Fd) {
#ifdef TCP_QUICKACK
  const int On = 1;
  // The result is ignored: on a socket that is not TCP the option fails and reading goes on as
  // before.
  setsockopt(Fd, IPPROTO_TCP, TCP_QUICKACK, &On, sizeof On);
#else
  (void)Fd;
#endif
}

namespace {

// The bytes as they come over the wire: through TLS when it runs.
bool ReadWire(TConnection& Connection, char* Buffer, uint16_t& Count, Clock::time_point Deadline) {
  if (Connection.Tls) {
    uint16_t Status = StatusOk;
    return Connection.Tls->Read(Buffer, Count, Deadline, Status) ? Succeed() : Fail(Status);
  }
  const int Fd = Connection.Fd;
  for (;;) {
    ssize_t Received = recv(Fd, Buffer, Count, 0);
    if (Received > 0) {
      Count = static_cast<uint16_t>(Received);
      return Succeed();
    }
    if (Received == 0) return Fail(StatusClosed);
    if (errno == EINTR) continue;
    // A reset is the peer gone as surely as an orderly close.
    if (errno == ECONNRESET || errno == ENOTCONN) return Fail(StatusClosed);
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(StatusIoError);
    // Only a wait can stall on a delayed acknowledgement; data already here
    // needs no system call for it.
    detail::AckAtOnce(Fd);
    TWait Waited = WaitFor(Fd, POLLIN, Deadline);
    if (Waited == TWait::TimedOut) return Fail(StatusTimeout);
    if (Waited == TWait::Abandoned) return Fail(StatusAbandoned);
    if (Waited == TWait::Failed) return Fail(StatusIoError);
  }
}

// Inflated bytes, reading the wire only when what it gave is used up.
bool ReadInflated(TConnection& Connection, char* Buffer, uint16_t& Count, Clock::time_point Deadline) {
  detail::TDeflateStreams& Streams = *Connection.Deflate;
  for (;;) {
    uint16_t Produced = Count;
    switch (Streams.Inflate(Buffer, Produced)) {
      case detail::TDeflateStreams::TInflated::Data:
        Count = Produced;
        return Succeed();
      case detail::TDeflateStreams::TInflated::Damaged:
        return Fail(StatusDamaged);
      case detail::TDeflateStreams::TInflated::NeedInput:
        break;
    }
    uint16_t Room = 0;
    char* Into = Streams.InputRoom(Room);
    if (!ReadWire(Connection, Into, Room, Deadline)) {
      // A close between two flushed replies is a close; inside one it
      // leaves a reply that can never be whole.
      if (KernelStatus == StatusClosed && !Streams.AtBoundary()) return Fail(StatusDamaged);
      return false;
    }
    Streams.Received(Room);
  }
}

bool WriteWire(TConnection& Connection, const char* Data, size_t Count, Clock::time_point Deadline) {
  if (Connection.Tls) {
    uint16_t Status = StatusOk;
    return Connection.Tls->Write(Data, Count, Deadline, Status) ? Succeed() : Fail(Status);
  }
  const int Fd = Connection.Fd;
  size_t Sent = 0;
  while (Sent < Count) {
    ssize_t Done = send(Fd, Data + Sent, Count - Sent, MSG_NOSIGNAL);
    if (Done > 0) {
      Sent += static_cast<size_t>(Done);
      continue;
    }
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return Fail(errno == EPIPE || errno == ECONNRESET ? StatusClosed : StatusIoError);
    TWait Waited = WaitFor(Fd, POLLOUT, Deadline);
    if (Waited == TWait::TimedOut) return Fail(StatusTimeout);
    if (Waited == TWait::Abandoned) return Fail(StatusAbandoned);
    if (Waited == TWait::Failed) return Fail(StatusIoError);
  }
  return Succeed();
}

}  // namespace

bool detail::TcpReadUntil(uint16_t Handle, char* Buffer, uint16_t& Count, Clock::time_point Deadline) {
  TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr) return Fail(StatusBadHandle);
  if (Count == 0) return Fail(StatusIoError);
  return Connection->Deflate ? ReadInflated(*Connection, Buffer, Count, Deadline)
                             : ReadWire(*Connection, Buffer, Count, Deadline);
}

bool TcpRead(uint16_t Handle, char* Buffer, uint16_t& Count, uint32_t, uint16_t) {
  return detail::TcpReadUntil(Handle, Buffer, Count, Clock::now() + Kernel.ReadTimeout);
}

bool TcpWrite(uint16_t Handle, const char* Data, size_t Count, uint16_t) {
  TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr) return Fail(StatusBadHandle);
  const Clock::time_point Deadline = Clock::now() + Kernel.ReadTimeout;
  if (!Connection->Deflate) return WriteWire(*Connection, Data, Count, Deadline);
  std::string Wire;
  if (!Connection->Deflate->Deflate(Data, Count, Wire)) return Fail(StatusIoError);
  return WriteWire(*Connection, Wire.data(), Wire.size(), Deadline);
}

bool TcpClose(uint16_t Handle) {
  TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr) return Fail(StatusBadHandle);
  Connection->Deflate.reset();
  Connection->Tls.reset();
  close(Connection->Fd);
  Connection->Fd = -1;
  return Succeed();
}

TTlsResult TcpStartTls(uint16_t Handle, TLineBuffer& Buffer, const std::string& HostName) {
  TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr) {
    KernelStatus = StatusBadHandle;
    return {TTlsFailure::Handshake, "the connection is not open"};
  }
  if (Connection->Tls) {
    KernelStatus = StatusTlsFailed;
    return {TTlsFailure::Handshake, "TLS is already running on the connection"};
  }
  // RFC 8054: TLS goes below compression, never inside it.
  if (Connection->Deflate) {
    KernelStatus = StatusTlsFailed;
    return {TTlsFailure::Handshake, "the connection runs compression already"};
  }
  // RFC 4642 / RFC 7457: nothing that arrived in the clear may be read as if
  // it had come over TLS (an attacker can append "replies" to the 382).
  ResetLineBuffer(Buffer);
  TTlsResult Result;
  Connection->Tls =
      detail::TTlsSession::Start(Connection->Fd, HostName, Clock::now() + Kernel.ReadTimeout, Result);
  KernelStatus = Connection->Tls                            ? StatusOk
                 : Result.Failure == TTlsFailure::Abandoned ? StatusAbandoned
                                                            : StatusTlsFailed;
  return Result;
}

// Like the two queries below, this leaves KernelStatus as it was, so asking does not lose the last
// operation's status.
std::string TcpTlsDescription(uint16_t Handle) {
  const TConnection* Connection = ConnectionOf(Handle);
  return Connection && Connection->Tls ? Connection->Tls->Description() : std::string();
}

bool TcpIsEncrypted(uint16_t Handle) {
  const TConnection* Connection = ConnectionOf(Handle);
  return Connection && Connection->Tls;
}

bool TcpStartCompression(uint16_t Handle, TLineBuffer& Buffer) {
  TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr) return Fail(StatusBadHandle);
  if (Connection->Deflate) return Fail(StatusIoError);
  const std::string_view Already(Buffer.Data.data() + Buffer.LineHead, Buffer.LineTail - Buffer.LineHead);
  Connection->Deflate = detail::TDeflateStreams::Start(Already, Buffer.LfMayFollow);
  if (!Connection->Deflate) return Fail(StatusIoError);
  ResetLineBuffer(Buffer);
  return Succeed();
}

bool TcpIsCompressed(uint16_t Handle) {
  const TConnection* Connection = ConnectionOf(Handle);
  return Connection && Connection->Deflate;
}

TCompressionCounts TcpCompressionCounts(uint16_t Handle) {
  const TConnection* Connection = ConnectionOf(Handle);
  if (Connection == nullptr || !Connection->Deflate) return {};
  const detail::TDeflateStreams& Streams = *Connection->Deflate;
  return {Streams.WireReceived, Streams.Inflated, Streams.Sent, Streams.WireSent};
}

// A peer that cannot be determined counts as not loopback: a bad handle or a failed getpeername
// gives false.
bool TcpPeerIsLoopback(uint16_t Handle) {
  const int Fd = SocketOf(Handle);
  if (Fd < 0) return false;
  sockaddr_storage Peer{};
  socklen_t Length = sizeof Peer;
  if (getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &Length) != 0) return false;
  return IsLoopback(Peer);
}

void SetTcpWaitHook(TWaitHook Hook) { Kernel.WaitHook = std::move(Hook); }

bool TcpWaitTick() { return GiveUp(); }

void SetTcpReadTimeout(std::chrono::milliseconds Timeout) {
  Kernel.ReadTimeout = std::max(Timeout, std::chrono::milliseconds(0));
}
std::chrono::milliseconds TcpReadTimeout() { return Kernel.ReadTimeout; }
void SetTcpConnectTimeout(std::chrono::milliseconds Timeout) {
  Kernel.ConnectTimeout = std::max(Timeout, std::chrono::milliseconds(0));
}
std::chrono::milliseconds TcpConnectTimeout() { return Kernel.ConnectTimeout; }

}  // namespace net
