#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "net/tcp/TcpKernel.h"

struct ssl_st;

// The TLS client side of one connection, for the transport only: the
// socket stays the transport's; this holds the TLS state on top of it.
namespace net::detail {

class TTlsSession {
 public:
  using TDeadline = std::chrono::steady_clock::time_point;

  // Runs the handshake on the connected non-blocking socket fd and checks
  // the server's certificate and name (see TcpStartTls). No session when
  // it fails; result says why.
  static std::unique_ptr<TTlsSession> Start(int fd, const std::string& hostName, TDeadline deadline,
                                            TTlsResult& result);
  // Sends the closing alert when the session is still sound, without
  // waiting for the peer's.
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  // As TcpReadUntil and TcpWrite: true on success; otherwise status holds
  // the transport's status code.
  bool Read(char* buffer, uint16_t& count, TDeadline deadline, uint16_t& status);
  bool Write(const char* data, size_t count, TDeadline deadline, uint16_t& status);

  // "TLS 1.3 (TLS_AES_256_GCM_SHA384)".
  std::string Description() const;

 private:
  TTlsSession(ssl_st* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  // Waits for what the library asked for after a call gave `error`; the
  // status to fail with, or 0 to try again.
  uint16_t Await(int error, TDeadline deadline);

  ssl_st* ssl_;
  int fd_;
  // After a fatal error the library must not be asked to close politely.
  bool broken_ = false;
};

}  // namespace net::detail
