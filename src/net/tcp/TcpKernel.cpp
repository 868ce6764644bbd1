#include "net/tcp/TcpKernel.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/tcp/LineBuffer.h"

namespace net {

uint16_t KernelStatus = 0;

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds ReadTimeout{30000};
std::chrono::milliseconds ConnectTimeout{20000};

struct TSocketAddress {
  sockaddr_storage Storage{};
  socklen_t Length = 0;

  bool operator==(const TSocketAddress& Other) const {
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
std::array<TAddressEntry, AddressSlots> AddressTable;
TTcpAddress NextToken = 1;

std::array<int, MaxHandles + 1> Sockets = [] {
  std::array<int, MaxHandles + 1> Table;
  Table.fill(-1);
  return Table;
}();

bool Fail(uint16_t Status) {
  KernelStatus = Status;
  return false;
}

bool Succeed() {
  KernelStatus = StatusOk;
  return true;
}

TTcpAddress RegisterAddresses(std::vector<TSocketAddress> Addresses) {
  for (const TAddressEntry& Entry : AddressTable)
    if (Entry.Token != 0 && Entry.Addresses == Addresses) return Entry.Token;
  if (NextToken == 0) NextToken = 1;  // after 2^32 registrations
  TTcpAddress Token = NextToken++;
  TAddressEntry& Slot = AddressTable[Token % AddressSlots];
  Slot.Token = Token;
  Slot.Addresses = std::move(Addresses);
  return Token;
}

const TAddressEntry* FindAddress(TTcpAddress Token) {
  if (Token == 0) return nullptr;
  const TAddressEntry& Slot = AddressTable[Token % AddressSlots];
  return Slot.Token == Token ? &Slot : nullptr;
}

int SocketOf(uint16_t Handle) {
  if (Handle == 0 || Handle > MaxHandles) return -1;
  return Sockets[Handle];
}

bool MakeNonBlocking(int Fd) {
  int Flags = fcntl(Fd, F_GETFL, 0);
  return Flags >= 0 && fcntl(Fd, F_SETFL, Flags | O_NONBLOCK) == 0;
}

// Milliseconds left until Deadline, rounded up so a poll never spins.
int MillisecondsLeft(Clock::time_point Deadline) {
  auto Left = Deadline - Clock::now();
  if (Left <= Clock::duration::zero()) return 0;
  auto Ms = std::chrono::ceil<std::chrono::milliseconds>(Left).count();
  return static_cast<int>(std::min<long long>(Ms, 1 << 30));
}

// Waits until Fd is ready for Events or Deadline passes. 1 ready, 0 timed out,
// -1 error.
int WaitFor(int Fd, short Events, Clock::time_point Deadline) {
  for (;;) {
    pollfd Poll{Fd, Events, 0};
    int Ready = poll(&Poll, 1, MillisecondsLeft(Deadline));
    if (Ready > 0) return 1;
    if (Ready == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

// Connects Fd within Deadline. Returns true when the connection is up.
bool ConnectWithin(int Fd, const TSocketAddress& Address, Clock::time_point Deadline) {
  if (connect(Fd, reinterpret_cast<const sockaddr*>(&Address.Storage), Address.Length) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;
  if (WaitFor(Fd, POLLOUT, Deadline) != 1) return false;
  int Error = 0;
  socklen_t Length = sizeof Error;
  return getsockopt(Fd, SOL_SOCKET, SO_ERROR, &Error, &Length) == 0 && Error == 0;
}

void SetPort(TSocketAddress& Address, uint16_t Port) {
  if (Address.Storage.ss_family == AF_INET)
    reinterpret_cast<sockaddr_in*>(&Address.Storage)->sin_port = htons(Port);
  else if (Address.Storage.ss_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&Address.Storage)->sin6_port = htons(Port);
}

bool AddHandle(int Fd) {
  for (uint16_t Handle = 1; Handle <= MaxHandles; ++Handle) {
    if (Sockets[Handle] < 0) {
      Sockets[Handle] = Fd;
      KernelStatus = Handle;
      return true;
    }
  }
  close(Fd);
  return Fail(StatusNoHandles);
}

}  // namespace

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
  ResetLineBuffer();
}

bool TcpResolveName(const std::string& Name, TTcpAddress& Address) {
  // Names are at most 64 characters; the text ends at the first zero byte.
  std::string Host = Name.substr(0, 64);
  Host = Host.substr(0, Host.find('\0'));
  if (Host.empty()) return Fail(StatusNoName);

  addrinfo Hints{};
  Hints.ai_family = AF_UNSPEC;
  Hints.ai_socktype = SOCK_STREAM;
  Hints.ai_protocol = IPPROTO_TCP;
  Hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* Found = nullptr;
  int Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
  if (Result == EAI_BADFLAGS || (Result != 0 && Found == nullptr)) {
    // Without a configured address of a family (a bare container has only
    // loopback), AI_ADDRCONFIG can hide even "localhost"; ask once more without it.
    Hints.ai_flags = 0;
    Result = getaddrinfo(Host.c_str(), nullptr, &Hints, &Found);
  }
  if (Result != 0 || Found == nullptr) return Fail(StatusNoName);

  std::vector<TSocketAddress> Addresses;
  for (addrinfo* Info = Found; Info != nullptr; Info = Info->ai_next) {
    if (Info->ai_family != AF_INET && Info->ai_family != AF_INET6) continue;
    if (Info->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TSocketAddress Entry;
    std::memcpy(&Entry.Storage, Info->ai_addr, Info->ai_addrlen);
    Entry.Length = Info->ai_addrlen;
    if (std::find(Addresses.begin(), Addresses.end(), Entry) == Addresses.end()) Addresses.push_back(Entry);
  }
  freeaddrinfo(Found);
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
    if (ConnectWithin(Fd, Address, Clock::now() + ConnectTimeout)) return AddHandle(Fd);
    close(Fd);
  }
  return Fail(StatusConnectFailed);
}

bool TcpAdoptSocket(int Fd) {
  if (Fd < 0) return Fail(StatusBadHandle);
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

bool detail::TcpReadUntil(uint16_t Handle, char* Buffer, uint16_t& Count, Clock::time_point Deadline) {
  int Fd = SocketOf(Handle);
  if (Fd < 0) return Fail(StatusBadHandle);
  if (Count == 0) return Fail(StatusIoError);
  for (;;) {
    ssize_t Received = recv(Fd, Buffer, Count, 0);
    if (Received > 0) {
      Count = static_cast<uint16_t>(Received);
      return Succeed();
    }
    if (Received == 0) return Fail(StatusClosed);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return Fail(StatusIoError);
    int Ready = WaitFor(Fd, POLLIN, Deadline);
    if (Ready == 0) return Fail(StatusTimeout);
    if (Ready < 0) return Fail(StatusIoError);
  }
}

bool TcpRead(uint16_t Handle, char* Buffer, uint16_t& Count, uint32_t, uint16_t) {
  return detail::TcpReadUntil(Handle, Buffer, Count, Clock::now() + ReadTimeout);
}

bool TcpWrite(uint16_t Handle, const char* Data, size_t Count, uint16_t) {
  int Fd = SocketOf(Handle);
  if (Fd < 0) return Fail(StatusBadHandle);
  Clock::time_point Deadline = Clock::now() + ReadTimeout;
  size_t Sent = 0;
  while (Sent < Count) {
    ssize_t Done = send(Fd, Data + Sent, Count - Sent, MSG_NOSIGNAL);
    if (Done > 0) {
      Sent += static_cast<size_t>(Done);
      continue;
    }
    if (Done < 0 && errno == EINTR) continue;
    if (Done < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return Fail(errno == EPIPE ? StatusClosed : StatusIoError);
    int Ready = WaitFor(Fd, POLLOUT, Deadline);
    if (Ready == 0) return Fail(StatusTimeout);
    if (Ready < 0) return Fail(StatusIoError);
  }
  return Succeed();
}

bool TcpClose(uint16_t Handle) {
  int Fd = SocketOf(Handle);
  if (Fd < 0) return Fail(StatusBadHandle);
  Sockets[Handle] = -1;
  close(Fd);
  return Succeed();
}

void SetTcpReadTimeout(std::chrono::milliseconds Timeout) {
  ReadTimeout = std::max(Timeout, std::chrono::milliseconds(0));
}
std::chrono::milliseconds TcpReadTimeout() { return ReadTimeout; }
void SetTcpConnectTimeout(std::chrono::milliseconds Timeout) {
  ConnectTimeout = std::max(Timeout, std::chrono::milliseconds(0));
}
std::chrono::milliseconds TcpConnectTimeout() { return ConnectTimeout; }

}  // namespace net
