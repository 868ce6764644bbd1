/*
 * Opens a file once and checks that open descriptor, so a path replaced meanwhile cannot slip
 * another file past the checks. Type and size are judged first, then permissions, and reading
 * starts only after both.
 */
#include "sys/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sys/Secret.h"

namespace sys {

TPrivateFile::~TPrivateFile() { Wipe(Bytes.data(), Bytes.size()); }

TPrivateFile ReadPrivateFile(const std::string& path, size_t maxBytes) {
  TPrivateFile file;
  // O_NONBLOCK keeps open from waiting on a pipe that has no writer; fstat then turns the pipe
  // away.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    file.Outcome = errno == ENOENT ? TPrivateFileOutcome::NoFile : TPrivateFileOutcome::Unreadable;
    return file;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<size_t>(status.st_size) > maxBytes) {
    close(fd);
    file.Outcome = TPrivateFileOutcome::Unreadable;
    return file;
  }
  // One group or other bit is enough: 0640 leaves 040 and is refused, 0600 leaves 0.
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    close(fd);
    file.Outcome = TPrivateFileOutcome::Unsafe;
    return file;
  }
  file.Bytes.resize(static_cast<size_t>(status.st_size));
  size_t got = 0;
  bool failed = false;
  // A file that shrank since fstat ends the loop with n at 0, which is no failure; Bytes is then
  // cut to got.
  while (got < file.Bytes.size()) {
    const ssize_t n = read(fd, file.Bytes.data() + got, file.Bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (failed) {
    Wipe(file.Bytes.data(), file.Bytes.size());
    file.Bytes.clear();
    file.Outcome = TPrivateFileOutcome::Unreadable;
    return file;
  }
  file.Bytes.resize(got);
  file.Outcome = TPrivateFileOutcome::Read;
  return file;
}

}  // namespace sys
