#include <gtest/gtest.h>
#include <unistd.h>

#include "config/StoredState.h"
#include "support/TempDir.h"

using testing_support::TestFileExists;
using testing_support::TTempDir;

namespace {

TEST(LockDirectoryTest, SecondCopyIsTurnedAwayWithALineNamingTheDirectory) {
  TTempDir dir;
  sys::TDirLock first;
  ASSERT_EQ(config::LockDirectory(first).Outcome, config::TDirLockResult::Locked);
  EXPECT_TRUE(TestFileExists(config::LockFileName));

  sys::TDirLock second;
  config::TDirLockResult refused = config::LockDirectory(second);
  EXPECT_EQ(refused.Outcome, config::TDirLockResult::AlreadyRunning);
  EXPECT_EQ(refused.ExitCode, 11);
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(refused.Message, "*** Another copy of Ravlok is already running in " + std::string(cwd) + ".\n");
}

TEST(LockDirectoryTest, LockFileThatCannotBeOpenedIsReportedNotRefused) {
  TTempDir dir;
  ASSERT_EQ(::symlink("elsewhere", config::LockFileName), 0);
  sys::TDirLock lock;
  config::TDirLockResult result = config::LockDirectory(lock);
  EXPECT_EQ(result.Outcome, config::TDirLockResult::Unavailable);
  EXPECT_NE(result.Message.find("RAVLOK.LCK"), std::string::npos);
  EXPECT_EQ(result.ExitCode, 0);
}

}  // namespace
