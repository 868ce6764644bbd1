#include <gtest/gtest.h>

#include "support/NetTestSupport.h"
#include "support/TlsTestSupport.h"

// TLS in the transport against the scripted peer (Python's ssl) with the
// throw-away test authority: which certificates are taken, why the others
// are refused, and STARTTLS on a connection that began in the clear.
namespace {

using namespace std::chrono_literals;
using net::TTlsFailure;
using nettest::TNntpPeer;
using nettest::TTestCa;

class Tls : public testing::Test {
 protected:
  void SetUp() override {
    if (!TTestCa::Get().Ready()) GTEST_SKIP() << "no test certificates (is openssl installed?)";
  }
  nettest::TReadTimeout Timeout{2s};
  nettest::TTrustTestCa Trust;
};

TEST_F(Tls, ChecksTheCertificateAndTheName) {
  struct TCase {
    const char* What;
    const char* Certificate;  // the peer's; none: the peer speaks no TLS
    const char* Name;         // the name the client expects
    TTlsFailure Failure;
  };
  const TCase Cases[] = {
      // The good certificate names 127.0.0.1, ::1 and localhost.
      {"address in the certificate", "server", "127.0.0.1", TTlsFailure::None},
      {"DNS name in the certificate", "server", "localhost", TTlsFailure::None},
      {"DNS name in another case", "server", "LocalHost", TTlsFailure::None},
      {"another address", "server", "127.0.0.2", TTlsFailure::WrongName},
      {"another DNS name", "server", "news.example.net", TTlsFailure::WrongName},
      {"certificate for another host", "othername", "127.0.0.1", TTlsFailure::WrongName},
      {"expired", "expired", "127.0.0.1", TTlsFailure::Expired},
      {"signed by nobody we trust", "rogue", "127.0.0.1", TTlsFailure::UnknownIssuer},
      {"a peer that speaks no TLS", nullptr, "127.0.0.1", TTlsFailure::Handshake},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TNntpPeer Peer("greet200",
                   C.Certificate ? TTestCa::Get().Peer(C.Certificate, true) : nettest::TPeerTls{});
    ASSERT_TRUE(Peer.Started);
    const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
    ASSERT_NE(Handle, 0);
    nettest::TLineReader Reader;
    const net::TTlsResult Result = net::TcpStartTls(Handle, Reader.Buffer, C.Name);
    EXPECT_EQ(Result.Failure, C.Failure) << Result.Detail;
    EXPECT_EQ(net::TcpIsEncrypted(Handle), C.Failure == TTlsFailure::None);
    if (C.Failure == TTlsFailure::None) {
      EXPECT_EQ(net::KernelStatus, net::StatusOk);
      EXPECT_EQ(net::TcpTlsDescription(Handle).substr(0, 9), "TLS 1.3 (") << net::TcpTlsDescription(Handle);
      std::string Line;
      ASSERT_EQ(Reader.Read(Handle, Line), 0);
      EXPECT_EQ(Line, "200 ravlok test peer ready - posting allowed");
    } else {
      EXPECT_EQ(net::KernelStatus, net::StatusTlsFailed);
      EXPECT_FALSE(Result.Detail.empty());
      EXPECT_EQ(net::TcpTlsDescription(Handle), "");
      // The peer hears of the refusal: it never gets as far as a session.
      if (C.Certificate) {
        EXPECT_TRUE(Peer.WaitForLog("-- tls failed")) << Peer.Log();
        EXPECT_EQ(Peer.Log().find("-- tls started"), std::string::npos) << Peer.Log();
      }
    }
    net::TcpClose(Handle);
  }
}

TEST_F(Tls, TrustStoreComesFromSslCertFile) {
  // Pointed at an authority that did not sign the server's certificate,
  // the same server is refused.
  testing_support::TScopedEnv Other("SSL_CERT_FILE", TTestCa::Get().File("rogue.pem"));
  TNntpPeer Peer("greet200", TTestCa::Get().Peer("server", true));
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
  ASSERT_NE(Handle, 0);
  nettest::TLineReader Reader;
  EXPECT_EQ(net::TcpStartTls(Handle, Reader.Buffer, "127.0.0.1").Failure, TTlsFailure::UnknownIssuer);
  net::TcpClose(Handle);
}

TEST_F(Tls, HandshakeThatNeverEndsTimesOut) {
  nettest::TReadTimeout Short{300ms};
  TNntpPeer Peer("mute");
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
  ASSERT_NE(Handle, 0);
  nettest::TLineReader Reader;
  EXPECT_EQ(net::TcpStartTls(Handle, Reader.Buffer, "127.0.0.1").Failure, TTlsFailure::Timeout);
  net::TcpClose(Handle);
}

TEST_F(Tls, HandshakeWaitIsGivenUpByTheWaitHook) {
  // A peer that never answers the hello, a long time-out, and a hook that
  // gives up at its third call (Esc, as the application sees it).
  nettest::TReadTimeout Long{30s};
  int Calls = 0;
  net::SetTcpWaitHook([&Calls] { return ++Calls >= 3; });
  TNntpPeer Peer("mute");
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
  ASSERT_NE(Handle, 0);
  nettest::TLineReader Reader;
  const auto Start = std::chrono::steady_clock::now();
  const net::TTlsResult Result = net::TcpStartTls(Handle, Reader.Buffer, "127.0.0.1");
  net::SetTcpWaitHook(nullptr);
  EXPECT_EQ(Result.Failure, TTlsFailure::Abandoned) << Result.Detail;
  EXPECT_EQ(net::KernelStatus, net::StatusAbandoned);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, 5s);
  EXPECT_EQ(Calls, 3);
  net::TcpClose(Handle);
}

// Reads a multi-line reply's lines up to ".", status line included.
std::vector<std::string> ReadReply(uint16_t Handle, nettest::TLineReader& Reader) {
  std::vector<std::string> Lines;
  std::string Line;
  while (Reader.Read(Handle, Line) == 0) {
    Lines.push_back(Line);
    if (Line == "." || (Lines.size() == 1 && Line.rfind("101", 0) != 0)) break;
  }
  return Lines;
}

TEST_F(Tls, StartTlsUpgradesAConnectionThatBeganInTheClear) {
  struct TCase {
    const char* Scenario;
    TTlsFailure Failure;
  };
  const TCase Cases[] = {
      // 382, a good handshake, and the capabilities of the TLS session.
      {"starttls", TTlsFailure::None},
      // Lines in the clear right behind the 382 are never read as replies.
      {"starttlsinject", TTlsFailure::None},
      // The peer hangs up in the middle of its server hello.
      {"starttlscut", TTlsFailure::Handshake},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Scenario);
    TNntpPeer Peer(C.Scenario, TTestCa::Get().Peer("server", false));
    ASSERT_TRUE(Peer.Started);
    const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
    ASSERT_NE(Handle, 0);
    nettest::TLineReader Reader;
    std::string Line;
    ASSERT_EQ(Reader.Read(Handle, Line), 0);
    ASSERT_EQ(net::TcpWriteLine(Handle, "STARTTLS", 16), 0);
    ASSERT_EQ(Reader.Read(Handle, Line), 0);
    EXPECT_EQ(Line, "382 Continue with TLS negotiation");
    const net::TTlsResult Result = net::TcpStartTls(Handle, Reader.Buffer, "127.0.0.1");
    ASSERT_EQ(Result.Failure, C.Failure) << Result.Detail;
    if (Result.Ok()) {
      ASSERT_EQ(net::TcpWriteLine(Handle, "CAPABILITIES", 16), 0);
      const std::vector<std::string> Reply = ReadReply(Handle, Reader);
      ASSERT_FALSE(Reply.empty());
      EXPECT_EQ(Reply.front(), "101 Capability list:");
      EXPECT_EQ(std::find(Reply.begin(), Reply.end(), "STARTTLS"), Reply.end()) << "not offered twice";
      EXPECT_TRUE(Peer.WaitForLog("-- tls started"));
    }
    net::TcpClose(Handle);
  }
}

TEST(TcpPeer, LoopbackIsToldFromOtherPeers) {
  nettest::TLoopbackListener Listener;
  ASSERT_NE(Listener.Port, 0);
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Listener.Port);
  ASSERT_NE(Handle, 0);
  EXPECT_TRUE(net::TcpPeerIsLoopback(Handle));
  net::TcpClose(Handle);
  // A socket pair has no network peer at all.
  nettest::TSocketPair Pair;
  EXPECT_FALSE(net::TcpPeerIsLoopback(Pair.Handle));
  EXPECT_FALSE(net::TcpPeerIsLoopback(0));
}

}  // namespace
