/*
 * Drives the TCP line reader and net::TcpWriteLine over local socket pairs and checks results,
 * status codes and buffer state. A table of cases, each a list of steps, is played by one
 * parameterised test on a single connection and reader, so bytes left over by one step feed the
 * next. The fixture tests after it look inside the reader's buffer: what it holds after a line, a
 * cut, a time-out or a close. The last tests compare written text with the bytes that reach the
 * peer.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "support/NetTestSupport.h"

namespace {

using namespace std::chrono_literals;

// One call of TcpReadLine: what the peer does first, and what must come back.
struct TStep {
  std::string Send;                 // written by the peer before the call
  std::string SendLater;            // written by the peer 100 ms into the call
  bool ClosePeer = false;           // the peer hangs up before the call
  // An engaged but empty string expects an empty line, which is a success; only an empty optional
  // expects failure.
  std::optional<std::string> Line;  // the line handed back; none: -1 with status 19
};

struct TCase {
  const char* What;
  // Order matters: the steps share one connection and one reader, so a step with nothing to send
  // depends on what earlier steps left behind.
  std::vector<TStep> Steps;
};

std::string Repeat(char C, size_t N) { return std::string(N, C); }

// Steps in which the peer sends nothing, so each text must come out of bytes already sent.
std::vector<TStep> Lines(std::initializer_list<std::string> Texts) {
  std::vector<TStep> Steps;
  for (const std::string& Text : Texts) Steps.push_back({"", "", false, Text});
  return Steps;
}

std::vector<TStep> Join(std::vector<TStep> A, const std::vector<TStep>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

// Put into the output string before each call in the table, so that a failed call can be seen to
// have left it alone.
const std::string Sentinel = "(unchanged)";
const std::optional<std::string> NoLine = std::nullopt;

std::vector<TCase> Cases() {
  // 3000 bytes without a line end: while the buffer can still fill up, each
  // full buffer gives 255 bytes; the last 1980 wait for the line end.
  std::vector<TStep> FullBuffer = {{Repeat('x', 3000), "", false, Repeat('x', 255)}};
  // Four lines of 255 use up 1020 of the 3000 bytes, which leaves 1980.
  FullBuffer = Join(FullBuffer, Lines({Repeat('x', 255), Repeat('x', 255), Repeat('x', 255)}));
  // This call has to wait for bytes, so the line end is sent while it is already running. The 1980
  // bytes then come out as seven lines of 255 (1785) and one of 195.
  FullBuffer.push_back({"", "\r\n", false, Repeat('x', 255)});
  FullBuffer = Join(FullBuffer, Lines({Repeat('x', 255), Repeat('x', 255), Repeat('x', 255), Repeat('x', 255),
                                       Repeat('x', 255), Repeat('x', 255), Repeat('x', 195)}));
  // Line ends on either side of each 16-byte stretch the search takes at
  // once, of every kind, and a CR byte inside no line end.
  std::string Stretches;
  std::vector<std::string> StretchLines;
  const char* const Ends[] = {"\r", "\n", "\r\n"};
  for (size_t N : {1, 14, 15, 16, 17, 30, 31, 32, 33, 47, 48, 49, 100}) {
    std::string Text;
    // Letters only, so no text holds a line end of its own, and a lone CR before the next text
    // can't pair up with an LF. For N = 14 the text runs from 'o' through 'z' and on to 'b'.
    for (size_t I = 0; I < N; ++I) Text += static_cast<char>('a' + (N + I) % 26);
    // The kind of line end follows from the length: 15 gets CR, 16 gets LF and 17 gets CR LF.
    Stretches += Text + Ends[N % 3];
    StretchLines.push_back(Text);
  }
  // The whole run goes out in one send. Its longest line is 100 characters, well under the 255 at
  // which lines are cut.
  std::vector<TStep> Stretched = {{Stretches, "", false, StretchLines.front()}};
  for (size_t I = 1; I < StretchLines.size(); ++I) Stretched.push_back({"", "", false, StretchLines[I]});
  // An LF at the head of the remaining bytes is dropped, as it may be the second half of a split
  // CR LF. That is why "a\n\nb\n" gives only a and b, while "a\r\n\r\nb\r\n" has an empty line
  // between them. The case with a NUL gives its length, 12, because a plain literal would end at
  // the NUL.
  return {
      {"CR LF ends a line", {{"abc\r\n", "", false, "abc"}}},
      {"line ends are found wherever they lie in a long run of lines", Stretched},
      {"a bare CR and a bare LF each end a line", Join({{"a\rb\nc\r\n", "", false, "a"}}, Lines({"b", "c"}))},
      {"CR LF split across reads gives one line; the LF that begins the next read is dropped",
       {{"abc\r", "", false, "abc"}, {"\ndef\r\n", "", false, "def"}}},
      {"CR LF right after a line end is an empty line",
       Join({{"a\r\n\r\nb\r\n", "", false, "a"}}, Lines({"", "b"}))},
      {"an empty line ended by a bare LF is never handed back",
       Join({{"a\n\nb\n", "", false, "a"}}, Lines({"b"}))},
      {"a line then CR LF LF: the line once, the extra LF dropped",
       {{"abc\r\n\n", "", false, "abc"}, {"", "x\r\n", false, "x"}}},
      {"LFs at the start of the stream are dropped", {{"\n\n\nabc\r\n", "", false, "abc"}}},
      {"a 300-character line comes back as 255 then 45",
       Join({{Repeat('a', 300) + "\r\n", "", false, Repeat('a', 255)}}, Lines({Repeat('a', 45)}))},
      {"a line of exactly 255 characters comes back whole",
       Join({{Repeat('b', 255) + "\r\nc\r\n", "", false, Repeat('b', 255)}}, Lines({"c"}))},
      {"a 256-character line leaves its last character as the next line",
       Join({{Repeat('d', 256) + "\r\ne\r\n", "", false, Repeat('d', 255)}}, Lines({"d", "e"}))},
      {"a line split across segments is waited for", {{"hel", "lo\r\n", false, "hello"}}},
      {"a CR LF split across segments is one line end",
       {{"ab\r", "\ncd\r\n", false, "ab"}, {"", "", false, "cd"}}},
      {"a full buffer without a line end gives 255-character lines", FullBuffer},
      {"NUL, control bytes and bytes above 127 are kept",
       {{std::string("a\0b\x01\x1b[2J\x7f\x80\xe9\xff", 12) + "\r\n", "", false,
         std::string("a\0b\x01\x1b[2J\x7f\x80\xe9\xff", 12)}}},
      {"silence: no line, and the next call still works",
       {{"", "", false, NoLine}, {"ok\r\n", "", false, "ok"}}},
      {"a time-out keeps the part-line received so far",
       {{"par", "", false, NoLine}, {"tial\r\n", "", false, "partial"}}},
      {"lines sent before the peer closed are all handed back",
       Join({{"a\r\nb\r\n", "", true, "a"}}, {{"", "", false, "b"}, {"", "", false, NoLine}})},
      {"a part-line then close: no line", {{"partial", "", true, NoLine}}},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TCase;
// failures then show the case's text instead of raw bytes.
void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.What; }

class TcpReadLineTable : public testing::TestWithParam<TCase> {};

TEST_P(TcpReadLineTable, HandsBackLines) {
  // Must stay well above the 100 ms delay of SendLater, or late bytes would miss the call. A step
  // that expects silence waits this long.
  nettest::TReadTimeout Timeout(800ms);
  nettest::TSocketPair Pair;
  nettest::TLineReader Reader;
  ASSERT_NE(Pair.Handle, 0);
  const TCase& Case = GetParam();
  for (size_t I = 0; I < Case.Steps.size(); ++I) {
    const TStep& Step = Case.Steps[I];
    SCOPED_TRACE("step " + std::to_string(I));
    if (!Step.Send.empty()) {
      ASSERT_TRUE(Pair.Send(Step.Send));
    }
    if (Step.ClosePeer) Pair.ClosePeer();
    std::thread Later;
    if (!Step.SendLater.empty())
      Later = std::thread([&] {
        std::this_thread::sleep_for(100ms);
        Pair.Send(Step.SendLater);
      });
    std::string Line = Sentinel;
    int16_t Result = Reader.Read(Pair.Handle, Line);
    // Join before any check: destroying a joinable std::thread ends the program, and the thread
    // uses Step and Pair by reference.
    if (Later.joinable()) Later.join();
    if (Step.Line) {
      EXPECT_EQ(Result, 0);
      EXPECT_EQ(Line, *Step.Line);
    } else {
      EXPECT_EQ(Result, -1);
      EXPECT_EQ(net::KernelStatus, net::StatusNoLine);
      EXPECT_EQ(Line, Sentinel);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, TcpReadLineTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCase>& Info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the index is used rather than What.
                           return "Case" + std::to_string(Info.index);
                         });

struct TcpReadLineBuffer : testing::Test {
  nettest::TReadTimeout Timeout{300ms};
  nettest::TSocketPair Pair;
  nettest::TLineReader Reader;
  std::string Line;
};

TEST_F(TcpReadLineBuffer, SeveralLinesFromOneReadNeedNoFurtherRead) {
  ASSERT_TRUE(Pair.Send("one\r\ntwo\r\nthree\r\n"));
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "one");
  const uint16_t Tail = Reader.Buffer.LineTail;
  // 5 + 5 + 7 bytes: all three lines came in with the first read, and taking "one" did not move
  // the tail.
  EXPECT_EQ(Tail, 17);
  // Bytes that arrive now stay in the socket until the buffered lines are used.
  ASSERT_TRUE(Pair.Send("four\r\n"));
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "two");
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "three");
  EXPECT_EQ(Reader.Buffer.LineHead, 0) << "consumed buffer is reset";
  // Had "four" been read along with the earlier lines, the tail could not be 0 here.
  EXPECT_EQ(Reader.Buffer.LineTail, 0);
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "four");
}

TEST_F(TcpReadLineBuffer, SaysWhenALineWasCutAndItsRestFollows) {
  // A 300-character line, one of exactly 255, and 2100 bytes with no line
  // end that fill the buffer; then silence.
  ASSERT_TRUE(Pair.Send(Repeat('a', 300) + "\r\n" + Repeat('b', 255) + "\r\n" + Repeat('c', 2100)));
  // 300 splits into 255 and 45. The second and third entries show that the flag depends on whether
  // more of the line follows, not on its length.
  const std::vector<std::pair<size_t, bool>> Expected = {
      {255, true},   // the start of the 300-character line
      {45, false},   // its rest, ended on the wire
      {255, false},  // exactly 255 characters: whole
      {255, true},   // the full buffer's start
  };
  for (const auto& [Length, Cut] : Expected) {
    ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
    EXPECT_EQ(Line.size(), Length);
    EXPECT_EQ(Reader.Buffer.LastLineCut, Cut) << Line.substr(0, 1) << " x " << Length;
  }
  Pair.ClosePeer();
  // Runs until a call fails, however many lines are still handed out; the check below is about
  // that failing call.
  while (Reader.Read(Pair.Handle, Line) == 0) {
  }
  EXPECT_FALSE(Reader.Buffer.LastLineCut) << "no line handed back";
}

TEST_F(TcpReadLineBuffer, ClosedPeerEmptiesTheBuffer) {
  ASSERT_TRUE(Pair.Send("cut mid-li"));
  Pair.ClosePeer();
  EXPECT_EQ(Reader.Read(Pair.Handle, Line), -1);
  EXPECT_EQ(net::KernelStatus, net::StatusNoLine);
  // A closed peer can't finish the part-line, so it is discarded, unlike after a time-out.
  EXPECT_EQ(Reader.Buffer.LineTail, 0);
}

TEST_F(TcpReadLineBuffer, TimeOutKeepsReceivedBytes) {
  ASSERT_TRUE(Pair.Send("slow"));
  EXPECT_EQ(Reader.Read(Pair.Handle, Line), -1);
  // The unread bytes lie between head and tail: the 4 of "slow".
  EXPECT_EQ(Reader.Buffer.LineTail - Reader.Buffer.LineHead, 4);
}

TEST_F(TcpReadLineBuffer, LeftoverBytesStayWithTheirOwnReader) {
  // Each reader keeps a buffer of its own: what one connection left is
  // never handed to another.
  nettest::TSocketPair Other;
  nettest::TLineReader OtherReader;
  ASSERT_TRUE(Pair.Send("first\r\nleft over\r\n"));
  ASSERT_TRUE(Other.Send("other\r\n"));
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  // At this point "left over" has been sent to the first connection but not yet taken; a shared
  // buffer could hand it out here.
  ASSERT_EQ(OtherReader.Read(Other.Handle, Line), 0);
  EXPECT_EQ(Line, "other");
  ASSERT_EQ(Reader.Read(Pair.Handle, Line), 0);
  EXPECT_EQ(Line, "left over");
}

TEST_F(TcpReadLineBuffer, SilenceGivesUpAfterTheTimeOut) {
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_EQ(Reader.Read(Pair.Handle, Line), -1);
  const auto Waited = std::chrono::steady_clock::now() - Start;
  // Slightly under the fixture's 300 ms to allow for timer rounding; the upper limit is loose so
  // that a busy machine still passes.
  EXPECT_GE(Waited, 290ms);
  EXPECT_LT(Waited, 5s);
}

TEST_F(TcpReadLineBuffer, BadHandleGivesNoLine) {
  EXPECT_EQ(Reader.Read(0, Line), -1);
  EXPECT_EQ(net::KernelStatus, net::StatusNoLine);
}

struct TcpWriteLineCase {
  const char* What;
  std::string Text;
  std::string Wire;
};

TEST(TcpWriteLine, SendsTextAndCrLf) {
  // The binary case passes explicit lengths, 3 and 5, since its first byte is NUL and would
  // otherwise end the string at once.
  const TcpWriteLineCase Cases[] = {
      {"a command line", "MODE READER", "MODE READER\r\n"},
      {"an empty line sends only CR LF", "", "\r\n"},
      {"bytes are sent as they are", std::string("\x00\xe9\xff", 3), std::string("\x00\xe9\xff\r\n", 5)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // A new pair for each case, so bytes from an earlier one can't show up in Received.
    nettest::TSocketPair Pair;
    EXPECT_EQ(net::TcpWriteLine(Pair.Handle, Case.Text, 16), 0);
    EXPECT_EQ(net::KernelStatus, net::StatusOk);
    EXPECT_EQ(Pair.Received(50ms), Case.Wire);
  }
}

TEST(TcpWriteLine, FailsWhenThePeerIsGone) {
  nettest::TSocketPair Pair;
  Pair.ClosePeer();
  EXPECT_EQ(net::TcpWriteLine(Pair.Handle, "QUIT", 16), -1);
  EXPECT_EQ(net::KernelStatus, net::StatusClosed);
  EXPECT_EQ(net::TcpWriteLine(0, "QUIT", 16), -1);
  // Writing tells a bad handle from a closed peer, whereas the line reader reports StatusNoLine
  // for both.
  EXPECT_EQ(net::KernelStatus, net::StatusBadHandle);
}

}  // namespace
