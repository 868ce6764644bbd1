#pragma once
// The plain client the benchmarks hold the reader against: a blocking
// socket of its own to the local INN (or another port of loopback), no
// framework; on request compressed as RFC 8054 says, with zlib directly.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bench {

// A blocking client of its own: the same commands, the replies read to
// their final "." through a large buffer, nothing kept.
class TPlainClient {
 public:
  explicit TPlainClient(uint16_t Port = 119) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(Port);
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) return;
    Ok = Line().rfind("20", 0) == 0;
    Send("MODE READER");
    Line();
  }
  ~TPlainClient() {
    if (Fd >= 0) {
      Send("QUIT");
      close(Fd);
    }
    if (Inflater) inflateEnd(Inflater.get());
    if (Deflater) deflateEnd(Deflater.get());
  }
  TPlainClient(const TPlainClient&) = delete;
  TPlainClient& operator=(const TPlainClient&) = delete;

  // COMPRESS DEFLATE; true once both directions are compressed.
  bool Compress() {
    Send("COMPRESS DEFLATE");
    if (Line().rfind("206", 0) != 0) return false;
    Inflater = std::make_unique<z_stream>();
    Deflater = std::make_unique<z_stream>();
    inflateInit2(Inflater.get(), -15);
    deflateInit2(Deflater.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // What came behind the 206 is compressed already.
    std::string Rest = Buffer.substr(Head);
    Buffer.clear();
    Head = 0;
    Take(Rest.data(), Rest.size());
    return true;
  }
  void Send(const std::string& Text) {
    std::string Bytes = Text + "\r\n";
    if (Deflater) {
      std::string Wire(Bytes.size() + 64, '\0');
      Deflater->next_in = reinterpret_cast<Bytef*>(Bytes.data());
      Deflater->avail_in = static_cast<uInt>(Bytes.size());
      Deflater->next_out = reinterpret_cast<Bytef*>(Wire.data());
      Deflater->avail_out = static_cast<uInt>(Wire.size());
      deflate(Deflater.get(), Z_SYNC_FLUSH);
      Wire.resize(Wire.size() - Deflater->avail_out);
      Bytes = Wire;
    }
    send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  }
  std::string Line() {
    for (;;) {
      const size_t End = Buffer.find('\n', Head);
      if (End != std::string::npos) {
        std::string L = Buffer.substr(Head, End - Head);
        Head = End + 1;
        if (!L.empty() && L.back() == '\r') L.pop_back();
        return L;
      }
      Buffer.erase(0, Head);
      Head = 0;
      char Chunk[65536];
      // As the program does: what has arrived is taken at once, and only
      // before a wait is the acknowledgement asked for; without it both
      // wait ~40 ms per reply for the delayed acknowledgement, and the
      // comparison measures only that.
      ssize_t N = recv(Fd, Chunk, sizeof Chunk, MSG_DONTWAIT);
      if (N < 0) {
        const int On = 1;
        setsockopt(Fd, IPPROTO_TCP, TCP_QUICKACK, &On, sizeof On);
        N = recv(Fd, Chunk, sizeof Chunk, 0);
      }
      if (N <= 0) return ".";
      WireBytes += static_cast<size_t>(N);
      Take(Chunk, static_cast<size_t>(N));
    }
  }
  // Status line and data lines to "."; the number of data lines.
  size_t Reply() {
    if (Line()[0] >= '4') return 0;
    size_t Count = 0;
    while (Line() != ".") ++Count;
    return Count;
  }
  int Fd = -1;
  bool Ok = false;
  std::string Buffer;
  size_t Head = 0;
  // Bytes received on the wire.
  size_t WireBytes = 0;

 private:
  // Wire bytes into the buffer of text, inflated once compression is on.
  void Take(char* Bytes, size_t Count) {
    if (!Inflater) {
      Buffer.append(Bytes, Count);
      return;
    }
    Inflater->next_in = reinterpret_cast<Bytef*>(Bytes);
    Inflater->avail_in = static_cast<uInt>(Count);
    do {
      char Out[65536];
      Inflater->next_out = reinterpret_cast<Bytef*>(Out);
      Inflater->avail_out = sizeof Out;
      if (inflate(Inflater.get(), Z_SYNC_FLUSH) == Z_DATA_ERROR) return;
      Buffer.append(Out, sizeof Out - Inflater->avail_out);
    } while (Inflater->avail_out == 0);
  }
  std::unique_ptr<z_stream> Inflater, Deflater;
};

}  // namespace bench
