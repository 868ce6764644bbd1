#include "sys/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sys {
namespace {

// Test seam (see the header); process-wide because the tests fail a read
// deep inside higher layers' loading, which take no read function. Never set
// outside tests.
TReadFunction gRead = nullptr;

}  // namespace

void SetFileReadFunction(TReadFunction fn) { gRead = fn; }

TFileStatus ReadFileBytes(const std::string& path, std::string& out, std::size_t maxBytes) {
  out.clear();
  // A socket cannot be opened at all, so its type is looked at first.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return TFileStatus::NotRegular(st.st_mode);
  // O_NONBLOCK: a pipe put there after the look above still cannot make the
  // open wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TFileStatus::FromErrno(errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    TFileStatus status = TFileStatus::NotRegular(st.st_mode);
    ::close(fd);
    return status;
  }
  TReadFunction read = gRead ? gRead : &::read;
  char chunk[16384];
  while (out.size() <= maxBytes) {
    std::size_t want = std::min(sizeof chunk, maxBytes + 1 - out.size());
    ssize_t n = read(fd, chunk, want);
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
