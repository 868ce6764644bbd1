#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "compose/CancelLock.h"
#include "support/TempDir.h"

// The Cancel-Lock secret's file and the values made from it.
namespace {

using namespace compose;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void Write(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
}

// The values of RFC 8315 4 for a known secret, as any other
// implementation of it makes them (HMAC-SHA256, base64; the lock the
// base64 of the key text's SHA-256).
TEST(CancelLock, LockAndKeyAreTheRfc8315Sha256Values) {
  const sys::TSecret secret("secret");
  EXPECT_EQ(CancelKeyValue(secret, "<a@b.example>"), "sha256:wpwrh4oHq3RlVYRF/cCyEqcRQ5E9o/soqUsHvhj01Hc=");
  EXPECT_EQ(CancelLockValue(secret, "<a@b.example>"), "sha256:nV7n4r8QudHWvUmHNW4G2yHt3zifvUOswoKvPsadMUE=");
  EXPECT_NE(CancelKeyValue(sys::TSecret("other"), "<a@b.example>"), CancelKeyValue(secret, "<a@b.example>"));
  EXPECT_NE(CancelLockValue(secret, "<c@b.example>"), CancelLockValue(secret, "<a@b.example>"));
}

TEST(CancelLock, TheSecretFileIsMadePrivateOnFirstUseAndKept) {
  testing_support::TTempDir dir;
  const std::string path = dir.File(CancelSecretFileName);
  // Even a umask that lets everybody read new files makes no readable one.
  const mode_t before = umask(0);
  TCancelSecret made = LoadCancelSecret(path, true);
  umask(before);
  ASSERT_EQ(made.Outcome, TSecretOutcome::Ready);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(made.Secret.Size(), 2 * CancelSecretBytes) << "32 random bytes, as hex";

  const TCancelSecret again = LoadCancelSecret(path, true);
  ASSERT_EQ(again.Outcome, TSecretOutcome::Ready);
  EXPECT_EQ(again.Secret.View(), made.Secret.View()) << "made once, then read";

  // Another directory, another secret.
  testing_support::TTempDir other;
  const TCancelSecret second = LoadCancelSecret(other.File(CancelSecretFileName), true);
  EXPECT_NE(second.Secret.View(), made.Secret.View());
}

TEST(CancelLock, AFileOthersCanReadOrThatIsNoSecretIsRefused) {
  testing_support::TTempDir dir;
  const std::string path = dir.File(CancelSecretFileName);
  struct {
    const char* text;
    mode_t mode;
    TSecretOutcome outcome;
    const char* what;
  } rows[] = {
      {"my own secret\n", 0600, TSecretOutcome::Ready, "private: used, without its line end"},
      {"my own secret\n", 0644, TSecretOutcome::Unsafe, "readable by all: refused"},
      {"my own secret\n", 0640, TSecretOutcome::Unsafe, "readable by the group: refused"},
      {"\n", 0600, TSecretOutcome::Unreadable, "empty"},
  };
  for (const auto& row : rows) {
    Write(path, row.text, row.mode);
    const TCancelSecret loaded = LoadCancelSecret(path, true);
    EXPECT_EQ(loaded.Outcome, row.outcome) << row.what;
    if (row.outcome == TSecretOutcome::Ready) {
      EXPECT_EQ(loaded.Secret.View(), "my own secret");
    } else {
      EXPECT_TRUE(loaded.Secret.Empty()) << row.what;
    }
    EXPECT_EQ(ModeOf(path), row.mode) << "the file is left as it was";
  }
  EXPECT_NE(CancelSecretProblem(TSecretOutcome::Unsafe, CancelSecretFileName).find("chmod 600 RAVLOK.KEY"),
            std::string::npos);

  // Without create a missing file is not made; a directory is no secret.
  unlink(path.c_str());
  EXPECT_EQ(LoadCancelSecret(path, false).Outcome, TSecretOutcome::NotMade);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_EQ(LoadCancelSecret(path, true).Outcome, TSecretOutcome::Unreadable);
}

}  // namespace
