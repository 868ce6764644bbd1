#include "sys/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {
namespace {

TWriteFunction gWrite = nullptr;

std::string DirectoryOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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

}  // namespace

std::string AtomicTempName(const std::string& path, int attempt) {
  return attempt == 0 ? path + ".tmp" : path + ".tmp" + std::to_string(attempt);
}

void SetAtomicWriteFunction(TWriteFunction fn) { gWrite = fn; }

TFileStatus WriteFileAtomic(const std::string& path, std::string_view data) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < AtomicTempAttempts && fd < 0; ++attempt) {
    temp = AtomicTempName(path, attempt);
    // O_EXCL fails on any existing name, a symbolic link included, so the
    // file opened is always one this call made.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return TFileStatus::FromErrno(errno);
  }
  if (fd < 0) return TFileStatus::FromErrno(EEXIST);

  // Keep the permissions the user gave the old file.
  struct stat old;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

  TFileStatus status = WriteAll(fd, data);
  if (status.Ok() && ::fsync(fd) != 0) status = TFileStatus::FromErrno(errno);
  if (::close(fd) != 0 && status.Ok()) status = TFileStatus::FromErrno(errno);
  if (status.Ok() && ::rename(temp.c_str(), path.c_str()) != 0) status = TFileStatus::FromErrno(errno);
  if (!status.Ok()) {
    ::unlink(temp.c_str());
    return status;
  }
  // Make the rename itself durable; the data is safe either way.
  int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return status;
}

}  // namespace sys
