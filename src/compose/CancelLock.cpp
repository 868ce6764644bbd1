#include "compose/CancelLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "sys/PrivateFile.h"
#include "sys/Random.h"

// The library's header declares its functions without C linkage.
extern "C" {
#include <canlock.h>
}

namespace compose {
namespace {

// Far more than any secret a person would put there.
constexpr size_t MaxSecretFileBytes = 4096;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new secret file, made whole or not at all: O_EXCL, so an existing file
// (or a link planted in its place) is never written through.
bool MakeSecretFile(const std::string& path) {
  unsigned char bytes[CancelSecretBytes];
  if (!sys::RandomBytes(bytes, sizeof bytes)) return false;
  char text[2 * CancelSecretBytes + 2];
  static constexpr char hex[] = "0123456789abcdef";
  for (size_t i = 0; i < CancelSecretBytes; ++i) {
    text[2 * i] = hex[bytes[i] >> 4];
    text[2 * i + 1] = hex[bytes[i] & 15];
  }
  text[2 * CancelSecretBytes] = '\n';
  sys::Wipe(bytes, sizeof bytes);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    sys::Wipe(text, sizeof text);
    return false;
  }
  // The mode given to open is narrowed by the umask only; this makes sure
  // of it whatever the umask.
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text, 2 * CancelSecretBytes + 1) && fsync(fd) == 0;
  sys::Wipe(text, sizeof text);
  ok = close(fd) == 0 && ok;
  if (!ok) unlink(path.c_str());
  return ok;
}

using TMaker = char* (*)(cl_hash_version, const unsigned char*, size_t, const unsigned char*, size_t);

// A lock or a key of messageId, "sha256:" and its base64 (the library
// names the scheme itself), or empty when it could not be made.
std::string Made(TMaker make, const sys::TSecret& secret, std::string_view messageId) {
  const std::string_view text = secret.View();
  char* made = make(CL_SHA256, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    reinterpret_cast<const unsigned char*>(messageId.data()), messageId.size());
  if (made == nullptr) return {};
  std::string value = made;
  std::free(made);
  return value.rfind("sha256:", 0) == 0 ? value : "sha256:" + value;
}

TCancelSecret SecretOf(const sys::TPrivateFile& file) {
  TCancelSecret loaded;
  switch (file.Outcome) {
    case sys::TPrivateFileOutcome::Read:
      break;
    case sys::TPrivateFileOutcome::NoFile:
      loaded.Outcome = TSecretOutcome::NotMade;
      return loaded;
    // As with ~/.netrc: a secret others can read is no secret.
    case sys::TPrivateFileOutcome::Unsafe:
      loaded.Outcome = TSecretOutcome::Unsafe;
      return loaded;
    case sys::TPrivateFileOutcome::Unreadable:
      loaded.Outcome = TSecretOutcome::Unreadable;
      return loaded;
  }
  size_t length = file.Bytes.size();
  while (length > 0 && (file.Bytes[length - 1] == '\n' || file.Bytes[length - 1] == '\r')) --length;
  loaded.Outcome = length > 0 && loaded.Secret.Assign(std::string_view(file.Bytes.data(), length))
                       ? TSecretOutcome::Ready
                       : TSecretOutcome::Unreadable;
  return loaded;
}

}  // namespace

TCancelSecret LoadCancelSecret(const std::string& path, bool create) {
  {
    const sys::TPrivateFile file = sys::ReadPrivateFile(path, MaxSecretFileBytes);
    if (file.Outcome != sys::TPrivateFileOutcome::NoFile || !create || !MakeSecretFile(path))
      return SecretOf(file);
  }
  return SecretOf(sys::ReadPrivateFile(path, MaxSecretFileBytes));
}

std::string CancelSecretProblem(TSecretOutcome outcome, std::string_view path) {
  const std::string name(path);
  switch (outcome) {
    case TSecretOutcome::Ready:
      return {};
    case TSecretOutcome::Unsafe:
      return "Your " + name +
             " can be read by other users, so it is not used for Cancel-Lock. Make it private: chmod 600 " +
             name;
    case TSecretOutcome::Unreadable:
      return "The Cancel-Lock secret " + name + " could not be read.";
    case TSecretOutcome::NotMade:
      break;
  }
  return "The Cancel-Lock secret " + name + " could not be made.";
}

std::string CancelLockValue(const sys::TSecret& secret, std::string_view messageId) {
  return Made(cl_get_lock, secret, messageId);
}

std::string CancelKeyValue(const sys::TSecret& secret, std::string_view messageId) {
  return Made(cl_get_key, secret, messageId);
}

}  // namespace compose
