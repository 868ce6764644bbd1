#pragma once
// The throw-away certificate authority of the TLS tests
// (tests/peers/test_ca.py), made once per test program in a temporary
// directory that goes when the program ends, and trusting it for a while.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/NetTestSupport.h"
#include "support/ScopedEnv.h"

namespace nettest {

class TTestCa {
 public:
  // The authority's directory; empty when it could not be made.
  static const TTestCa& Get() {
    static TTestCa Instance;
    return Instance;
  }
  bool Ready() const { return !Dir.empty(); }
  std::string File(const std::string& Name) const { return Dir + "/" + Name; }
  // The peer's TLS settings with one of the certificates: "server",
  // "expired", "othername" or "rogue".
  TPeerTls Peer(const std::string& Name, bool Implicit) const {
    return {File(Name + ".pem"), File(Name + ".key"), Implicit};
  }

  ~TTestCa() {
    std::error_code Ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, Ignored);
  }

 private:
  TTestCa() {
    char Template[] = "/tmp/ravlok-ca-XXXXXX";
    if (mkdtemp(Template) == nullptr) return;
    std::string Made = Template;
    std::string Script = std::string(RAVLOK_SOURCE_DIR) + "/tests/peers/test_ca.py";
    std::string Python = "python3";
    char* Argv[] = {Python.data(), Script.data(), Made.data(), nullptr};
    pid_t Child = -1;
    int Status = -1;
    if (posix_spawnp(&Child, "python3", nullptr, nullptr, Argv, environ) == 0) waitpid(Child, &Status, 0);
    if (Status == 0)
      Dir = Made;
    else
      std::filesystem::remove_all(Made);
  }

  std::string Dir;
};

// Makes the test authority the only one trusted, for the life of the
// object (the transport reads SSL_CERT_FILE at each handshake).
class TTrustTestCa {
 public:
  TTrustTestCa()
      : File("SSL_CERT_FILE", TTestCa::Get().File("ca.pem")),
        Dir("SSL_CERT_DIR", std::string("/nonexistent")) {}

 private:
  testing_support::TScopedEnv File;
  testing_support::TScopedEnv Dir;
};

}  // namespace nettest
