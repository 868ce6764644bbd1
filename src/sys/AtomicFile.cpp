#include "sys/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace sys {
namespace {

// Test seam (see the header); process-wide because the tests fail a write
// deep inside higher layers' saving, which take no write function. Never set
// outside tests.
TWriteFunction gWrite = nullptr;

// The kernel's own limit on links followed in one lookup.
constexpr int MaxLinkHops = 40;

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TFileStatus WriteAll(int fd, std::string_view data) {
  TWriteFunction write = gWrite ? gWrite : &::write;
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TFileStatus::FromErrno(errno);
    }
    if (n == 0) return TFileStatus::FromErrno(EIO);
    done += static_cast<std::size_t>(n);
  }
  return TFileStatus::Success();
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A temporary file's suffix after ".tmp" says whether a live run may still
// be writing it: "" and "N" are the older fixed names, "PID-N" names the
// process.
bool LeftByADeadRun(std::string_view suffix) {
  if (suffix.empty() || AllDigits(suffix)) return true;
  auto dash = suffix.find('-');
  if (dash == std::string_view::npos || !AllDigits(suffix.substr(0, dash)) ||
      !AllDigits(suffix.substr(dash + 1)))
    return false;
  if (dash > 9) return true;  // no such process id
  pid_t pid = static_cast<pid_t>(std::stol(std::string(suffix.substr(0, dash))));
  // A process of this id that still runs is another program now (the
  // directory lock keeps our own copies away) or ourselves at start; its
  // file is left alone unless it is ours.
  if (pid == ::getpid()) return true;
  return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH);
}

}  // namespace

std::string SaveTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0) return current;  // a name not taken yet: made anew
    if (!S_ISLNK(st.st_mode)) return S_ISREG(st.st_mode) ? current : path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : DirectoryOf(current) + "/" + next;
  }
  return path;
}

std::string AtomicTempName(const std::string& path, int attempt) {
  return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

void SetAtomicWriteFunction(TWriteFunction fn) { gWrite = fn; }

TFileStatus WriteFileAtomic(const std::string& path, std::string_view data) {
  TAtomicWriter writer;
  TFileStatus status = writer.Open(path);
  if (status.Ok()) status = writer.Write(data);
  if (status.Ok()) status = writer.Commit();
  return status;
}

TAtomicWriter::~TAtomicWriter() { Abandon(); }

TFileStatus TAtomicWriter::Open(const std::string& path) {
  Abandon();
  const std::string target = SaveTarget(path);
  for (int attempt = 0; attempt < AtomicTempAttempts && fd_ < 0; ++attempt) {
    temp_ = AtomicTempName(target, attempt);
    // O_EXCL fails on any existing name, a symbolic link included, so the
    // file opened is always one this call made.
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) return TFileStatus::FromErrno(errno);
  }
  if (fd_ < 0) return TFileStatus::FromErrno(EEXIST);
  path_ = target;
  status_ = TFileStatus::Success();
  // Keep the permissions the user gave the old file.
  struct stat old;
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 07777);
  return status_;
}

TFileStatus TAtomicWriter::Write(std::string_view data) {
  if (fd_ < 0) return status_.Ok() ? TFileStatus::FromErrno(EBADF) : status_;
  if (status_.Ok()) status_ = WriteAll(fd_, data);
  return status_;
}

TFileStatus TAtomicWriter::Commit() {
  if (fd_ < 0) return status_.Ok() ? TFileStatus::FromErrno(EBADF) : status_;
  TFileStatus status = status_;
  if (status.Ok() && ::fsync(fd_) != 0) status = TFileStatus::FromErrno(errno);
  if (::close(fd_) != 0 && status.Ok()) status = TFileStatus::FromErrno(errno);
  fd_ = -1;
  if (status.Ok() && ::rename(temp_.c_str(), path_.c_str()) != 0) status = TFileStatus::FromErrno(errno);
  if (!status.Ok()) {
    ::unlink(temp_.c_str());
    status_ = status;
    return status;
  }
  // Make the rename itself durable; the data is safe either way.
  int dir = ::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return status;
}

void TAtomicWriter::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

int RemoveStaleTemporaries(const std::string& path) {
  const std::string target = SaveTarget(path);
  const std::string dirName = DirectoryOf(target);
  const std::string prefix = BaseOf(target) + ".tmp";
  DIR* dir = ::opendir(dirName.c_str());
  if (!dir) return 0;
  std::vector<std::string> doomed;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) != prefix || !LeftByADeadRun(name.substr(prefix.size()))) continue;
    doomed.emplace_back(name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : doomed) {
    const std::string full = dirName + "/" + name;
    struct stat st;
    // Only what a save makes: a regular file, never a link or a directory.
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace sys
