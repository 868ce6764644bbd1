#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/TempDir.h"
#include "sys/AtomicFile.h"
#include "sys/FileOps.h"
#include "sys/FileRead.h"

using testing_support::ReadTestFile;
using testing_support::TestFileExists;
using testing_support::TTempDir;
using testing_support::WriteTestFile;

namespace {

// Lets a given number of bytes through, then fails as a full disk would.
std::size_t gBytesBeforeFailure = 0;
ssize_t FailingWrite(int fd, const void* buf, std::size_t count) {
  if (gBytesBeforeFailure == 0) {
    errno = ENOSPC;
    return -1;
  }
  std::size_t n = std::min(count, gBytesBeforeFailure);
  gBytesBeforeFailure -= n;
  return ::write(fd, buf, n);
}

struct TWriteHookGuard {
  explicit TWriteHookGuard(std::size_t bytes) {
    gBytesBeforeFailure = bytes;
    sys::SetAtomicWriteFunction(&FailingWrite);
  }
  ~TWriteHookGuard() { sys::SetAtomicWriteFunction(nullptr); }
};

std::size_t EntriesIn(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(AtomicFileTest, CreatesAndReplacesWholeFiles) {
  TTempDir dir;
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "a longer first content").Ok());
  EXPECT_EQ(ReadTestFile("DATA"), "a longer first content");
  // The new content replaces the old entirely: nothing of a longer old
  // file remains.
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "short").Ok());
  EXPECT_EQ(ReadTestFile("DATA"), "short");
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "").Ok());
  EXPECT_EQ(ReadTestFile("DATA"), "");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);  // no temporary file left behind
}

TEST(AtomicFileTest, WriteFailingPartWayLeavesTheOldFileIntact) {
  TTempDir dir;
  WriteTestFile("DATA", "the old content");
  const std::string big(100000, 'n');
  for (std::size_t allowed : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, big.size() - 1}) {
    TWriteHookGuard failing(allowed);
    sys::TFileStatus status = sys::WriteFileAtomic("DATA", big);
    EXPECT_FALSE(status.Ok()) << allowed;
    EXPECT_EQ(status.Errno, ENOSPC) << allowed;
    EXPECT_EQ(status.Reason, "No space left on device") << allowed;
    EXPECT_EQ(ReadTestFile("DATA"), "the old content") << allowed;
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << allowed;
  }
}

TEST(AtomicFileTest, NeverWritesThroughALinkPlantedAtTheTemporaryName) {
  TTempDir dir;
  WriteTestFile("victim", "must stay");
  ASSERT_EQ(::symlink("victim", sys::AtomicTempName("DATA", 0).c_str()), 0);
  ASSERT_EQ(::symlink("missing-target", sys::AtomicTempName("DATA", 1).c_str()), 0);
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "new").Ok());
  EXPECT_EQ(ReadTestFile("DATA"), "new");
  EXPECT_EQ(ReadTestFile("victim"), "must stay");
  EXPECT_FALSE(TestFileExists("missing-target"));
  struct stat st;
  ASSERT_EQ(::lstat(sys::AtomicTempName("DATA", 0).c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(AtomicFileTest, FailsCleanlyWhenEveryTemporaryNameIsTaken) {
  TTempDir dir;
  WriteTestFile("DATA", "old");
  for (int i = 0; i < sys::AtomicTempAttempts; ++i) WriteTestFile(sys::AtomicTempName("DATA", i), "x");
  sys::TFileStatus status = sys::WriteFileAtomic("DATA", "new");
  EXPECT_EQ(status.Errno, EEXIST);
  EXPECT_EQ(ReadTestFile("DATA"), "old");
  EXPECT_EQ(ReadTestFile(sys::AtomicTempName("DATA", 0)), "x");
}

TEST(AtomicFileTest, ReportsAMissingDirectoryAndKeepsPermissions) {
  TTempDir dir;
  sys::TFileStatus status = sys::WriteFileAtomic("no/such/dir/DATA", "x");
  EXPECT_EQ(status.Errno, ENOENT);
  EXPECT_FALSE(status.Reason.empty());

  WriteTestFile("DATA", "old");
  ASSERT_EQ(::chmod("DATA", 0640), 0);
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "new").Ok());
  struct stat st;
  ASSERT_EQ(::stat("DATA", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileReadTest, ReadsAtMostOneByteBeyondTheLimit) {
  TTempDir dir;
  WriteTestFile("F", std::string(50000, 'q'));
  std::string out;
  ASSERT_TRUE(sys::ReadFileBytes("F", out, 1024).Ok());
  EXPECT_EQ(out.size(), 1025u);
  ASSERT_TRUE(sys::ReadFileBytes("F", out, 50000).Ok());
  EXPECT_EQ(out.size(), 50000u);
  EXPECT_EQ(sys::ReadFileBytes("G", out, 10).Errno, ENOENT);
}

TEST(FileOpsTest, RenameNeverReplacesAndRemoveToleratesMissing) {
  TTempDir dir;
  WriteTestFile("A", "a");
  WriteTestFile("B", "b");
  EXPECT_EQ(sys::RenameNoReplace("A", "B").Errno, EEXIST);
  EXPECT_EQ(ReadTestFile("B"), "b");
  ASSERT_TRUE(sys::RenameNoReplace("A", "C").Ok());
  EXPECT_EQ(ReadTestFile("C"), "a");
  EXPECT_FALSE(TestFileExists("A"));
  EXPECT_TRUE(sys::RemoveFile("C").Ok());
  EXPECT_TRUE(sys::RemoveFile("C").Ok());
}

}  // namespace
