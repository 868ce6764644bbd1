/*
 * Checks that a start takes the lock file in its directory, and what it is told when it cannot.
 * LockDirectory gets a fresh TDirLock and a TStoredState and answers with an outcome, an exit code
 * and a message. The lock file's name is relative, so a TTempDir has to come before any lock, and
 * the current directory decides which file is meant.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "config/StoredState.h"
#include "support/TempDir.h"

using testing_support::TestFileExists;
using testing_support::TTempDir;

namespace {

// getcwd gives the path with symbolic links resolved, which may differ from the one a TTempDir was
// made under. If it fails, the result is an empty string.
std::string Cwd() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) ? cwd : "";
}

TEST(LockDirectoryTest, SecondCopyIsTurnedAwayWithALineNamingTheDirectory) {
  TTempDir dir;
  config::TStoredState stored;
  sys::TDirLock first;
  ASSERT_EQ(config::LockDirectory(first, stored).Outcome, config::TDirLockResult::Locked);
  EXPECT_TRUE(TestFileExists(config::LockFileName));

  // first is still in scope and holds the lock. Both objects live in one process, so the lock has
  // to conflict there too; POSIX record locks taken with fcntl would let the second through.
  sys::TDirLock second;
  config::TDirLockResult refused = config::LockDirectory(second, stored);
  EXPECT_EQ(refused.Outcome, config::TDirLockResult::AlreadyRunning);
  EXPECT_EQ(refused.ExitCode, 11);
  EXPECT_EQ(refused.Message, "*** Another copy of Ravlok is already running in " + Cwd() + ".\n");
}

// Both copies used to run when the lock file could not be made, and the one
// that ended last overwrote the other's subscriptions.
TEST(LockDirectoryTest, ALockThatCannotBeTakenStopsTheStartWithCode12) {
  struct TCase {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  const TCase cases[] = {
      {"directory", [] { ::mkdir(config::LockFileName, 0755); }, "it is a directory, not a regular file"},
      {"dangling link", [] { EXPECT_EQ(::symlink("elsewhere", config::LockFileName), 0); },
       "it is a symbolic link, not a regular file"},
      {"named pipe", [] { ::mkfifo(config::LockFileName, 0644); },
       "it is a named pipe (FIFO), not a regular file"},
  };
  for (const TCase& c : cases) {
    // A fresh directory per case, as what one case makes under the lock file's name would be in
    // the way of the next.
    TTempDir dir;
    c.make();
    config::TStoredState stored;
    sys::TDirLock lock;
    config::TDirLockResult result = config::LockDirectory(lock, stored);
    EXPECT_EQ(result.Outcome, config::TDirLockResult::Unavailable) << c.what;
    EXPECT_EQ(result.ExitCode, 12) << c.what;
    EXPECT_EQ(result.Message, "*** Could not lock " + Cwd() + "/RAVLOK.LCK: " + c.reason + ".\n") << c.what;
    EXPECT_FALSE(stored.Access.ReadOnlyDirectory) << c.what;
  }
}

TEST(LockDirectoryTest, AReadOnlyDirectoryRunsUnlockedAndSaysSoOnce) {
  TTempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir("ro", 0555), 0);
  ASSERT_EQ(::mkdir("ro-with-lock", 0755), 0);
  // The lock file is made while its directory can still be written; an ordinary user could create
  // nothing there after mode 0555.
  testing_support::WriteTestFile("ro-with-lock/RAVLOK.LCK", "");
  ASSERT_EQ(::chmod("ro-with-lock/RAVLOK.LCK", 0444), 0);
  ASSERT_EQ(::chmod("ro-with-lock", 0555), 0);
  const std::string base = dir.Path();
  // Root passes over permission bits, so the steps need an ordinary user. Each failing step
  // returns its own number; -1 means there was no such user.
  int code = testing_support::RunAsAnotherUser([&] {
    // No lock file can be made: read-only, the program runs.
    if (::chdir((base + "/ro").c_str()) != 0) return 10;
    config::TStoredState stored;
    sys::TDirLock lock;
    config::TDirLockResult result = config::LockDirectory(lock, stored);
    if (result.Outcome != config::TDirLockResult::ReadOnlyDirectory) return 11;
    if (!stored.Access.ReadOnlyDirectory) return 12;
    if (result.Message != config::ReadOnlyDirectoryMessage(base + "/ro")) return 13;
    // The save counts as successful yet leaves no file: stored carries the ReadOnlyDirectory flag
    // that LockDirectory set.
    if (!config::SaveGroupStore(stored).Ok() || TestFileExists("RAVLOK.GRP")) return 14;
    // A lock file that is there is still locked, though it may not be written.
    config::TStoredState other;
    if (::chdir((base + "/ro-with-lock").c_str()) != 0) return 20;
    sys::TDirLock existing;
    if (config::LockDirectory(existing, other).Outcome != config::TDirLockResult::Locked) return 21;
    return 0;
  });
  if (code == -1) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(code, 0) << "the step that failed";
  EXPECT_EQ(
      config::ReadOnlyDirectoryMessage("/x"),
      "The directory /x cannot be written. Ravlok runs, but nothing can be saved: settings, subscriptions "
      "and read marks are lost at exit.");
}

}  // namespace
