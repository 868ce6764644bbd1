#include <gtest/gtest.h>

#include <optional>

#include "support/NetTestSupport.h"
#include "support/TlsTestSupport.h"

// The transport against the scripted NNTP peer: whole conversations over a
// real loopback connection, with the peer's odd replies.
namespace {

using namespace std::chrono_literals;

struct TExchange {
  std::string Command;                              // sent first unless empty
  std::vector<std::optional<std::string>> Replies;  // lines read next; none: no line
};

struct TPeerCase {
  const char* Scenario;
  std::vector<TExchange> Exchanges;
  std::vector<std::string> Logged;  // entries the peer must have logged
};

const std::optional<std::string> NoLine = std::nullopt;

std::string LongReply(size_t Index) {
  return Index == 0 ? "200 " + std::string(251, 'L') : std::string(255, 'L');
}

std::vector<TPeerCase> Cases() {
  // The 10,000-byte reply without a line end: 255-byte lines while a full
  // buffer can still be made of it (32 of them), then no line.
  TExchange Long{"MODE READER", {}};
  for (size_t I = 0; I < 32; ++I) Long.Replies.push_back(LongReply(I));
  Long.Replies.push_back(NoLine);
  const char ControlBytes[] =
      "\x00nul \x01soh \x07"
      "bel \x08"
      "bs \x1b[2J\x1b]0;pwned\x07 \x0e\x7f del";
  const std::string Control(ControlBytes, sizeof ControlBytes - 1);
  return {
      // posting allowed; MODE READER, an unknown command and QUIT answered
      {"greet200",
       {{"", {"200 ravlok test peer ready - posting allowed"}},
        {"MODE READER", {"200 reader mode, posting allowed"}},
        {"XYZZY", {"500 command not recognized"}},
        {"QUIT", {"205 bye", NoLine}}},
       {"C: MODE READER", "C: XYZZY", "C: QUIT"}},
      // no posting: 201 greeting and 201 for MODE READER
      {"greet201",
       {{"", {"201 ravlok test peer ready - no posting"}}, {"MODE READER", {"201 reader mode, no posting"}}},
       {"C: MODE READER"}},
      // a refusal stays open until the client hangs up
      {"greet502", {{"", {"502 access denied", NoLine}}}, {}},
      // a three-character greeting
      {"greet200bare", {{"", {"200"}}}, {}},
      // silence after the greeting
      {"silent",
       {{"", {"200 ravlok test peer ready - posting allowed"}}, {"MODE READER", {NoLine}}},
       {"C: MODE READER"}},
      // no greeting at all
      {"mute", {{"", {NoLine}}}, {}},
      // the greeting cut mid-line, then closed: the part-line is not a line
      {"cutgreeting", {{"", {NoLine}}}, {}},
      // a reply cut mid-line, then closed
      {"cutreply", {{"", {"200 ravlok test peer ready - posting allowed"}}, {"MODE READER", {NoLine}}}, {}},
      // NUL and control characters kept byte for byte
      {"control",
       {{"", {"200 " + Control}},
        {"MODE READER",
         {"200 " + Control +
          " \x9b"
          "31m"}}},
       {}},
      // 10,000 bytes without a line end
      {"longline", {{"", {"200 ravlok test peer ready - posting allowed"}}, Long}, {}},
      // bytes above 127 kept
      {"highbytes",
       {{"", {"200 caf\xe9 \xc3\xa9t\xc3\xa9 \x80\x9b\xff ready"}},
        {"MODE READER", {"200 \xb0\xb1\xb2 \xdb\xdc\xdd reader \xe9"}}},
       {}},
      // the greeting, then the connection closed
      {"greetclose", {{"", {"200 ravlok test peer ready - posting allowed", NoLine}}}, {}},
      // MODE READER answered, the next command met by a close or a reset
      {"closeaftermode",
       {{"", {"200 ravlok test peer ready - posting allowed"}},
        {"MODE READER", {"200 reader mode, posting allowed"}},
        {"GROUP ravlok.test", {NoLine}}},
       {"C: GROUP ravlok.test"}},
      {"resetaftermode",
       {{"", {"200 ravlok test peer ready - posting allowed"}},
        {"MODE READER", {"200 reader mode, posting allowed"}},
        {"GROUP ravlok.test", {NoLine}}},
       {"C: GROUP ravlok.test"}},
  };
}

void PrintTo(const TPeerCase& Case, std::ostream* Out) { *Out << Case.Scenario; }

class NntpPeerConversation : public testing::TestWithParam<TPeerCase> {
 protected:
  // The conversation of the case, in the clear or, with Tls, over TLS from
  // the first byte: the line reader must hand back the same lines.
  void Converse(bool Tls) {
    const TPeerCase& Case = GetParam();
    nettest::TReadTimeout Timeout(800ms);
    nettest::TTrustTestCa Trust;
    if (Tls && !nettest::TTestCa::Get().Ready())
      GTEST_SKIP() << "no test certificates (is openssl installed?)";
    nettest::TNntpPeer Peer(Case.Scenario,
                            Tls ? nettest::TTestCa::Get().Peer("server", true) : nettest::TPeerTls{});
    ASSERT_NE(Peer.Port, 0) << "the peer did not start";
    const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
    ASSERT_NE(Handle, 0);
    nettest::TLineReader Reader;
    if (Tls) {
      const net::TTlsResult Started = net::TcpStartTls(Handle, Reader.Buffer, "127.0.0.1");
      ASSERT_TRUE(Started.Ok()) << Started.Detail;
    }
    for (const TExchange& Exchange : Case.Exchanges) {
      if (!Exchange.Command.empty()) {
        ASSERT_EQ(net::TcpWriteLine(Handle, Exchange.Command, 16), 0);
      }
      for (size_t I = 0; I < Exchange.Replies.size(); ++I) {
        SCOPED_TRACE(Exchange.Command + " reply " + std::to_string(I));
        std::string Line = "(none)";
        const int16_t Result = Reader.Read(Handle, Line);
        if (Exchange.Replies[I]) {
          ASSERT_EQ(Result, 0);
          EXPECT_EQ(Line, *Exchange.Replies[I]);
        } else {
          EXPECT_EQ(Result, -1) << "got: " << Line;
          EXPECT_EQ(net::KernelStatus, net::StatusNoLine);
        }
      }
    }
    net::TcpClose(Handle);
    for (const std::string& Entry : Case.Logged) EXPECT_TRUE(Peer.WaitForLog(Entry + "\n")) << Entry;
  }
};

TEST_P(NntpPeerConversation, LinesArriveAsSent) { Converse(false); }

TEST_P(NntpPeerConversation, LinesArriveAsSentOverTls) { Converse(true); }

INSTANTIATE_TEST_SUITE_P(Scenarios, NntpPeerConversation, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TPeerCase>& Info) {
                           return std::string(Info.param.Scenario);
                         });

TEST(NntpPeer, LogsWhenTheClientHangsUp) {
  nettest::TNntpPeer Peer("greet502");
  const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
  ASSERT_NE(Handle, 0);
  ASSERT_TRUE(Peer.WaitForLog("S: 502 access denied\n"));
  net::TcpClose(Handle);
  EXPECT_TRUE(Peer.WaitForLog("-- client closed\n"));
}

TEST(NntpPeer, ServesOneConnectionAfterAnother) {
  nettest::TReadTimeout Timeout(2s);
  nettest::TNntpPeer Peer("greet200");
  for (int I = 0; I < 2; ++I) {
    const uint16_t Handle = nettest::OpenTo("127.0.0.1", Peer.Port);
    ASSERT_NE(Handle, 0);
    nettest::TLineReader Reader;
    std::string Line;
    ASSERT_EQ(Reader.Read(Handle, Line), 0);
    EXPECT_EQ(Line.substr(0, 4), "200 ");
    ASSERT_EQ(net::TcpWriteLine(Handle, "QUIT", 16), 0);
    ASSERT_EQ(Reader.Read(Handle, Line), 0);
    EXPECT_EQ(Line, "205 bye");
    net::TcpClose(Handle);
  }
}

}  // namespace
