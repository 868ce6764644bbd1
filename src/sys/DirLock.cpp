#include "sys/DirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

TDirLock& TDirLock::operator=(TDirLock&& other) noexcept {
  if (this != &other) {
    Release();
    Fd = other.Fd;
    other.Fd = -1;
  }
  return *this;
}

TFileStatus TDirLock::Acquire(const std::string& path) {
  Release();
  // O_NONBLOCK: a pipe at the name cannot make the open wait.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  // A lock file that is there already can be locked without writing to it.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    int err = errno;
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) errno = err;
  }
  struct stat st;
  if (fd < 0) {
    int err = errno;
    // Say what holds the name rather than the bare system text.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return TFileStatus::NotRegular(st.st_mode);
    return TFileStatus::FromErrno(err);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TFileStatus::NotRegular(st.st_mode);
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno == EAGAIN ? EWOULDBLOCK : errno;
    ::close(fd);
    return TFileStatus::FromErrno(err);
  }
  Fd = fd;
  return TFileStatus::Success();
}

void TDirLock::Release() {
  if (Fd >= 0) {
    ::close(Fd);
    Fd = -1;
  }
}

}  // namespace sys
