#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The buffered line reader and the line writer on top of TcpRead/TcpWrite.
//
// Each reader keeps a line buffer of its own (a connection object holds one
// per connection), so bytes left over from one connection are never handed
// to another. Lines are byte strings; every byte other than CR and LF is
// kept as it came (NUL and bytes above 127 included).
namespace net {

struct TLineBuffer {
  // Room for a long reply in a few reads: a 60 KB article took thirty
  // reads at the old 2 KB.
  static constexpr uint16_t Size = 32768;
  // The most unread bytes waited on for a line end; past them the start is
  // handed back as a long line, so a peer that stops part way through a
  // long line still gets its start seen.
  static constexpr uint16_t LineWindow = 2048;
  std::array<char, Size> Data{};
  // Unread bytes are Data[LineHead .. LineTail-1]; both are 0 whenever every
  // received byte has been consumed.
  uint16_t LineHead = 0;
  uint16_t LineTail = 0;
  // The line handed back last was cut at MaxLineLength: it is the start of a
  // longer line, whose rest comes from the next call. False after a line
  // that ended on the wire and after a call that handed back nothing.
  bool LastLineCut = false;
  // The line handed back last ended in a CR that was the last byte
  // received: an LF that comes next is that line end's second half.
  bool LfMayFollow = false;
};

// The longest line handed back; the rest of a longer line comes back from the
// next call as a line of its own.
constexpr size_t MaxLineLength = 255;

// Drops every buffered byte of Buffer.
void ResetLineBuffer(TLineBuffer& Buffer);

// Hands back the next line received on Handle through Buffer, without its
// line end. A line ends at CR LF, a bare CR or a bare LF; an LF that is the
// first unread byte is dropped as the second half of a CR LF split across
// reads.
//
// When no line is buffered, reads (several times if need be) until a line end
// has arrived, the buffer is full, the peer closed or the read time-out
// passed in all. LineWindow unread bytes without a line end give their first
// 255 bytes as a line.
//
// Returns 0 with Line set, or -1 with Line unchanged, KernelStatus =
// StatusNoLine (19) and Reason saying why: StatusTimeout, StatusClosed (the
// peer closed or reset the connection), StatusAbandoned (the wait was given
// up) or another transport status. After a time-out or a wait given up the
// bytes received stay buffered and the next call continues from them; a
// peer that closed or a read error empties the buffer. On success
// KernelStatus is what the last read left (0), or unchanged when the line
// was already buffered.
int16_t TcpReadLine(uint16_t Handle, TLineBuffer& Buffer, std::string& Line, uint16_t& Reason);

// As TcpReadLine, but Line views the line where it lies in the buffer: it
// stays good only until the next read through Buffer.
int16_t TcpReadLineView(uint16_t Handle, TLineBuffer& Buffer, std::string_view& Line, uint16_t& Reason);

// Sends Text and the line end CR LF. Returns 0 when all was sent, -1 when the
// send failed (KernelStatus tells why). Text should hold no CR or LF.
int16_t TcpWriteLine(uint16_t Handle, std::string_view Text, uint16_t Flags);

}  // namespace net
