/*
 * Drives the transport's socket calls directly over loopback listeners and socket pairs, checking
 * both what a call returns and the status it leaves in net::KernelStatus. That status belongs to
 * the whole process, so it is checked before another transport call can replace it. The connect
 * and read time-outs are shared in the same way, and a test that shortens one puts the saved value
 * back. Handles come from a bounded table, with 0 standing for no connection, so a test that
 * leaves one open takes it from those that run later.
 */
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <thread>

#include "support/NetTestSupport.h"

namespace {

using namespace std::chrono_literals;

bool HaveIpv6Loopback() {
  nettest::TLoopbackListener Listener("::1");
  return Listener.Fd >= 0;
}

TEST(TcpFindKernel, SucceedsWhenSocketsCanBeMade) {
  // A value other than 0 beforehand, so that the 0 checked below must come from the call.
  net::KernelStatus = 42;
  net::TcpFindKernel();
  EXPECT_EQ(net::KernelStatus, 0);
}

// Runs in the death test's child: a seccomp filter makes every socket() call
// fail, as on a machine without TCP/IP.
void FindKernelWithoutSockets() {
  dup2(2, 1);  // the message goes to standard output; let the matcher see it
  // Loads the system call's number and compares it with socket's. A match goes on to the next
  // statement, which returns EAFNOSUPPORT; any other number skips one statement and is allowed, so
  // the message can still be written.
  sock_filter Filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAFNOSUPPORT),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog Program{static_cast<unsigned short>(sizeof Filter / sizeof Filter[0]), Filter};
  // Without no_new_privs the kernel refuses a filter from an unprivileged process. Code 3 keeps a
  // failed setup from passing for the expected code 9.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &Program) != 0)
    _exit(3);
  net::TcpFindKernel();
}

TEST(TcpFindKernelDeathTest, EndsWithCode9WhenNoSocketCanBeMade) {
  // The child process keeps the filter, which cannot be removed once installed, and the redirected
  // output away from the other tests.
  EXPECT_EXIT(FindKernelWithoutSockets(), testing::ExitedWithCode(9),
              "\\*\\*\\* Error - PC/TCP interrupt not found\\.");
}

struct TResolveCase {
  const char* What;
  std::string Name;
  bool Resolves;
};

TEST(TcpResolveName, ResolvesNamesAndLiterals) {
  const TResolveCase Cases[] = {
      {"an IPv4 literal", "127.0.0.1", true},
      {"the local host's name", "localhost", true},
      {"a name that does not exist", "no-such-host.invalid", false},
      {"an empty name", "", false},
      {"text after a zero byte is not part of the name", std::string("127.0.0.1\0junk", 14), true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    net::TTcpAddress Address = 0;
    EXPECT_EQ(net::TcpResolveName(Case.Name, Address), Case.Resolves);
    EXPECT_EQ(net::KernelStatus, Case.Resolves ? net::StatusOk : net::StatusNoName);
    if (Case.Resolves) {
      EXPECT_NE(Address, 0u);
    }
  }
}

TEST(TcpOpen, ConnectsAndExchangesBytes) {
  nettest::TLoopbackListener Listener;
  ASSERT_GE(Listener.Fd, 0);
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Listener.Port);
  ASSERT_NE(Handle, 0);
  EXPECT_LE(Handle, net::MaxHandles);
  int Server = Listener.Accept();
  ASSERT_GE(Server, 0);

  EXPECT_TRUE(net::TcpControl(Handle, 0x8000));
  ASSERT_TRUE(net::TcpWrite(Handle, "hello", 5, 0));
  // Zeroed because recv adds no terminator and EXPECT_STREQ needs one after the 5 bytes.
  char Got[16] = {};
  ASSERT_EQ(recv(Server, Got, sizeof Got, 0), 5);
  EXPECT_STREQ(Got, "hello");

  ASSERT_EQ(send(Server, "world", 5, 0), 5);
  char Buffer[16];
  // Goes in as the room in Buffer, 16, and comes back as the number of bytes read, 5.
  uint16_t Count = sizeof Buffer;
  ASSERT_TRUE(net::TcpRead(Handle, Buffer, Count, 0, 0));
  EXPECT_EQ(std::string(Buffer, Count), "world");
  EXPECT_EQ(net::KernelStatus, net::StatusOk);

  EXPECT_TRUE(net::TcpClose(Handle));
  EXPECT_FALSE(net::TcpControl(Handle, 0x8000)) << "a closed handle is no longer valid";
  EXPECT_EQ(net::KernelStatus, net::StatusBadHandle);
  EXPECT_FALSE(net::TcpClose(Handle));
}

TEST(TcpOpen, TriesEachAddressOfTheName) {
  // "localhost" stands for ::1 and 127.0.0.1 here; a listener on one of them
  // is reached whichever comes first.
  nettest::TLoopbackListener Listener("127.0.0.1");
  ASSERT_GE(Listener.Fd, 0);
  const uint16_t Handle = nettest::OpenTo("localhost", Listener.Port);
  ASSERT_NE(Handle, 0);
  EXPECT_GE(Listener.Accept(), 0);
  net::TcpClose(Handle);
}

TEST(TcpOpen, ReachesAnIpv6Peer) {
  if (!HaveIpv6Loopback()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  nettest::TLoopbackListener Listener("::1");
  const uint16_t Handle = nettest::OpenTo("::1", Listener.Port);
  ASSERT_NE(Handle, 0);
  ASSERT_GE(Listener.Accept(), 0);
  net::TTcpAddress Local = 0;
  EXPECT_TRUE(net::TcpGetLocalAddress(Handle, Local));
  net::TcpClose(Handle);
}

TEST(TcpOpen, FailuresLeaveAStatus) {
  net::TConnectAddress Request;
  // A port nobody listens on: the listener is closed before the connect.
  uint16_t Port;
  {
    nettest::TLoopbackListener Listener;
    Port = Listener.Port;
  }
  ASSERT_TRUE(net::TcpResolveName("127.0.0.1", Request.HostAddress));
  Request.RemotePort = Port;
  EXPECT_FALSE(net::TcpOpen(Request));
  EXPECT_EQ(net::KernelStatus, net::StatusConnectFailed);

  net::TConnectAddress Unknown;
  Unknown.HostAddress = 0x7fffffff;
  Unknown.RemotePort = Port;
  EXPECT_FALSE(net::TcpOpen(Unknown));
  EXPECT_EQ(net::KernelStatus, net::StatusBadAddress);

  // Only the protocol differs from the first request, so the change from StatusConnectFailed to
  // StatusBadAddress is due to it alone.
  Request.Protocol = 17;
  EXPECT_FALSE(net::TcpOpen(Request));
  EXPECT_EQ(net::KernelStatus, net::StatusBadAddress);
}

TEST(TcpOpen, ConnectGivesUpAfterTheTimeOut) {
  // A listener whose queue is full drops further connection requests, so the
  // connect waits until its time-out.
  nettest::TLoopbackListener Listener("127.0.0.1", 0);
  std::vector<int> Fillers;
  for (int I = 0; I < 4; ++I) {
    // Non-blocking, so that filling the queue cannot hold up the test itself; connect's result
    // does not matter here.
    int Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in To{};
    To.sin_family = AF_INET;
    To.sin_port = htons(Listener.Port);
    To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(Fd, reinterpret_cast<sockaddr*>(&To), sizeof To);
    Fillers.push_back(Fd);
  }
  std::this_thread::sleep_for(50ms);
  const auto Saved = net::TcpConnectTimeout();
  net::SetTcpConnectTimeout(300ms);
  const auto Start = std::chrono::steady_clock::now();
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Listener.Port);
  const auto Waited = std::chrono::steady_clock::now() - Start;
  // Restored before any check or skip can leave the test.
  net::SetTcpConnectTimeout(Saved);
  for (int Fd : Fillers) close(Fd);
  if (Handle != 0) {
    net::TcpClose(Handle);
    GTEST_SKIP() << "this kernel accepted past a full listen queue";
  }
  EXPECT_EQ(net::KernelStatus, net::StatusConnectFailed);
  // The lower bound, a little under the 300 ms set, tells a time-out from an immediate refusal.
  EXPECT_GE(Waited, 250ms);
  EXPECT_LT(Waited, 5s);
}

TEST(TcpLocalAddress, NamesTheLocalEnd) {
  nettest::TLoopbackListener Listener;
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Listener.Port);
  ASSERT_NE(Handle, 0);
  net::TTcpAddress Local = 0;
  ASSERT_TRUE(net::TcpGetLocalAddress(Handle, Local));
  std::string Name = "stale";
  ASSERT_TRUE(net::TcpAddressToName(Local, Name));
  EXPECT_FALSE(Name.empty());
  EXPECT_LE(Name.size(), 65u);
  net::TcpClose(Handle);

  EXPECT_FALSE(net::TcpGetLocalAddress(Handle, Local));
  EXPECT_EQ(net::KernelStatus, net::StatusBadHandle);
  // Filled again so that an empty name afterwards proves the failed lookup cleared it.
  Name = "stale";
  EXPECT_FALSE(net::TcpAddressToName(0, Name));
  EXPECT_TRUE(Name.empty()) << "a failed lookup leaves the name empty";
}

TEST(TcpRead, FailsOnClosedPeerAndOnSilence) {
  const auto Saved = net::TcpReadTimeout();
  net::SetTcpReadTimeout(200ms);
  char Buffer[8];
  {
    nettest::TSocketPair Pair;
    uint16_t Count = sizeof Buffer;
    // Silence has to be tried while the peer is still open; once it has closed, the same read
    // reports StatusClosed instead.
    EXPECT_FALSE(net::TcpRead(Pair.Handle, Buffer, Count, 0, 0));
    EXPECT_EQ(net::KernelStatus, net::StatusTimeout);
    Pair.ClosePeer();
    Count = sizeof Buffer;
    EXPECT_FALSE(net::TcpRead(Pair.Handle, Buffer, Count, 0, 0));
    EXPECT_EQ(net::KernelStatus, net::StatusClosed);
  }
  uint16_t Count = sizeof Buffer;
  EXPECT_FALSE(net::TcpRead(0, Buffer, Count, 0, 0));
  EXPECT_EQ(net::KernelStatus, net::StatusBadHandle);
  net::SetTcpReadTimeout(Saved);
}

TEST(TcpWrite, SendsEveryByteOfALargeBlock) {
  // Far more than a socket buffer holds: the send must go on past partial writes.
  nettest::TSocketPair Pair;
  std::string Block(8 << 20, '\0');
  // I * 7 alone repeats every 256 bytes, so I / 4096 shifts the pattern by one in each 4096-byte
  // block: byte 0 is 0, byte 4096 is 1. A block lost or out of place then shows up in the
  // comparison.
  for (size_t I = 0; I < Block.size(); ++I) Block[I] = static_cast<char>(I * 7 + I / 4096);
  std::string Got;
  // Must drain the peer's end while the write runs, as the write cannot finish with the buffers
  // full. Got may be looked at only after the join.
  std::thread Reader([&] { Got = Pair.Received(1000ms); });
  EXPECT_TRUE(net::TcpWrite(Pair.Handle, Block.data(), Block.size(), 0));
  Reader.join();
  // Compared inside EXPECT_TRUE so that a failure prints the sizes and not megabytes of data.
  EXPECT_TRUE(Got == Block) << "received " << Got.size() << " of " << Block.size() << " bytes";
}

TEST(TcpAdoptSocket, HandlesAreReusedAndBounded) {
  std::vector<std::unique_ptr<nettest::TSocketPair>> Pairs;
  // Takes every handle there is, so it needs all of them free at the start; one left open by an
  // earlier test in the same process fails the assertion.
  for (int I = 0; I < net::MaxHandles; ++I) {
    Pairs.push_back(std::make_unique<nettest::TSocketPair>());
    ASSERT_NE(Pairs.back()->Handle, 0) << "pair " << I;
  }
  int Fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, Fds), 0);
  EXPECT_FALSE(net::TcpAdoptSocket(Fds[0]));
  EXPECT_EQ(net::KernelStatus, net::StatusNoHandles);
  close(Fds[1]);
  // Noted before the pair is destroyed. Its handle is then the only free one, so the next pair
  // must get the same number.
  const uint16_t Freed = Pairs[10]->Handle;
  Pairs[10].reset();
  nettest::TSocketPair Again;
  EXPECT_EQ(Again.Handle, Freed);
}

}  // namespace
