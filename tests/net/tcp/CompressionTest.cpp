#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <thread>

#include "support/NetTestSupport.h"

// Compression below the line reader: the test's end of a socket pair
// speaks raw DEFLATE with zlib, the transport's end is read line by line
// as any connection is.
namespace {

using namespace std::chrono_literals;
using nettest::TLineReader;
using nettest::TReadTimeout;
using nettest::TSocketPair;

// One raw DEFLATE stream in one direction, as a peer keeps it.
class TPeerDeflater {
 public:
  TPeerDeflater() { deflateInit2(&Z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY); }
  ~TPeerDeflater() { deflateEnd(&Z); }
  // Text compressed and ended with Flush (Z_SYNC_FLUSH: all of it can be
  // inflated; Z_NO_FLUSH: some may stay behind; Z_FINISH: the stream ends).
  std::string Compress(const std::string& Text, int Flush = Z_SYNC_FLUSH) {
    std::string Out;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Text.data()));
    Z.avail_in = static_cast<uInt>(Text.size());
    for (;;) {
      char Chunk[65536];
      Z.next_out = reinterpret_cast<Bytef*>(Chunk);
      Z.avail_out = sizeof Chunk;
      deflate(&Z, Flush);
      Out.append(Chunk, sizeof Chunk - Z.avail_out);
      if (Z.avail_out != 0) return Out;
    }
  }
  z_stream Z{};
};

class TPeerInflater {
 public:
  TPeerInflater() { inflateInit2(&Z, -15); }
  ~TPeerInflater() { inflateEnd(&Z); }
  // All the text that Wire gives.
  std::string Inflate(const std::string& Wire) {
    std::string Out;
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Wire.data()));
    Z.avail_in = static_cast<uInt>(Wire.size());
    do {
      char Chunk[4096];
      Z.next_out = reinterpret_cast<Bytef*>(Chunk);
      Z.avail_out = sizeof Chunk;
      if (inflate(&Z, Z_SYNC_FLUSH) == Z_DATA_ERROR) return "(damaged)";
      Out.append(Chunk, sizeof Chunk - Z.avail_out);
    } while (Z.avail_out == 0);
    return Out;
  }
  z_stream Z{};
};

std::string Status(uint16_t Code) { return "(status " + std::to_string(Code) + ")"; }

// A connection that has read its "206" line and turned compression on, and
// the peer's stream toward it.
struct TCompressedPair {
  explicit TCompressedPair(const std::string& Before = "206 Compression active\r\n",
                           const std::string& After = "") {
    On = Pair.Handle != 0 && Pair.Send(Before) && Next() == "206 Compression active" &&
         net::TcpStartCompression(Pair.Handle, Reader.Buffer) && (After.empty() || Pair.Send(After));
  }
  // A line from the transport, or the reason there was none as "(status N)".
  std::string Next() {
    std::string Line;
    if (Reader.Read(Pair.Handle, Line) == 0) return Line;
    return "(status " + std::to_string(Reader.Reason) + ")";
  }
  // Sends the pieces one by one, Pause apart, beside the test's reads.
  std::thread SendApart(std::vector<std::string> Pieces, std::chrono::milliseconds Pause) {
    return std::thread([this, Pieces = std::move(Pieces), Pause] {
      for (const std::string& Piece : Pieces) {
        std::this_thread::sleep_for(Pause);
        Pair.Send(Piece);
      }
    });
  }
  uint16_t Handle() const { return Pair.Handle; }

  TSocketPair Pair;
  TLineReader Reader;
  TPeerDeflater Peer;
  bool On = false;
};

class Compressed : public testing::Test {
 protected:
  TReadTimeout Timeout{2s};
};

TEST_F(Compressed, CommandsAndRepliesRoundTripAndEachCommandIsFlushed) {
  TCompressedPair C;
  ASSERT_TRUE(C.On);
  EXPECT_TRUE(net::TcpIsCompressed(C.Handle()));
  TPeerInflater FromClient;
  // Each command inflates whole from what arrived for it alone: a flush
  // after each, or the server would wait for the rest.
  for (const std::string Command : {"GROUP ravlok.test", "OVER 1-3", "QUIT"}) {
    ASSERT_EQ(net::TcpWriteLine(C.Handle(), Command, 0), 0);
    EXPECT_EQ(FromClient.Inflate(C.Pair.Received(50ms)), Command + "\r\n");
  }
  ASSERT_TRUE(C.Pair.Send(C.Peer.Compress("211 3 1 3 ravlok.test\r\n")));
  EXPECT_EQ(C.Next(), "211 3 1 3 ravlok.test");
  ASSERT_TRUE(C.Pair.Send(C.Peer.Compress("224 Overview\r\n1\tOne\r\n.\r\n")));
  EXPECT_EQ(C.Next(), "224 Overview");
  EXPECT_EQ(C.Next(), "1\tOne");
  EXPECT_EQ(C.Next(), ".");
  // COMPRESS is turned on at most once.
  EXPECT_FALSE(net::TcpStartCompression(C.Handle(), C.Reader.Buffer));
  EXPECT_TRUE(net::TcpIsCompressed(C.Handle()));
}

TEST_F(Compressed, LinesComeBackWhateverWayTheWireCutsTheStream) {
  // Each piece of the stream is sent after the reader waits for it.
  const std::string Text = "224 Overview follows\r\n1\tFirst\tA\r\n2\tSecond\tB\r\n.\r\n";
  struct TCase {
    const char* What;
    std::function<std::vector<std::string>(TPeerDeflater&)> Pieces;
  };
  const TCase Cases[] = {
      {"a line split across two compressed blocks, each flushed",
       [&](TPeerDeflater& D) {
         return std::vector<std::string>{D.Compress(Text.substr(0, 30)), D.Compress(Text.substr(30))};
       }},
      {"one block split across reads, byte by byte",
       [&](TPeerDeflater& D) {
         std::vector<std::string> Bytes;
         for (char B : D.Compress(Text)) Bytes.emplace_back(1, B);
         return Bytes;
       }},
      {"a block cut in the middle of its flush marker",
       [&](TPeerDeflater& D) {
         const std::string Wire = D.Compress(Text);
         return std::vector<std::string>{Wire.substr(0, Wire.size() - 2), Wire.substr(Wire.size() - 2)};
       }},
      {"CR and LF in different blocks",
       [&](TPeerDeflater& D) {
         const size_t Cr = Text.find('\r');
         return std::vector<std::string>{D.Compress(Text.substr(0, Cr + 1)), D.Compress(Text.substr(Cr + 1))};
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TCompressedPair C;
    ASSERT_TRUE(C.On);
    std::thread Sender = C.SendApart(Case.Pieces(C.Peer), 5ms);
    EXPECT_EQ(C.Next(), "224 Overview follows");
    EXPECT_EQ(C.Next(), "1\tFirst\tA");
    EXPECT_EQ(C.Next(), "2\tSecond\tB");
    EXPECT_EQ(C.Next(), ".");
    Sender.join();
  }
}

TEST_F(Compressed, BytesBehindTheReplyThatTurnedItOnAreTheStreamsStart) {
  TPeerDeflater Same, Late;
  // The first compressed reply in the same read as the 206.
  TCompressedPair InOneRead("206 Compression active\r\n" + Same.Compress("211 behind\r\n"));
  // The 206's LF comes in the next read, and is no part of the stream.
  TCompressedPair LfLate("206 Compression active\r", "\n" + Late.Compress("211 behind\r\n"));
  ASSERT_TRUE(InOneRead.On);
  ASSERT_TRUE(LfLate.On);
  EXPECT_EQ(InOneRead.Next(), "211 behind");
  EXPECT_EQ(LfLate.Next(), "211 behind");
}

TEST_F(Compressed, OneBigBlockOfOverviewComesBackLineByLineAndIsCounted) {
  TCompressedPair C;
  ASSERT_TRUE(C.On);
  std::string Text = "224 Overview follows\r\n";
  for (int N = 1; N <= 30000; ++N)
    Text += std::to_string(N) + "\tSubject " + std::to_string(N / 10) +
            "\tposter@example.net\tSat, 2 Jan 2027\t<" + std::to_string(N) + "@example.net>\t\t1234\t42\r\n";
  Text += ".\r\n";
  const std::string Wire = C.Peer.Compress(Text);
  std::thread Sender([&] { C.Pair.Send(Wire); });
  size_t Lines = 0, Bytes = 0;
  for (std::string Line = C.Next(); Line != "."; Line = C.Next()) {
    ASSERT_EQ(Line.find("(status"), std::string::npos) << "after " << Lines << " lines";
    ++Lines;
    Bytes += Line.size() + 2;
  }
  Sender.join();
  EXPECT_EQ(Lines, 30001u);
  EXPECT_EQ(Bytes + 3, Text.size());
  const net::TCompressionCounts Counts = net::TcpCompressionCounts(C.Handle());
  EXPECT_EQ(Counts.WireReceived, Wire.size());
  EXPECT_EQ(Counts.Inflated, Text.size());
  EXPECT_LT(Counts.WireReceived * 4, Counts.Inflated);
}

TEST_F(Compressed, WhatFewBytesInflateToIsHandedOutAPieceAtATime) {
  TCompressedPair C;
  ASSERT_TRUE(C.On);
  // 16 MB without a line end from a few KB: the line reader takes it in
  // pieces no bigger than its buffer and hands back 255-byte lines.
  const std::string Wire = C.Peer.Compress(std::string(16 << 20, 'x'));
  ASSERT_LT(Wire.size(), 64u << 10);
  std::thread Sender([&] { C.Pair.Send(Wire); });
  for (int I = 0; I < 1000; ++I) ASSERT_EQ(C.Next(), std::string(255, 'x'));
  EXPECT_LE(net::TcpCompressionCounts(C.Handle()).Inflated, 1000u * 255 + net::TLineBuffer::Size);
  C.Pair.ClosePeer();
  Sender.join();
}

TEST_F(Compressed, ADamagedOrCutStreamFailsEveryReadButAnOrderlyCloseIsAClose) {
  struct TCase {
    const char* What;
    std::function<std::string(TPeerDeflater&)> Wire;  // behind a flushed first reply
    bool Close;                                       // the peer hangs up after it
    uint16_t Reason;
  };
  const TCase Cases[] = {
      {"bytes that are no DEFLATE",
       [](TPeerDeflater&) { return std::string("\xff\xff\xff\xff garbage\r\n"); }, false, net::StatusDamaged},
      {"a block cut off by the close",
       [](TPeerDeflater& D) {
         std::string Text;
         for (int N = 0; N < 200; ++N) Text += "article " + std::to_string(N * 7919) + "\r\n";
         const std::string Wire = D.Compress(Text);
         return Wire.substr(0, Wire.size() / 2);
       },
       true, net::StatusDamaged},
      {"data behind the stream's end", [](TPeerDeflater& D) { return D.Compress("", Z_FINISH) + "more\r\n"; },
       false, net::StatusDamaged},
      {"a close after a flushed reply", [](TPeerDeflater&) { return std::string(); }, true,
       net::StatusClosed},
      {"a close after the stream's end", [](TPeerDeflater& D) { return D.Compress("", Z_FINISH); }, true,
       net::StatusClosed},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TCompressedPair C;
    ASSERT_TRUE(C.On);
    const std::string First = C.Peer.Compress("205 first\r\n");
    ASSERT_TRUE(C.Pair.Send(First + Case.Wire(C.Peer)));
    if (Case.Close) C.Pair.ClosePeer();
    EXPECT_EQ(C.Next(), "205 first");
    // What inflated before the damage may come out as lines first.
    std::string Line;
    for (int I = 0; I < 300 && (Line = C.Next()).rfind("(status", 0) != 0; ++I) {
    }
    EXPECT_EQ(Line, Status(Case.Reason));
    if (Case.Reason == net::StatusDamaged) {
      EXPECT_EQ(C.Next(), Status(net::StatusDamaged));
    }
  }
}

TEST_F(Compressed, ATimeOutInTheMiddleOfABlockKeepsWhatCame) {
  TReadTimeout Short{150ms};
  TCompressedPair C;
  ASSERT_TRUE(C.On);
  const std::string Wire = C.Peer.Compress("221 Header follows\r\n");
  ASSERT_TRUE(C.Pair.Send(Wire.substr(0, 4)));
  EXPECT_EQ(C.Next(), Status(net::StatusTimeout));
  // As after the retry box's Yes: the rest comes and the line is whole.
  ASSERT_TRUE(C.Pair.Send(Wire.substr(4)));
  EXPECT_EQ(C.Next(), "221 Header follows");
}

}  // namespace
