#include "sys/FileRead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sys {

TFileStatus ReadFileBytes(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TFileStatus::FromErrno(errno);
  char chunk[16384];
  while (out.size() <= maxBytes) {
    std::size_t want = std::min(sizeof chunk, maxBytes + 1 - out.size());
    ssize_t n = ::read(fd, chunk, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      out.clear();
      return TFileStatus::FromErrno(err);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return TFileStatus::Success();
}

}  // namespace sys
