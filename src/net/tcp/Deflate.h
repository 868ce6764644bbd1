#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

// The two raw DEFLATE streams of a compressed connection (RFC 8054), for
// the transport only: the transport moves the wire bytes, this turns them
// into the bytes the line reader sees and back.
namespace net::detail {

class TDeflateStreams {
 public:
  // Room for the wire bytes read at once; at least what the line buffer
  // can hold, so Start always takes all of Already.
  static constexpr size_t InputSize = 32768;

  // Starts both streams. Already holds wire bytes that arrived behind the
  // reply that turned compression on: they are the start of the peer's
  // stream. With LfMayFollow (that reply's CR came last, its LF not yet)
  // an LF that begins the next wire bytes is the reply's and is dropped.
  // Null when the library cannot set up its state.
  static std::unique_ptr<TDeflateStreams> Start(std::string_view already, bool lfMayFollow);
  ~TDeflateStreams();
  TDeflateStreams(const TDeflateStreams&) = delete;
  TDeflateStreams& operator=(const TDeflateStreams&) = delete;

  enum class TInflated {
    Data,       // count bytes were handed back
    NeedInput,  // every wire byte is used up: read more
    Damaged,    // the peer's stream is not DEFLATE, or goes on past its end
  };
  // Inflates what the wire gave into buffer, at most count bytes (count >
  // 0); on Data, count says how many. However much a few wire bytes
  // inflate to, no more than count come out of one call.
  TInflated Inflate(char* buffer, uint16_t& count);

  // Where the next wire bytes go, and how many fit (at least one once
  // Inflate asked for input); then Received with how many came.
  char* InputRoom(uint16_t& room);
  void Received(uint16_t count);

  // The peer's stream stands at the end of a block (where each flush
  // leaves it) or at its own end: a connection that closes here is cut
  // between replies, not in the middle of one.
  bool AtBoundary() const { return atBoundary_ && inHead_ == inTail_; }

  // Compresses data and flushes (Z_SYNC_FLUSH) into wire, so that the
  // peer can act on all of it at once. False when the library fails.
  bool Deflate(const char* data, size_t count, std::string& wire);

  // Bytes in each direction, on the wire and as the line reader and the
  // callers see them.
  uint64_t WireReceived = 0;
  uint64_t Inflated = 0;
  uint64_t Sent = 0;
  uint64_t WireSent = 0;

 private:
  TDeflateStreams();

  std::unique_ptr<z_stream_s> inflater_;
  std::unique_ptr<z_stream_s> deflater_;
  bool inflaterReady_ = false;
  bool deflaterReady_ = false;
  std::array<char, InputSize> input_{};
  size_t inHead_ = 0;
  size_t inTail_ = 0;
  bool lfMayFollow_ = false;
  bool atBoundary_ = true;
  bool ended_ = false;
  bool damaged_ = false;
};

}  // namespace net::detail
