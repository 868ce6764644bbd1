#pragma once
#include <string>
#include <string_view>

#include "sys/Secret.h"

// Cancel-Lock (RFC 8315): every post carries a lock made from a secret of
// the user's and the article's Message-ID; only who holds the secret can
// make the key that cancels or supersedes it. The hashing is libcanlock's
// (the library the news server checks keys with), scheme sha256.
namespace compose {

// The secret's file, beside the other state files.
inline constexpr const char* CancelSecretFileName = "RAVLOK.KEY";

// RFC 8315 4: at least as long as the hash.
inline constexpr size_t CancelSecretBytes = 32;

enum class TSecretOutcome {
  Ready,       // Secret holds it
  Unsafe,      // group or others may read the file: it is not used
  Unreadable,  // not a regular file, empty, too large, or reading failed
  NotMade,     // no file, and none could be made (no random source, no room)
};

struct TCancelSecret {
  TSecretOutcome Outcome = TSecretOutcome::NotMade;
  sys::TSecret Secret;
};

// The secret in the file at path: its text without the trailing line end.
// With create, a missing file is made first, mode 0600, from
// CancelSecretBytes of the system's random source (written as hex).
TCancelSecret LoadCancelSecret(const std::string& path, bool create);

// What the user is told when Outcome is not Ready.
std::string CancelSecretProblem(TSecretOutcome outcome, std::string_view path);

// "sha256:" and the lock of messageId (the Cancel-Lock header's value),
// or empty when it could not be made.
std::string CancelLockValue(const sys::TSecret& secret, std::string_view messageId);

// "sha256:" and the key that opens that lock (the Cancel-Key header's
// value), or empty when it could not be made.
std::string CancelKeyValue(const sys::TSecret& secret, std::string_view messageId);

}  // namespace compose
