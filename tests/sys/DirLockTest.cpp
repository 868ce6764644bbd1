#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/TempDir.h"
#include "sys/DirLock.h"

using testing_support::ReadTestFile;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

TEST(DirLockTest, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
  TTempDir dir;
  WriteTestFile("LOCK", "left alone");
  sys::TDirLock first;
  ASSERT_TRUE(first.Acquire("LOCK").Ok());
  EXPECT_TRUE(first.Held());

  // A second open of the file is a second holder, as another process is.
  sys::TDirLock second;
  sys::TFileStatus refused = second.Acquire("LOCK");
  EXPECT_EQ(refused.Errno, EWOULDBLOCK);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(ReadTestFile("LOCK"), "left alone");

  first.Release();
  EXPECT_TRUE(second.Acquire("LOCK").Ok());
}

TEST(DirLockTest, AnotherProcessIsRefusedAndTheLockDiesWithItsHolder) {
  TTempDir dir;
  sys::TDirLock lock;
  ASSERT_TRUE(lock.Acquire("LOCK").Ok());
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sys::TDirLock theirs;
    ::_exit(theirs.Acquire("LOCK").Errno == EWOULDBLOCK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A holder that dies without releasing leaves no stale lock.
  lock.Release();
  child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sys::TDirLock theirs;
    if (!theirs.Acquire("LOCK").Ok()) ::_exit(1);
    ::_exit(0);  // dies holding it
  }
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(lock.Acquire("LOCK").Ok());
}

TEST(DirLockTest, RefusesALinkPlantedAtTheLockName) {
  TTempDir dir;
  ASSERT_EQ(::symlink("elsewhere", "LOCK"), 0);
  sys::TDirLock lock;
  EXPECT_EQ(lock.Acquire("LOCK").Errno, ELOOP);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
