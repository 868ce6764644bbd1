/*
 * Runs the client side of TLS over a socket that stays owned by the caller, using a small custom
 * BIO for the raw sends and receives. Start sets up the library, fixes the name to check and
 * drives the handshake; Read and Write then carry data until the destructor ends the session.
 * Handshake, Read and Write share one pattern: clear the error queue, call the library, and on a
 * "want" error wait in Await before repeating the call. The broken_ flag links them, since it
 * decides whether the destructor may still send a closing alert.
 */
#include "net/tcp/TlsSession.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace net::detail {

namespace {

// The library's socket layer writes with write(), which raises SIGPIPE on a
// connection the peer has closed; this one sends with MSG_NOSIGNAL, as the
// plain transport does.
int BioWrite(BIO* bio, const char* data, int length) {
  // The descriptor is stored in the data pointer itself, so nothing is dereferenced or freed here.
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  // A retry flag left from an earlier call would make a hard error look like a socket that is
  // merely not ready.
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t sent = send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<int>(sent);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) BIO_set_retry_write(bio);
    return -1;
  }
}

int BioRead(BIO* bio, char* data, int length) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  BIO_clear_retry_flags(bio);
  for (;;) {
    const ssize_t received = recv(fd, data, static_cast<size_t>(length), 0);
    if (received >= 0) return static_cast<int>(received);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The caller waits next: the acknowledgement must not be held back.
      detail::AckAtOnce(fd);
      BIO_set_retry_read(bio);
    }
    return -1;
  }
}

// The library flushes after writing handshake messages and takes 0 as failure. Nothing is buffered
// here, so a flush has succeeded at once.
long BioCtrl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* bio) {
  // BIO_read and BIO_write refuse a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketMethod() {
  // Built once, on first use, and kept for the life of the process. A null from a failed build is
  // kept too, and Start tests for it.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ravlok socket");
    if (m == nullptr) return m;
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

// The library's last error as text, or Fallback when it queued none.
std::string LibraryError(const char* fallback) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return fallback;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Sorts the library's verify codes into the reasons a caller can tell apart. A code without a case
// of its own, such as a revoked certificate, becomes Untrusted.
TTlsFailure VerifyFailure(long verify) {
  switch (verify) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return TTlsFailure::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return TTlsFailure::NotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return TTlsFailure::WrongName;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return TTlsFailure::UnknownIssuer;
    default:
      return TTlsFailure::Untrusted;
  }
}

// An IPv6 literal may carry a zone ("fe80::1%eth0"); the certificate names
// the address without it.
bool IsAddressLiteral(const std::string& host, std::string& address) {
  // Without a '%', find gives npos and substr keeps the whole host.
  address = host.substr(0, host.find('%'));
  unsigned char bytes[16];
  return inet_pton(AF_INET, address.c_str(), bytes) == 1 || inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

// Tells the library which name the certificate must carry.
bool ExpectName(SSL* ssl, const std::string& host) {
  // The library treats an empty name as "check no name", which would let a valid certificate for
  // any host pass.
  if (host.empty()) return false;
  std::string address;
  // An address is matched against the certificate's IP entries, and no server name is sent,
  // because that extension carries DNS names only.
  if (IsAddressLiteral(host, address))
    return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), address.c_str()) == 1;
  // "*.example.com" can still match, but "www*.example.com" cannot.
  SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // Two separate settings: the first sends the name so the server can pick its certificate, the
  // second is what the certificate is checked against.
  return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace

std::unique_ptr<TTlsSession> TTlsSession::Start(int fd, const std::string& hostName, TDeadline deadline,
                                                TTlsResult& result) {
  result = {};
  ERR_clear_error();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  // A context per connection, so the trust store is read as it is now
  // (SSL_CERT_FILE and SSL_CERT_DIR included).
  if (context == nullptr || SocketMethod() == nullptr ||
      SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(context) != 1) {
    // Also reached with a null context, which SSL_CTX_free ignores.
    SSL_CTX_free(context);
    result = {TTlsFailure::Library, LibraryError("the TLS library could not be set up")};
    return nullptr;
  }
  // With this mode a client stops the handshake when the certificate or name check fails.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL* ssl = SSL_new(context);
  SSL_CTX_free(context);  // the session keeps its own reference
  // A failed SSL_new also ends up as a null bio, so one test covers both.
  BIO* bio = ssl ? BIO_new(SocketMethod()) : nullptr;
  if (bio == nullptr) {
    SSL_free(ssl);
    result = {TTlsFailure::Library, LibraryError("the TLS library could not be set up")};
    return nullptr;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  // The BIO now belongs to ssl and goes with it.
  SSL_set_bio(ssl, bio, bio);
  // From here the session owns ssl, so the returns below need no cleanup of their own.
  std::unique_ptr<TTlsSession> session(new TTlsSession(ssl, fd));
  if (!ExpectName(ssl, hostName)) {
    session->broken_ = true;
    result = {TTlsFailure::Library, LibraryError("the server's name cannot be checked")};
    return nullptr;
  }
  SSL_set_connect_state(ssl);
  for (;;) {
    // SSL_get_error looks at the thread's error queue, so an old entry would distort its answer.
    ERR_clear_error();
    const int done = SSL_do_handshake(ssl);
    if (done == 1) return session;
    const int error = SSL_get_error(ssl, done);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      const uint16_t status = session->Await(error, deadline);
      if (status == 0) continue;
      session->broken_ = true;
      if (status == StatusTimeout)
        result = {TTlsFailure::Timeout, "no answer in time"};
      else if (status == StatusAbandoned)
        result = {TTlsFailure::Abandoned, "the wait was given up"};
      else
        result = {TTlsFailure::Handshake, std::strerror(errno)};
      return nullptr;
    }
    session->broken_ = true;
    // Looked at before the general errors, so that an expired certificate is reported as Expired
    // and not as a plain Handshake failure.
    const long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK) {
      ERR_clear_error();
      result = {VerifyFailure(verify), X509_verify_cert_error_string(verify)};
    } else if (error == SSL_ERROR_SYSCALL && ERR_peek_last_error() == 0) {
      result = {TTlsFailure::Handshake,
                errno != 0 ? std::strerror(errno) : "the server closed the connection"};
    } else {
      result = {TTlsFailure::Handshake, LibraryError("the server closed the connection")};
    }
    return nullptr;
  }
}

TTlsSession::~TTlsSession() {
  if (!broken_) {
    ERR_clear_error();
    SSL_shutdown(ssl_);
  }
  // Frees the BIO as well, but the method has no destroy callback, so the descriptor stays open.
  SSL_free(ssl_);
  ERR_clear_error();
}

uint16_t TTlsSession::Await(int error, TDeadline deadline) {
  // The direction comes from the error, not from the caller, because a read may need to send and a
  // write to receive. The deadline is a point in time, so repeated waits do not extend it.
  switch (WaitFor(fd_, error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN, deadline)) {
    case TWait::Ready:
      return 0;
    case TWait::TimedOut:
      return StatusTimeout;
    case TWait::Abandoned:
      return StatusAbandoned;
    case TWait::Failed:
      break;
  }
  return StatusIoError;
}

// On entry count is the room in buffer, on success the bytes received; a failure leaves it
// unchanged.
bool TTlsSession::Read(char* buffer, uint16_t& count, TDeadline deadline, uint16_t& status) {
  for (;;) {
    ERR_clear_error();
    size_t received = 0;
    const int done = SSL_read_ex(ssl_, buffer, count, &received);
    if (done == 1) {
      // The cast loses nothing, as received cannot exceed the count passed in.
      count = static_cast<uint16_t>(received);
      return true;
    }
    const int error = SSL_get_error(ssl_, done);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      status = Await(error, deadline);
      if (status == 0) continue;
      return false;
    }
    // The peer sent its closing alert. broken_ stays false, so the destructor can answer with
    // ours.
    if (error == SSL_ERROR_ZERO_RETURN) {
      status = StatusClosed;
      return false;
    }
    broken_ = true;
    if (error == SSL_ERROR_SYSCALL)
      status = errno == 0 || errno == ECONNRESET || errno == EPIPE ? StatusClosed : StatusIoError;
    else
      // A peer that hangs up without the closing alert has closed all the
      // same; anything else is a broken TLS stream.
      status = ERR_GET_REASON(ERR_peek_last_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING ? StatusClosed
                                                                                           : StatusTlsFailed;
    ERR_clear_error();
    return false;
  }
}

bool TTlsSession::Write(const char* data, size_t count, TDeadline deadline, uint16_t& status) {
  // Succeeds without calling the library and leaves status untouched.
  if (count == 0) return true;
  for (;;) {
    ERR_clear_error();
    size_t written = 0;
    const int done = SSL_write_ex(ssl_, data, count, &written);
    // Partial writes are not enabled, so success means everything went out: 40000 bytes leave as
    // records of at most 16384, and 1 comes back only after the last.
    if (done == 1) return true;
    const int error = SSL_get_error(ssl_, done);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      status = Await(error, deadline);
      // The library expects an interrupted write to be repeated with the same data and count, as
      // the loop does.
      if (status == 0) continue;
      return false;
    }
    broken_ = true;
    status = error == SSL_ERROR_SYSCALL && (errno == EPIPE || errno == ECONNRESET) ? StatusClosed
                                                                                   : StatusTlsFailed;
    ERR_clear_error();
    return false;
  }
}

std::string TTlsSession::Description() const {
  std::string version = SSL_get_version(ssl_);
  // "TLSv1.3" reads "TLS 1.3".
  if (version.rfind("TLSv", 0) == 0) version = "TLS " + version.substr(4);
  const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl_);
  // The cipher is null until one has been negotiated.
  return version + " (" + (cipher ? SSL_CIPHER_get_name(cipher) : "unknown cipher") + ")";
}

}  // namespace net::detail
