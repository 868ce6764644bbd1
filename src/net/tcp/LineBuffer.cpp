#include "net/tcp/LineBuffer.h"

#include <cstring>
#include <optional>

#include "net/tcp/TcpKernel.h"
#include "sys/Secret.h"

namespace net {

TLineBuffer LineBuffer;
uint16_t NoLineReason = StatusOk;

namespace {

struct TFoundLine {
  uint16_t Length;     // bytes before the line end
  uint16_t EndLength;  // 0, 1 or 2
};

// Looks for a line among the unread bytes, dropping a leading LF (the tail of
// a CR LF whose CR ended the previous line).
std::optional<TFoundLine> ScanForLine() {
  TLineBuffer& B = LineBuffer;
  for (;;) {
    if (B.LineHead >= B.LineTail) {
      B.LineHead = B.LineTail = 0;
      return std::nullopt;
    }
    const char* Unread = B.Data.data() + B.LineHead;
    const uint16_t Count = B.LineTail - B.LineHead;
    if (Unread[0] == '\n') {
      ++B.LineHead;
      continue;
    }
    // The first CR or LF ends the line; memchr keeps long replies cheap.
    const auto* Lf = static_cast<const char*>(std::memchr(Unread, '\n', Count));
    const uint16_t Limit = Lf ? static_cast<uint16_t>(Lf - Unread) : Count;
    if (const auto* Cr = static_cast<const char*>(std::memchr(Unread, '\r', Limit))) {
      const auto I = static_cast<uint16_t>(Cr - Unread);
      return TFoundLine{I, static_cast<uint16_t>(I + 1 < Count && Unread[I + 1] == '\n' ? 2 : 1)};
    }
    if (Lf) return TFoundLine{Limit, 1};
    return std::nullopt;
  }
}

// Moves the unread bytes to the start so a read gets all the free room.
void Compact() {
  TLineBuffer& B = LineBuffer;
  if (B.LineHead == 0) return;
  const uint16_t Count = B.LineTail - B.LineHead;
  std::memmove(B.Data.data(), B.Data.data() + B.LineHead, Count);
  B.LineHead = 0;
  B.LineTail = Count;
}

}  // namespace

void ResetLineBuffer() { LineBuffer.LineHead = LineBuffer.LineTail = 0; }

int16_t TcpReadLine(uint16_t Handle, std::string& Line, uint32_t Extra, uint16_t Flags) {
  std::string_view View;
  const int16_t Result = TcpReadLineView(Handle, View, Extra, Flags);
  if (Result == 0) Line.assign(View.data(), View.size());
  return Result;
}

int16_t TcpReadLineView(uint16_t Handle, std::string_view& Line, uint32_t, uint16_t) {
  TLineBuffer& B = LineBuffer;
  NoLineReason = StatusOk;
  B.LastLineCut = false;
  std::optional<TFoundLine> Found = ScanForLine();
  if (!Found) {
    // A line split across segments is waited for as a whole, within one
    // time-out for the call.
    const auto Deadline = std::chrono::steady_clock::now() + TcpReadTimeout();
    for (;;) {
      Compact();
      if (B.LineTail >= TLineBuffer::LineWindow) break;
      uint16_t Count = TLineBuffer::Size - B.LineTail;
      if (!detail::TcpReadUntil(Handle, B.Data.data() + B.LineTail, Count, Deadline)) {
        // A slow peer keeps what it sent so far; a dead connection leaves
        // nothing worth keeping.
        if (KernelStatus != StatusTimeout && KernelStatus != StatusAbandoned) ResetLineBuffer();
        NoLineReason = KernelStatus;
        break;
      }
      B.LineTail += Count;
      Found = ScanForLine();
      if (Found) break;
    }
    if (!Found) {
      if (B.LineTail - B.LineHead < TLineBuffer::LineWindow) {
        KernelStatus = StatusNoLine;
        return -1;
      }
      // Too much without a line end: give its start as a long line.
      Found = TFoundLine{static_cast<uint16_t>(MaxLineLength), 0};
    }
  }
  if (Found->Length > MaxLineLength) *Found = TFoundLine{static_cast<uint16_t>(MaxLineLength), 0};
  B.LastLineCut = Found->EndLength == 0;
  // The bytes stay where they are until the next call: only the indices
  // are set back when the buffer has been read to its end.
  Line = std::string_view(B.Data.data() + B.LineHead, Found->Length);
  B.LineHead += Found->Length + Found->EndLength;
  if (B.LineHead >= B.LineTail) ResetLineBuffer();
  return 0;
}

int16_t TcpWriteLine(uint16_t Handle, std::string_view Text, uint16_t Flags) {
  // One send for text and line end: the same bytes in one segment (one TLS
  // record), so the line end never waits behind the text for an
  // acknowledgement. The copy is wiped: the line may carry a password.
  std::string Bytes;
  Bytes.reserve(Text.size() + 2);
  Bytes.append(Text);
  Bytes.append("\r\n");
  const bool Sent = TcpWrite(Handle, Bytes.data(), Bytes.size(), Flags);
  sys::Wipe(Bytes);
  return Sent ? 0 : -1;
}

}  // namespace net
