#include "sys/DirLock.h"

#include <fcntl.h>
#include <sys/file.h>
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
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return TFileStatus::FromErrno(errno);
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
