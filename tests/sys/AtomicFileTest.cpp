#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "support/TempDir.h"
#include "sys/AtomicFile.h"
#include "sys/EndSignal.h"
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

TEST(AtomicFileTest, AWriterInPiecesReplacesTheFileOnlyWhenCommitted) {
  TTempDir dir;
  WriteTestFile("DATA", "old");
  {
    // Pieces go in; nothing shows at the name until the commit.
    sys::TAtomicWriter writer;
    ASSERT_TRUE(writer.Open("DATA").Ok());
    EXPECT_TRUE(writer.Write("one ").Ok());
    EXPECT_TRUE(writer.Write("two").Ok());
    EXPECT_EQ(ReadTestFile("DATA"), "old");
    ASSERT_TRUE(writer.Commit().Ok());
    EXPECT_EQ(ReadTestFile("DATA"), "one two");
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  {
    // A writer that goes uncommitted leaves the old file and no temporary one.
    sys::TAtomicWriter writer;
    ASSERT_TRUE(writer.Open("DATA").Ok());
    writer.Write("never");
  }
  EXPECT_EQ(ReadTestFile("DATA"), "one two");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  {
    // After a full disk further pieces are refused with the same reason,
    // and the commit fails and cleans up.
    sys::TAtomicWriter writer;
    ASSERT_TRUE(writer.Open("DATA").Ok());
    TWriteHookGuard failing(3);
    EXPECT_EQ(writer.Write("12345").Errno, ENOSPC);
    EXPECT_EQ(writer.Write("6").Errno, ENOSPC);
    EXPECT_EQ(writer.Commit().Errno, ENOSPC);
  }
  EXPECT_EQ(ReadTestFile("DATA"), "one two");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  // A directory that is not there fails at Open.
  sys::TAtomicWriter writer;
  EXPECT_EQ(writer.Open("no/such/DATA").Errno, ENOENT);
  EXPECT_FALSE(writer.Write("x").Ok());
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

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(AtomicFileTest, ALinkStaysALinkAndItsTargetGetsTheNewContent) {
  struct TCase {
    const char* what;
    std::function<void()> make;  // makes DATA
    const char* written;         // the file that must hold the new content
  };
  const TCase cases[] = {
      // The target beside the link.
      {"link",
       [] {
         WriteTestFile("real", "old");
         EXPECT_EQ(::symlink("real", "DATA"), 0);
       },
       "real"},
      // A relative link into a subdirectory is read from the link's own directory.
      {"into a folder",
       [] {
         ::mkdir("sub", 0755);
         WriteTestFile("sub/real", "old");
         EXPECT_EQ(::symlink("sub/real", "DATA"), 0);
       },
       "sub/real"},
      // A chain of links ends at the last one's target.
      {"chain",
       [] {
         WriteTestFile("real", "old");
         EXPECT_EQ(::symlink("real", "hop"), 0);
         EXPECT_EQ(::symlink("hop", "DATA"), 0);
       },
       "real"},
      // A dangling link gets its target made.
      {"dangling", [] { EXPECT_EQ(::symlink("made", "DATA"), 0); }, "made"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.make();
    ASSERT_TRUE(sys::WriteFileAtomic("DATA", "new").Ok()) << c.what;
    EXPECT_TRUE(IsLink("DATA")) << c.what;
    EXPECT_EQ(ReadTestFile(c.written), "new") << c.what;
    EXPECT_EQ(ReadTestFile("DATA"), "new") << c.what;
  }
}

TEST(AtomicFileTest, ALinkToAnythingButAFileIsReplacedNeverWhatItNames) {
  TTempDir dir;
  ASSERT_EQ(::mkfifo("pipe", 0644), 0);
  ASSERT_EQ(::symlink("pipe", "DATA"), 0);
  ASSERT_TRUE(sys::WriteFileAtomic("DATA", "new").Ok());
  EXPECT_FALSE(IsLink("DATA"));
  EXPECT_EQ(ReadTestFile("DATA"), "new");
  struct stat st;
  ASSERT_EQ(::lstat("pipe", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(sys::SaveTarget("/dev/null"), "/dev/null");
}

TEST(AtomicFileTest, TemporaryNamesBelongToThisRun) {
  const std::string pid = std::to_string(::getpid());
  EXPECT_EQ(sys::AtomicTempName("RAVLOK.GRP", 0), "RAVLOK.GRP.tmp" + pid + "-0");
  EXPECT_EQ(sys::AtomicTempName("RAVLOK.GRP", 7), "RAVLOK.GRP.tmp" + pid + "-7");
}

// A process id that no process has now.
pid_t DeadPid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(AtomicFileTest, ADeadRunsTemporariesGoAndEverythingElseStays) {
  TTempDir dir;
  const std::string dead = std::to_string(DeadPid());
  const std::string self = std::to_string(::getpid());
  struct TRow {
    std::string name;
    bool removed;
  };
  const TRow rows[] = {
      {"RAVLOK.GRP.tmp", true},                // the fixed name of earlier releases
      {"RAVLOK.GRP.tmp3", true},               // and its numbered follow-ups
      {"RAVLOK.GRP.tmp" + dead + "-0", true},  // a run that died
      {"RAVLOK.GRP.tmp" + self + "-1", true},  // this very run's id, from a run long gone
      {"RAVLOK.GRP.tmp1-0", false},            // process 1 still runs: not ours to touch
      {"RAVLOK.GRP.tmpnotes", false},          // not a name a save makes
      {"RAVLOK.GRP", false},                   // the store itself
      {"RAVLOK.PRM.tmp", false},               // another file's temporary
  };
  for (const TRow& row : rows) WriteTestFile(row.name, "x");
  ASSERT_EQ(::symlink("RAVLOK.GRP", "RAVLOK.GRP.tmp9"), 0);  // a link is never removed
  EXPECT_EQ(sys::RemoveStaleTemporaries("RAVLOK.GRP"), 4);
  for (const TRow& row : rows) EXPECT_EQ(TestFileExists(row.name), !row.removed) << row.name;
  EXPECT_TRUE(IsLink("RAVLOK.GRP.tmp9"));
}

TEST(AtomicFileTest, LeftoversBesideALinksTargetGoToo) {
  TTempDir dir;
  ASSERT_EQ(::mkdir("data", 0755), 0);
  WriteTestFile("data/grp", "x");
  WriteTestFile("data/grp.tmp", "x");
  ASSERT_EQ(::symlink("data/grp", "RAVLOK.GRP"), 0);
  EXPECT_EQ(sys::RemoveStaleTemporaries("RAVLOK.GRP"), 1);
  EXPECT_FALSE(TestFileExists("data/grp.tmp"));
  EXPECT_TRUE(TestFileExists("data/grp"));
}

// Makes a unix socket at path (a file that cannot even be opened).
void MakeSocket(const char* path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

TEST(FileReadTest, OnlyRegularFilesAreReadAndNothingWaits) {
  struct TCase {
    const char* what;
    std::function<void()> make;  // makes F
    const char* reason;
  };
  const TCase cases[] = {
      // A pipe without a writer used to block the start for good.
      {"named pipe", [] { ::mkfifo("F", 0644); }, "it is a named pipe (FIFO), not a regular file"},
      // An endless device used to be read until the limit, or for good.
      {"link to /dev/zero", [] { EXPECT_EQ(::symlink("/dev/zero", "F"), 0); },
       "it is a device, not a regular file"},
      {"link to /dev/null", [] { EXPECT_EQ(::symlink("/dev/null", "F"), 0); },
       "it is a device, not a regular file"},
      {"directory", [] { ::mkdir("F", 0755); }, "it is a directory, not a regular file"},
      {"socket", [] { MakeSocket("F"); }, "it is a socket, not a regular file"},
  };
  for (const TCase& c : cases) {
    TTempDir dir;
    c.make();
    std::string out = "untouched";
    auto start = std::chrono::steady_clock::now();
    sys::TFileStatus status = sys::ReadFileBytes("F", out, 1024);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.what;
    EXPECT_TRUE(status.WrongType) << c.what;
    EXPECT_EQ(status.Reason, c.reason) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  // A link to a regular file is read through.
  TTempDir dir;
  WriteTestFile("real", "text");
  ASSERT_EQ(::symlink("real", "F"), 0);
  std::string out;
  ASSERT_TRUE(sys::ReadFileBytes("F", out, 10).Ok());
  EXPECT_EQ(out, "text");
}

ssize_t FailingRead(int, void*, std::size_t) {
  errno = EIO;
  return -1;
}

TEST(FileReadTest, AFailingReadGivesTheSystemsReasonAndNothing) {
  TTempDir dir;
  WriteTestFile("F", "text");
  sys::SetFileReadFunction(&FailingRead);
  std::string out;
  sys::TFileStatus status = sys::ReadFileBytes("F", out, 10);
  sys::SetFileReadFunction(nullptr);
  EXPECT_EQ(status.Errno, EIO);
  EXPECT_EQ(status.Reason, "Input/output error");
  EXPECT_FALSE(status.WrongType);
  EXPECT_TRUE(out.empty());
}

TEST(EndSignalTest, EachEndSignalIsOnlyNoted) {
  sys::CatchEndSignals();
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    sys::ClearEndSignal();
    ASSERT_EQ(::raise(sig), 0);
    // Still here: the handler only noted it.
    EXPECT_EQ(sys::EndSignalReceived(), sig);
  }
  sys::ClearEndSignal();
  EXPECT_EQ(sys::EndSignalReceived(), 0);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) ::signal(sig, SIG_DFL);
}

}  // namespace
