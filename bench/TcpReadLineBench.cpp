// TcpReadLine over a 50 MB reply of 60-byte lines from a loopback peer,
// in the clear and over TLS, against plain reads of the same bytes. The TLS
// peer is OpenSSL in a thread, with a certificate for 127.0.0.1 made at
// start-up and trusted through SSL_CERT_FILE.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/tcp/LineBuffer.h"
#include "net/tcp/TcpKernel.h"

namespace {

constexpr size_t LineBytes = 60;  // 58 characters and CR LF
constexpr size_t ReplyLines = 50u * 1024u * 1024u / LineBytes;
constexpr size_t BlockLines = 1024;

std::string MakeBlock() {
  std::string Block;
  for (size_t I = 0; I < BlockLines; ++I) {
    std::string Line = "221 line " + std::to_string(I) + " ";
    Line.resize(LineBytes - 2, 'x');
    Block += Line + "\r\n";
  }
  return Block;
}

// A loopback listener that sends the whole reply to each client it accepts.
class TReplyPeer {
 public:
  TReplyPeer() : Block(MakeBlock()) {
    Fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    bind(Fd, reinterpret_cast<sockaddr*>(&Address), Length);
    listen(Fd, 4);
    getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
    Port = ntohs(Address.sin_port);
  }
  ~TReplyPeer() { close(Fd); }

  // Accepts one client on a thread of its own and sends it the reply.
  std::thread Serve() const {
    return std::thread([this] {
      int Client = accept(Fd, nullptr, nullptr);
      if (Client < 0) return;
      for (size_t Sent = 0; Sent < ReplyLines; Sent += BlockLines) {
        size_t Bytes = std::min(BlockLines, ReplyLines - Sent) * LineBytes;
        for (size_t Done = 0; Done < Bytes;) {
          ssize_t N = send(Client, Block.data() + Done, Bytes - Done, MSG_NOSIGNAL);
          if (N <= 0) break;
          Done += static_cast<size_t>(N);
        }
      }
      close(Client);
    });
  }

  std::string Block;
  int Fd = -1;
  uint16_t Port = 0;
};

const TReplyPeer& Peer() {
  static TReplyPeer Instance;
  return Instance;
}

// A self-signed certificate for 127.0.0.1 and the server context that
// uses it; the certificate's file is what the client trusts.
class TTlsServer {
 public:
  TTlsServer() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    for (const char* ext : {"subjectAltName=IP:127.0.0.1", "basicConstraints=critical,CA:TRUE"}) {
      const std::string text = ext;
      const size_t eq = text.find('=');
      X509_EXTENSION* e =
          X509V3_EXT_conf(nullptr, &v3, text.substr(0, eq).c_str(), text.substr(eq + 1).c_str());
      X509_add_ext(cert, e, -1);
      X509_EXTENSION_free(e);
    }
    X509_sign(cert, key, EVP_sha256());
    char path[] = "/tmp/ravlok-bench-cert-XXXXXX";
    const int fd = mkstemp(path);
    CertFile = path;
    FILE* out = fdopen(fd, "w");
    PEM_write_X509(out, cert);
    fclose(out);
    setenv("SSL_CERT_FILE", CertFile.c_str(), 1);
    Context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(Context, cert);
    SSL_CTX_use_PrivateKey(Context, key);
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  ~TTlsServer() {
    SSL_CTX_free(Context);
    unlink(CertFile.c_str());
  }

  // Accepts one client, runs the handshake and sends it the reply over TLS.
  std::thread Serve(const TReplyPeer& plain) const {
    return std::thread([this, &plain] {
      int client = accept(plain.Fd, nullptr, nullptr);
      if (client < 0) return;
      SSL* ssl = SSL_new(Context);
      SSL_set_fd(ssl, client);
      if (SSL_accept(ssl) == 1) {
        for (size_t sent = 0; sent < ReplyLines; sent += BlockLines) {
          const size_t bytes = std::min(BlockLines, ReplyLines - sent) * LineBytes;
          size_t written = 0;
          if (SSL_write_ex(ssl, plain.Block.data(), bytes, &written) != 1) break;
        }
        SSL_shutdown(ssl);
      }
      SSL_free(ssl);
      close(client);
    });
  }

  std::string CertFile;
  SSL_CTX* Context = nullptr;
};

const TTlsServer& TlsServer() {
  static TTlsServer Instance;
  return Instance;
}

uint16_t Connect() {
  net::TConnectAddress Request;
  if (!net::TcpResolveName("127.0.0.1", Request.HostAddress)) return 0;
  Request.RemotePort = Peer().Port;
  return net::TcpOpen(Request) ? net::KernelStatus : 0;
}

void BM_TcpReadLine(benchmark::State& State) {
  size_t Lines = 0;
  for (auto _ : State) {
    std::thread Sender = Peer().Serve();
    const uint16_t Handle = Connect();
    net::TLineBuffer Buffer;
    uint16_t Reason = 0;
    std::string Line;
    size_t Got = 0;
    while (Got < ReplyLines && net::TcpReadLine(Handle, Buffer, Line, Reason) == 0) {
      if (Line.size() != LineBytes - 2) break;
      ++Got;
    }
    net::TcpClose(Handle);
    Sender.join();
    if (Got != ReplyLines) State.SkipWithError("reply lines lost");
    Lines += Got;
  }
  State.counters["lines/s"] = benchmark::Counter(static_cast<double>(Lines), benchmark::Counter::kIsRate);
  State.SetBytesProcessed(static_cast<int64_t>(Lines * LineBytes));
}
BENCHMARK(BM_TcpReadLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reply over TLS: the ratio of its time to BM_TcpReadLine's is
// what TLS costs the line reader.
void BM_TcpReadLineTls(benchmark::State& state) {
  size_t lines = 0;
  for (auto _ : state) {
    std::thread sender = TlsServer().Serve(Peer());
    const uint16_t handle = Connect();
    net::TLineBuffer buffer;
    uint16_t reason = 0;
    if (!net::TcpStartTls(handle, buffer, "127.0.0.1").Ok()) {
      state.SkipWithError("TLS did not start");
      net::TcpClose(handle);
      sender.join();
      break;
    }
    std::string line;
    size_t got = 0;
    while (got < ReplyLines && net::TcpReadLine(handle, buffer, line, reason) == 0) {
      if (line.size() != LineBytes - 2) break;
      ++got;
    }
    net::TcpClose(handle);
    sender.join();
    if (got != ReplyLines) state.SkipWithError("reply lines lost");
    lines += got;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<int64_t>(lines * LineBytes));
}
BENCHMARK(BM_TcpReadLineTls)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through recv() into a buffer of the given size, no line splitting.
void BM_PlainRead(benchmark::State& State) {
  std::string Buffer(static_cast<size_t>(State.range(0)), '\0');
  size_t Bytes = 0;
  for (auto _ : State) {
    std::thread Sender = Peer().Serve();
    const uint16_t Handle = Connect();
    size_t Got = 0;
    uint16_t Count = static_cast<uint16_t>(Buffer.size());
    while (net::TcpRead(Handle, Buffer.data(), Count, 0, 0)) {
      Got += Count;
      Count = static_cast<uint16_t>(Buffer.size());
    }
    net::TcpClose(Handle);
    Sender.join();
    if (Got != ReplyLines * LineBytes) State.SkipWithError("reply bytes lost");
    Bytes += Got;
  }
  State.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(Bytes / LineBytes), benchmark::Counter::kIsRate);
  State.SetBytesProcessed(static_cast<int64_t>(Bytes));
}
BENCHMARK(BM_PlainRead)->Arg(2048)->Arg(65535)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
