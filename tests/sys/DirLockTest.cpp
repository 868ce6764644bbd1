#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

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

TEST(DirLockTest, RefusesAnythingButARegularFileAtTheLockName) {
  struct TCase {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  const TCase cases[] = {
      // A link, even to a good file: the lock would not be where a second copy looks.
      {"link to a file",
       [] {
         WriteTestFile("target", "");
         EXPECT_EQ(::symlink("target", "LOCK"), 0);
       },
       "it is a symbolic link, not a regular file"},
      // A dangling link: nothing may be created through it.
      {"dangling link", [] { EXPECT_EQ(::symlink("elsewhere", "LOCK"), 0); },
       "it is a symbolic link, not a regular file"},
      // A directory cannot be locked as a file.
      {"directory", [] { ::mkdir("LOCK", 0755); }, "it is a directory, not a regular file"},
      // A pipe is opened without waiting for a writer, then refused.
      {"named pipe", [] { ::mkfifo("LOCK", 0644); }, "it is a named pipe (FIFO), not a regular file"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.make();
    sys::TDirLock lock;
    sys::TFileStatus status = lock.Acquire("LOCK");
    EXPECT_TRUE(status.WrongType) << c.what;
    EXPECT_EQ(status.Reason, c.reason) << c.what;
    EXPECT_FALSE(lock.Held()) << c.what;
  }
}

}  // namespace
