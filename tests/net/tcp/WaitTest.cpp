#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "support/NetTestSupport.h"
#include "sys/EndSignal.h"

// Every network wait runs the wait hook about ten times a second and can
// be given up there, or by an end signal, long before its time-out.
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Installs a hook for the life of the object: it counts its calls and
// gives the wait up from the given call on (never when 0).
class THookGuard {
 public:
  explicit THookGuard(int GiveUpAt, std::function<void(int)> OnCall = nullptr) {
    net::SetTcpWaitHook([this, GiveUpAt, OnCall] {
      ++Calls;
      if (OnCall) OnCall(Calls);
      return GiveUpAt != 0 && Calls >= GiveUpAt;
    });
  }
  ~THookGuard() { net::SetTcpWaitHook(nullptr); }
  int Calls = 0;
};

// Long time-outs, so that only the hook can end the waits quickly.
struct TLongTimeouts {
  TLongTimeouts() : Read(net::TcpReadTimeout()), Connect(net::TcpConnectTimeout()) {
    net::SetTcpReadTimeout(30s);
    net::SetTcpConnectTimeout(20s);
  }
  ~TLongTimeouts() {
    net::SetTcpReadTimeout(Read);
    net::SetTcpConnectTimeout(Connect);
  }
  std::chrono::milliseconds Read, Connect;
};

// A listener whose accept queue is full, so that a further connect stays
// unanswered (the kernel drops its SYN) as a distant, silent host's would.
struct TFullListener {
  TFullListener() : Listener("127.0.0.1", 0) {
    Filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in In{};
    In.sin_family = AF_INET;
    In.sin_port = htons(Listener.Port);
    inet_pton(AF_INET, "127.0.0.1", &In.sin_addr);
    Filled = connect(Filler, reinterpret_cast<sockaddr*>(&In), sizeof In) == 0;
  }
  ~TFullListener() { close(Filler); }
  nettest::TLoopbackListener Listener;
  int Filler = -1;
  bool Filled = false;
};

TEST(TcpWait, EveryWaitRunsTheHookAndCanBeGivenUpAtOnce) {
  TLongTimeouts Timeouts;
  struct TCase {
    const char* What;
    std::function<bool()> Wait;  // false when the wait failed, as it must
  };
  nettest::TSocketPair Pair;
  nettest::TLineReader Reader;
  TFullListener Full;
  ASSERT_TRUE(Full.Filled) << "the listener's queue could not be filled";
  const TCase Cases[] = {
      // A server that says nothing.
      {"read",
       [&] {
         char Buffer[16];
         uint16_t Count = sizeof Buffer;
         return net::TcpRead(Pair.Handle, Buffer, Count, 0, 0);
       }},
      // The line reader, with part of a line already in.
      {"line read",
       [&] {
         Pair.Send("half a li");
         std::string Line;
         bool Got = Reader.Read(Pair.Handle, Line) == 0;
         EXPECT_EQ(Reader.Reason, net::StatusAbandoned);
         EXPECT_EQ(Reader.Buffer.LineTail - Reader.Buffer.LineHead, 9) << "what came is kept";
         return Got;
       }},
      // A host that never answers the connect.
      {"connect",
       [&] {
         net::TConnectAddress Request;
         EXPECT_TRUE(net::TcpResolveName("127.0.0.1", Request.HostAddress));
         Request.RemotePort = Full.Listener.Port;
         return net::TcpOpen(Request);
       }},
  };
  for (const TCase& C : Cases) {
    THookGuard Hook(3);
    const auto Start = Clock::now();
    EXPECT_FALSE(C.Wait()) << C.What;
    const auto Waited = Clock::now() - Start;
    EXPECT_EQ(Hook.Calls, 3) << C.What;
    if (std::string(C.What) != "line read") {
      EXPECT_EQ(net::KernelStatus, net::StatusAbandoned) << C.What;
    }
    EXPECT_GE(Waited, 150ms) << C.What << ": the hook runs between slices of the wait";
    EXPECT_LT(Waited, 1s) << C.What;
  }
}

TEST(TcpWait, AHookThatLetsTheWaitGoOnChangesNothing) {
  TLongTimeouts Timeouts;
  nettest::TSocketPair Pair;
  nettest::TLineReader Reader;
  // The line arrives while the hook runs.
  THookGuard Hook(0, [&](int Call) {
    if (Call == 2) Pair.Send("211 3 1 3 ravlok.test\r\n");
  });
  std::string Line;
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "211 3 1 3 ravlok.test");
  EXPECT_EQ(Hook.Calls, 2);
}

TEST(TcpWait, AnEndSignalGivesTheWaitUp) {
  TLongTimeouts Timeouts;
  sys::CatchEndSignals();
  nettest::TSocketPair Pair;
  {
    THookGuard Hook(0, [](int Call) {
      if (Call == 2) raise(SIGTERM);
    });
    std::string Line;
    nettest::TLineReader Reader;
    const auto Start = Clock::now();
    EXPECT_EQ(Reader.Read(Pair.Handle, Line), -1);
    EXPECT_LT(Clock::now() - Start, 1s);
    EXPECT_EQ(Reader.Reason, net::StatusAbandoned);
    // Once the program is ending, no further wait starts.
    char Buffer[4];
    uint16_t Count = sizeof Buffer;
    EXPECT_FALSE(net::TcpRead(Pair.Handle, Buffer, Count, 0, 0));
    EXPECT_EQ(net::KernelStatus, net::StatusAbandoned);
    EXPECT_EQ(Hook.Calls, 2);
  }
  sys::ClearEndSignal();
  signal(SIGTERM, SIG_DFL);
}

TEST(TcpWait, AResetIsAClosedConnection) {
  TLongTimeouts Timeouts;
  nettest::TLoopbackListener Listener;
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Listener.Port);
  ASSERT_NE(Handle, 0);
  const int Server = Listener.Accept();
  ASSERT_GE(Server, 0);
  // Closing with a zero linger sends a reset instead of an orderly end.
  linger Abort{1, 0};
  setsockopt(Server, SOL_SOCKET, SO_LINGER, &Abort, sizeof Abort);
  close(Server);
  Listener.Accepted.clear();
  std::string Line;
  nettest::TLineReader Reader;
  EXPECT_EQ(Reader.Read(Handle, Line), -1);
  EXPECT_EQ(Reader.Reason, net::StatusClosed);
  net::TcpClose(Handle);
}

TEST(TcpWait, NamesAndLiteralAddressesStillResolve) {
  THookGuard Hook(0);
  net::TTcpAddress Address = 0;
  EXPECT_TRUE(net::TcpResolveName("127.0.0.1", Address));
  EXPECT_TRUE(net::TcpResolveName("localhost", Address));
  EXPECT_FALSE(net::TcpResolveName("no-such-host.invalid", Address));
  EXPECT_EQ(net::KernelStatus, net::StatusNoName);
}

}  // namespace
