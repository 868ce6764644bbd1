#include "net/tcp/LineBuffer.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "net/tcp/TcpKernel.h"
#include "sys/Secret.h"

namespace net {

namespace {

struct TFoundLine {
  // Full-width fields: the result is built and read back in registers.
  size_t Length;     // bytes before the line end
  size_t EndLength;  // 0, 1 or 2
};

// Where the first CR or LF lies among the Count bytes at Bytes; Count when
// there is none. One pass, sixteen bytes at a time where the processor
// allows: every line of every reply comes through here.
size_t FindLineEnd(const char* Bytes, size_t Count) {
  size_t I = 0;
#if defined(__SSE2__)
  const __m128i Cr = _mm_set1_epi8('\r');
  const __m128i Lf = _mm_set1_epi8('\n');
  for (; I + 16 <= Count; I += 16) {
    const __m128i Chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + I));
    const auto Hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(Chunk, Cr), _mm_cmpeq_epi8(Chunk, Lf))));
    if (Hits != 0) return I + static_cast<size_t>(std::countr_zero(Hits));
  }
#endif
  for (; I < Count; ++I)
    if (Bytes[I] == '\r' || Bytes[I] == '\n') return I;
  return Count;
}

// Looks for a line among the unread bytes, dropping a leading LF (the tail of
// a CR LF whose CR ended the previous line).
bool ScanForLine(TLineBuffer& B, TFoundLine& Found) {
  for (;;) {
    if (B.LineHead >= B.LineTail) {
      B.LineHead = B.LineTail = 0;
      return false;
    }
    const char* Unread = B.Data.data() + B.LineHead;
    const size_t Count = B.LineTail - B.LineHead;
    if (Unread[0] == '\n') {
      ++B.LineHead;
      continue;
    }
    const size_t End = FindLineEnd(Unread, Count);
    if (End == Count) return false;
    Found.Length = End;
    Found.EndLength = Unread[End] == '\r' && End + 1 < Count && Unread[End + 1] == '\n' ? 2 : 1;
    return true;
  }
}

// Moves the unread bytes to the start so a read gets all the free room.
void Compact(TLineBuffer& B) {
  if (B.LineHead == 0) return;
  const uint16_t Count = B.LineTail - B.LineHead;
  std::memmove(B.Data.data(), B.Data.data() + B.LineHead, Count);
  B.LineHead = 0;
  B.LineTail = Count;
}

}  // namespace

void ResetLineBuffer(TLineBuffer& Buffer) { Buffer.LineHead = Buffer.LineTail = 0; }

int16_t TcpReadLine(uint16_t Handle, TLineBuffer& Buffer, std::string& Line, uint16_t& Reason) {
  std::string_view View;
  const int16_t Result = TcpReadLineView(Handle, Buffer, View, Reason);
  if (Result == 0) Line.assign(View.data(), View.size());
  return Result;
}

int16_t TcpReadLineView(uint16_t Handle, TLineBuffer& B, std::string_view& Line, uint16_t& Reason) {
  Reason = StatusOk;
  B.LastLineCut = false;
  B.LfMayFollow = false;
  TFoundLine Found{};
  bool Have = ScanForLine(B, Found);
  if (!Have) {
    // A line split across segments is waited for as a whole, within one
    // time-out for the call.
    const auto Deadline = std::chrono::steady_clock::now() + TcpReadTimeout();
    for (;;) {
      Compact(B);
      if (B.LineTail >= TLineBuffer::LineWindow) break;
      uint16_t Count = TLineBuffer::Size - B.LineTail;
      if (!detail::TcpReadUntil(Handle, B.Data.data() + B.LineTail, Count, Deadline)) {
        // A slow peer keeps what it sent so far; a dead connection leaves
        // nothing worth keeping.
        if (KernelStatus != StatusTimeout && KernelStatus != StatusAbandoned) ResetLineBuffer(B);
        Reason = KernelStatus;
        break;
      }
      B.LineTail += Count;
      Have = ScanForLine(B, Found);
      if (Have) break;
    }
    if (!Have) {
      if (B.LineTail - B.LineHead < TLineBuffer::LineWindow) {
        KernelStatus = StatusNoLine;
        return -1;
      }
      // Too much without a line end: give its start as a long line.
      Found = TFoundLine{MaxLineLength, 0};
    }
  }
  if (Found.Length > MaxLineLength) Found = TFoundLine{MaxLineLength, 0};
  B.LastLineCut = Found.EndLength == 0;
  // The bytes stay where they are until the next call: only the indices
  // are set back when the buffer has been read to its end.
  Line = std::string_view(B.Data.data() + B.LineHead, Found.Length);
  B.LineHead = static_cast<uint16_t>(B.LineHead + Found.Length + Found.EndLength);
  if (B.LineHead >= B.LineTail) {
    B.LfMayFollow = Found.EndLength == 1 && B.Data[B.LineHead - 1] == '\r';
    ResetLineBuffer(B);
  }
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
