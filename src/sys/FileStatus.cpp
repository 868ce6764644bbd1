/*
 * Builds the failing TFileStatus values, one from a system error number and one from a file mode
 * that FileKindText puts into words.
 */
#include "sys/FileStatus.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace sys {

TFileStatus TFileStatus::FromErrno(int err) {
  TFileStatus status;
  status.Errno = err;
  status.Reason = std::strerror(err);
  return status;
}

TFileStatus TFileStatus::NotRegular(mode_t mode) {
  TFileStatus status;
  // Ok() looks only at Errno, so a refusal that no system call reported needs a nonzero number
  // too.
  status.Errno = EINVAL;
  status.WrongType = true;
  status.Reason = "it is " + FileKindText(mode) + ", not a regular file";
  return status;
}

std::string FileKindText(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "something other than a file";
}

}  // namespace sys
