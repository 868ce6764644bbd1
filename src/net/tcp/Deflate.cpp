#include "net/tcp/Deflate.h"

// next_in is a pointer to const data.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace net::detail {

namespace {

// RFC 8054 2.2.2: raw DEFLATE, no zlib or gzip wrapper, a window of 32 KB.
constexpr int RawWindowBits = -15;
constexpr int MemoryLevel = 8;

// zlib's flag in data_type for "stopped between two blocks".
constexpr int BetweenBlocks = 128;

}  // namespace

TDeflateStreams::TDeflateStreams()
    : inflater_(std::make_unique<z_stream>()), deflater_(std::make_unique<z_stream>()) {}

std::unique_ptr<TDeflateStreams> TDeflateStreams::Start(std::string_view already, bool lfMayFollow) {
  std::unique_ptr<TDeflateStreams> streams(new TDeflateStreams());
  streams->inflaterReady_ = inflateInit2(streams->inflater_.get(), RawWindowBits) == Z_OK;
  streams->deflaterReady_ = deflateInit2(streams->deflater_.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED,
                                         RawWindowBits, MemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!streams->inflaterReady_ || !streams->deflaterReady_ || already.size() > InputSize) return nullptr;
  std::memcpy(streams->input_.data(), already.data(), already.size());
  streams->inTail_ = already.size();
  streams->WireReceived = already.size();
  streams->lfMayFollow_ = lfMayFollow && already.empty();
  return streams;
}

TDeflateStreams::~TDeflateStreams() {
  if (inflaterReady_) inflateEnd(inflater_.get());
  if (deflaterReady_) deflateEnd(deflater_.get());
}

TDeflateStreams::TInflated TDeflateStreams::Inflate(char* buffer, uint16_t& count) {
  if (damaged_) return TInflated::Damaged;
  if (inHead_ == inTail_) {
    inHead_ = inTail_ = 0;
    return TInflated::NeedInput;
  }
  if (ended_) {
    // RFC 8054: one stream for the rest of the connection; nothing follows its end.
    damaged_ = true;
    return TInflated::Damaged;
  }
  z_stream& z = *inflater_;
  z.next_in = reinterpret_cast<const Bytef*>(input_.data() + inHead_);
  z.avail_in = static_cast<uInt>(inTail_ - inHead_);
  z.next_out = reinterpret_cast<Bytef*>(buffer);
  z.avail_out = count;
  const int result = inflate(&z, Z_SYNC_FLUSH);
  inHead_ = inTail_ - z.avail_in;
  if (inHead_ == inTail_) inHead_ = inTail_ = 0;
  const uint16_t produced = static_cast<uint16_t>(count - z.avail_out);
  Inflated += produced;
  if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
    // What inflated before the damage is handed back; the next call fails.
    damaged_ = true;
    if (produced == 0) return TInflated::Damaged;
    count = produced;
    return TInflated::Data;
  }
  ended_ = result == Z_STREAM_END;
  atBoundary_ = ended_ || (z.data_type & BetweenBlocks) != 0;
  if (produced == 0) {
    // With room to write, the library stops only for want of input.
    if (inHead_ != inTail_ && !ended_) {
      damaged_ = true;
      return TInflated::Damaged;
    }
    return inHead_ == inTail_ ? TInflated::NeedInput : Inflate(buffer, count);
  }
  count = produced;
  return TInflated::Data;
}

char* TDeflateStreams::InputRoom(uint16_t& room) {
  if (inHead_ > 0) {
    std::memmove(input_.data(), input_.data() + inHead_, inTail_ - inHead_);
    inTail_ -= inHead_;
    inHead_ = 0;
  }
  room = static_cast<uint16_t>(std::min<size_t>(InputSize - inTail_, UINT16_MAX));
  return input_.data() + inTail_;
}

void TDeflateStreams::Received(uint16_t count) {
  WireReceived += count;
  size_t at = inTail_;
  inTail_ += count;
  if (lfMayFollow_ && count > 0) {
    lfMayFollow_ = false;
    if (input_[at] == '\n') inHead_ = at + 1;
  }
}

bool TDeflateStreams::Deflate(const char* data, size_t count, std::string& wire) {
  z_stream& z = *deflater_;
  z.next_in = reinterpret_cast<const Bytef*>(data);
  z.avail_in = static_cast<uInt>(count);
  wire.clear();
  // A flush needs a few bytes even for no input; most lines shrink.
  size_t room = deflateBound(&z, static_cast<uLong>(count)) + 16;
  for (;;) {
    const size_t before = wire.size();
    wire.resize(before + room);
    z.next_out = reinterpret_cast<Bytef*>(wire.data() + before);
    z.avail_out = static_cast<uInt>(room);
    const int result = deflate(&z, Z_SYNC_FLUSH);
    wire.resize(before + room - z.avail_out);
    if (result != Z_OK && result != Z_BUF_ERROR) return false;
    // A flush is complete when the library left room unused.
    if (z.avail_out != 0) break;
  }
  Sent += count;
  WireSent += wire.size();
  return true;
}

}  // namespace net::detail
